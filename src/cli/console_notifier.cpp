#include "cli/console_notifier.h"

#include "workbook/crypto/crypto_support.h"

#include <cstdio>

namespace duolex {

ConsoleNotifier::~ConsoleNotifier()
{
    for (auto& password : passwords_)
        if (password)
            crypto::wipe(*password);
}

void ConsoleNotifier::setPassword(int fileNumber, const QString& password)
{
    if (fileNumber == 1 || fileNumber == 2)
        passwords_[std::size_t(fileNumber - 1)] = password;
}

std::optional<QString> ConsoleNotifier::askPassword(const PasswordPrompt& prompt)
{
    if (prompt.wrongBefore || (prompt.fileNumber != 1 && prompt.fileNumber != 2))
        return std::nullopt;
    return passwords_[std::size_t(prompt.fileNumber - 1)];
}

void ConsoleNotifier::show(const Notice& notice)
{
    const QStringList lines = terminalLines(notice.text);
    if (notice.kind != NoticeKind::Note) {
        // The first line says what failed; the rest of a fault's report
        // (where, and whom to tell) belongs to the windows.
        if (!reported_)
            std::fprintf(stderr, "duolex-diff: %s\n", lines.value(0).toUtf8().constData());
        reported_ = true;
        return;
    }
    for (const QString& line : lines)
        std::fprintf(stderr, "duolex-diff: note: %s\n", line.toUtf8().constData());
}

} // namespace duolex
