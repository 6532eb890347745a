#pragma once

#include <QCursor>
#include <QString>
#include <functional>

class QWidget;

namespace duolex {

class DesktopServices;
struct LibreOffice;
class Reporting;

// The maker's pages.
inline constexpr auto kHomePage = "https://www.corvane.dev/";
inline constexpr auto kProductPage = "https://www.corvane.dev/duolex/";
inline constexpr auto kProductPageTitle = "Duolex on the Web: News, Help and Updates";

// True when the path names an existing file or folder; the path is used as
// given (an empty text, or one of spaces, names nothing).
bool FileExists(const QString& path);

// Deletes the file, ignoring every failure.
void DeleteFileQuietly(const QString& path);

// Centres the window on the primary screen.
void CenterForm(QWidget* window);

// The window, its frames, labels, option buttons and check boxes take the
// system's button-face colour.
void SetPlainColors(QWidget* window);

// When the skin file "x/o.cjs" is beside the program, the main window takes
// the plain colours and the skin, a Qt style sheet, is applied to it.
void ApplySkin(QWidget* mainWindow);

// Opens the maker's home page, through `desktop`, on one start in a hundred.
// `draw` gives a number from 1 to 100 (tests fix it); the page opens when it
// is 7.
void OpenHomePageAtRandom(DesktopServices& desktop, const std::function<int()>& draw = {});

// The user's desktop folder with one trailing separator.
QString GetDesktopFolder();

// Where results are saved until the user picks a folder: the desktop folder
// when it exists, else the documents folder, else the home folder (a fresh
// account may have neither), with one trailing separator.
QString DefaultOutputFolder();

// The browse dialog's filter: every format the program reads (with the
// formats `libreOffice` converts, when there is one), then "All files".
QString WorkbookFileFilter(const LibreOffice& libreOffice);

// The folder a browse dialog for `path` opens in: the folder of the file it
// names, or the folder itself; empty when neither exists.
QString BrowseStartFolder(const QString& path);

// The folder the user picks in `desktop`'s chooser, or empty text when cancelled.
QString BrowseForFolder(DesktopServices& desktop, QWidget* owner, const QString& prompt);

// Says so, through `reporting`, when our spreadsheet application cannot be
// started.
void CheckExcelInstalled(const Reporting& reporting);

// The hand pointer over push buttons: "HAND-M.CUR" beside the program, or the
// default arrow when it is missing.
QCursor buttonPointer();

// Gives every push button of the window the hand pointer (the busy pointer,
// when shown, overrides it everywhere).
void useButtonPointer(QWidget* window);

} // namespace duolex
