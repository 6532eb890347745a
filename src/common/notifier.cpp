#include "common/notifier.h"

#include "common/failure.h"
#include "common/process_state.h"

#include <QRegularExpression>
#include <cstdio>
#include <utility>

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

} // namespace

Notifier& notifier()
{
    Notifier* installed = processState().notifier;
    return installed ? *installed : stderrNotifier;
}

Notifier* setNotifier(Notifier* replacement)
{
    return std::exchange(processState().notifier, replacement);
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
