/*
 * Gathers helpers the windows share: placing and colouring windows, the button cursor, the folders
 * offered to the user, the workbook file filter and a check that the spreadsheet application can
 * be started. The functions share no state. Those that read files from the program folder fall
 * back to plain defaults when the files are absent.
 */
#include "app/shell_utils.h"

#include "app/desktop_services.h"
#include "common/file_names.h"
#include "common/reporting.h"
#include "common/program_folder.h"
#include "spreadsheet/spreadsheet_app.h"
#include "workbook/libreoffice_converter.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QScreen>
#include <QStandardPaths>
#include <QWidget>

namespace duolex {

// Also a file whose name is not UTF-8, which Qt's file dialog names with
// replacement characters.
bool FileExists(const QString& path) { return existsOnDisk(path); }

// The result of the removal is dropped, so a missing or locked file passes without notice.
void DeleteFileQuietly(const QString& path) { QFile::remove(path); }

void CenterForm(QWidget* window)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // Uses the whole screen, taskbars included. With a 1920-pixel-wide screen and an 800-pixel
    // frame, the left edge lands at 560.
    const QRect area = screen->geometry();
    const QSize outer = window->frameGeometry().size();
    window->move(area.left() + (area.width() - outer.width()) / 2, area.top() + (area.height() - outer.height()) / 2);
}

void SetPlainColors(QWidget* window)
{
    const QColor buttonFace = window->palette().color(QPalette::Button);
    // Labels and buttons stay see-through, so that the frame under them
    // shows as one surface.
    const auto plain = [&](QWidget* widget, bool fill) {
        QPalette palette = widget->palette();
        palette.setColor(QPalette::Window, buttonFace);
        widget->setPalette(palette);
        widget->setAutoFillBackground(fill);
    };
    // The window and group boxes fill with the button face. Labels, check boxes and radio buttons
    // only take it as their colour, and other widgets keep their palettes.
    plain(window, true);
    for (QWidget* child : window->findChildren<QWidget*>()) {
        if (qobject_cast<QGroupBox*>(child))
            plain(child, true);
        else if (qobject_cast<QLabel*>(child) || qobject_cast<QCheckBox*>(child) || qobject_cast<QRadioButton*>(child))
            plain(child, false);
    }
}

void ApplySkin(QWidget* mainWindow)
{
    QFile skin(programFile(QStringLiteral("x/o.cjs")));
    // Without the skin file the window is left as it is. With one that cannot be opened, only the
    // plain colours apply.
    if (!skin.exists())
        return;
    SetPlainColors(mainWindow);
    if (skin.open(QIODevice::ReadOnly | QIODevice::Text))
        mainWindow->setStyleSheet(QString::fromUtf8(skin.readAll()));
}

void OpenHomePageAtRandom(DesktopServices& desktop, const std::function<int()>& draw)
{
    // A caller's draw replaces the random one. The built-in draw gives 1 to 100, so the page opens
    // about once in a hundred calls.
    const int r = draw ? draw() : QRandomGenerator::global()->bounded(1, 101);
    if (r == 7)
        desktop.openUrl(QUrl(QString::fromLatin1(kHomePage)));
}

namespace {

QString withOneSeparator(QString folder)
{
    folder = QDir::toNativeSeparators(folder);
    // Trailing separators are stripped before one is added: "/home/a/Desktop//" becomes
    // "/home/a/Desktop/".
    while (folder.endsWith(QDir::separator()))
        folder.chop(1);
    return folder + QDir::separator();
}

} // namespace

QString GetDesktopFolder() { return withOneSeparator(QStandardPaths::writableLocation(QStandardPaths::DesktopLocation)); }

QString DefaultOutputFolder()
{
    // The first of Desktop and Documents that is known and exists wins; the home folder is the
    // last resort.
    for (const auto location : {QStandardPaths::DesktopLocation, QStandardPaths::DocumentsLocation}) {
        const QString folder = QStandardPaths::writableLocation(location);
        if (!folder.isEmpty() && QFileInfo(folder).isDir())
            return withOneSeparator(folder);
    }
    return withOneSeparator(QDir::homePath());
}

QString WorkbookFileFilter(const LibreOffice& libreOffice)
{
    QStringList patterns;
    for (const char* suffix : {"xlsx", "xlsm", "xltx", "xltm", "xls", "ods", "fods", "csv"})
        patterns << QStringLiteral("*.") + QLatin1String(suffix);
    // The LibreOffice suffixes are offered only when LibreOffice is found.
    if (!libreOffice.find().isEmpty())
        for (const QString& suffix : libreOfficeSuffixes())
            patterns << QStringLiteral("*.") + suffix;
    return QStringLiteral("Workbooks (%1);;All files (*)").arg(patterns.join(u' '));
}

QString BrowseStartFolder(const QString& path)
{
    if (path.trimmed().isEmpty())
        return {};
    const QFileInfo named(path);
    if (named.isDir())
        return named.absoluteFilePath();
    // A file, or one since moved or deleted from a folder that still exists.
    const QFileInfo folder(named.absolutePath());
    // A path whose folder is gone too gives an empty text. "/data/old/a.xlsx", with /data/old
    // present, gives "/data/old".
    return folder.isDir() ? folder.absoluteFilePath() : QString();
}

QString BrowseForFolder(DesktopServices& desktop, QWidget* owner, const QString& prompt)
{
    return desktop.chooseFolder(owner, prompt);
}

void CheckExcelInstalled(const Reporting& reporting)
{
    try {
        // A failed start, whether a false result or any exception, ends in the notice.
        if (SpreadsheetApp::create())
            return;
    } catch (...) {
    }
    reporting.showPlainNotice(QStringLiteral(
        "Excel is not installed on this computer. You need to have it installed to use this software."));
}

QCursor buttonPointer()
{
    const QString file = programFile(QStringLiteral("HAND-M.CUR"));
    QFile cursor(file);
    if (FileExists(file) && cursor.open(QIODevice::ReadOnly)) {
        // A .cur file is an icon directory whose first entry carries the hot spot.
        const QByteArray head = cursor.read(14);
        const QPixmap picture(file, "CUR");
        if (!picture.isNull() && head.size() == 14) {
            // Reads little-endian 16-bit fields: bytes 05 00 at offset 10 give a hot spot x of 5.
            const auto word = [&](int at) { return int(quint8(head[at])) | int(quint8(head[at + 1])) << 8; };
            return QCursor(picture, word(10), word(12));
        }
    }
    // Without the file, or with one that does not load, buttons keep the arrow.
    return QCursor(Qt::ArrowCursor);
}

void useButtonPointer(QWidget* window)
{
    const QCursor pointer = buttonPointer();
    // Only buttons that exist at the time of the call get the cursor.
    for (QPushButton* button : window->findChildren<QPushButton*>())
        button->setCursor(pointer);
}

} // namespace duolex
