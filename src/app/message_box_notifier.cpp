#include "app/message_box_notifier.h"

#include <QApplication>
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

} // namespace duolex
