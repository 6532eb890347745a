/*
 * Thin wrappers over Qt's URL opening, file and folder dialogs and dialog execution, reached
 * through the one object that real() returns. Returned paths use the platform's native separators,
 * and an empty string means the user cancelled or chose nothing.
 */
#include "app/desktop_services.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>

namespace duolex {

DesktopServices& DesktopServices::real()
{
    // A function-local static: one instance, made on first use and kept until the process ends.
    static DesktopServices desktop;
    return desktop;
}

bool DesktopServices::openUrl(const QUrl& url) { return QDesktopServices::openUrl(url); }

QString DesktopServices::chooseFileToOpen(QWidget* owner, const QString& title, const QString& filter,
                                          const QString& folder)
{
    QFileDialog dialog(owner, title, folder);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setNameFilter(filter);
    // Both cancelling and accepting with no selection give an empty path.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return QDir::toNativeSeparators(dialog.selectedFiles().front());
}

QString DesktopServices::chooseFileToSave(QWidget* owner, const QString& title, const QString& filter,
                                          const QString& suggested)
{
    QFileDialog dialog(owner, title);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilter(filter);
    // A name typed without a suffix gets .xlsx added.
    dialog.setDefaultSuffix(QStringLiteral("xlsx"));
    // Puts the suggested name in the dialog's file name field.
    dialog.selectFile(suggested);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return QDir::toNativeSeparators(dialog.selectedFiles().front());
}

QString DesktopServices::chooseFolder(QWidget* owner, const QString& prompt)
{
    // A cancelled chooser gives an empty string, which stays empty after the separators are
    // converted.
    return QDir::toNativeSeparators(QFileDialog::getExistingDirectory(owner, prompt));
}

} // namespace duolex

namespace duolex {

// Runs the dialog modally and returns exec's result, for example QDialog::Accepted.
int DesktopServices::runDialog(QDialog& dialog) { return dialog.exec(); }

} // namespace duolex
