/*
 * Prints notices on standard error, one line per terminal line, each prefixed with the notice's
 * title, and splits notice texts into those escaped lines.
 */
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

} // namespace

Notifier& standardErrorNotifier()
{
    // A single shared instance, made on first use.
    static StderrNotifier printer;
    return printer;
}

QStringList terminalLines(const QString& text)
{
    // Consecutive breaks leave empty pieces, which SkipEmptyParts drops.
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    QStringList lines;
    for (const QString& line : text.split(lineBreak, Qt::SkipEmptyParts))
        lines << escapeControls(line);
    return lines;
}

} // namespace duolex
