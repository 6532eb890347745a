#include "common/notifier.h"

#include "common/failure.h"

#include <QRegularExpression>
#include <cstdio>

namespace duolex {
namespace {

class StderrNotifier final : public Notifier {
public:
    void show(const Notice& notice) override
    {
        const QByteArray title = notice.title.toUtf8();
        for (const QString& line : terminalLines(notice.text))
            std::fprintf(stderr, "%s: %s\n", title.constData(), line.toUtf8().constData());
    }
};

StderrNotifier stderrNotifier;
Notifier* current = &stderrNotifier;

} // namespace

Notifier& notifier() { return *current; }

Notifier* setNotifier(Notifier* replacement)
{
    Notifier* previous = current;
    current = replacement ? replacement : &stderrNotifier;
    return previous == &stderrNotifier ? nullptr : previous;
}

QStringList terminalLines(const QString& text)
{
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    QStringList lines;
    for (const QString& line : text.split(lineBreak, Qt::SkipEmptyParts))
        lines << escapeControls(line);
    return lines;
}

void showPlainNotice(const QString& text) { notifier().show(Notice{text}); }

void showWarning(const QString& text, const QString& title)
{
    notifier().show(Notice{text, title, NoticeIcon::Warning});
}

} // namespace duolex
