#pragma once

#include <QString>
#include <QUrl>

class QDialog;
class QWidget;

namespace duolex {

// What the windows ask of the desktop: web pages in the user's browser, and
// the file and folder choosers. Tests give the windows' context a
// replacement, so that no test opens a browser or blocks on a modal dialog.
class DesktopServices {
public:
    virtual ~DesktopServices() = default;

    // The user's desktop itself. It holds nothing: every program may share it.
    static DesktopServices& real();

    // False when no browser (or other handler) could be started for it.
    virtual bool openUrl(const QUrl& url);
    // The chosen file's full path, or empty text when cancelled. `filter`
    // holds the filter's entries separated by ";;"; the dialog opens in
    // `folder` (empty: where it would anyway).
    virtual QString chooseFileToOpen(QWidget* owner, const QString& title, const QString& filter,
                                     const QString& folder);
    // The name to save a file under, or empty text when cancelled; the
    // dialog suggests `suggested` (a full path) and asks before replacing a file.
    virtual QString chooseFileToSave(QWidget* owner, const QString& title, const QString& filter,
                                     const QString& suggested);
    // The chosen folder, or empty text when cancelled.
    virtual QString chooseFolder(QWidget* owner, const QString& prompt);
    // Shows one of the windows' own dialogs until it is closed: its result
    // (QDialog::Accepted or Rejected).
    virtual int runDialog(QDialog& dialog);
};

} // namespace duolex
