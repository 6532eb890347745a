#include "app/message_box_notifier.h"

#include "common/error_trap.h"
#include "common/failure.h"

#include <QApplication>
#include <QDir>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>

namespace duolex {

void MessageBoxNotifier::show(const Notice& notice)
{
    // Error reports break lines with CR LF and CR CR; a message box wants LF.
    QString text = notice.text;
    text.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QMessageBox box(notice.icon == NoticeIcon::Warning ? QMessageBox::Warning : QMessageBox::NoIcon, notice.title,
                    text, QMessageBox::Ok, QApplication::activeWindow());
    // Plain text: a sheet name or a path that looks like markup is shown as it is.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

QString passwordPromptText(const PasswordPrompt& prompt)
{
    const QString file = quotedText(QDir::toNativeSeparators(prompt.path), 200);
    const QString asked = QStringLiteral("Excel File #%1 is password-protected:\n%2\n\nEnter its password to open it:")
                              .arg(prompt.fileNumber)
                              .arg(file);
    return prompt.wrongBefore ? QStringLiteral("The password is wrong.\n\n") + asked : asked;
}

std::optional<QString> MessageBoxNotifier::askPassword(const PasswordPrompt& prompt)
{
    QInputDialog dialog(QApplication::activeWindow());
    dialog.setWindowTitle(QString::fromLatin1(kApplicationTitle));
    dialog.setLabelText(passwordPromptText(prompt));
    dialog.setTextEchoMode(QLineEdit::Password);
    dialog.setInputMode(QInputDialog::TextInput);
    if (dialog.exec() != QDialog::Accepted)
        throw QuestionCancelled();
    QString password = dialog.textValue();
    dialog.setTextValue(QString());
    return password;
}

} // namespace duolex
