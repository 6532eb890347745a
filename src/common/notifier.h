#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace duolex {

// The application's title, carried by every notice that has no title of its own.
inline constexpr auto kApplicationTitle = "Duolex";

enum class NoticeIcon { None, Warning };

// What a notice tells: something to know (a note), or why a statement
// failed: a mistake of the user's (the file or field and what is wrong with
// it) or a fault of the program (the error trap's full report).
enum class NoticeKind { Note, Mistake, Fault };

// One message for the user: an OK-only box in the windows, a line on stderr in
// the command-line tool, a recorded entry in tests.
struct Notice {
    QString text;
    QString title = QString::fromLatin1(kApplicationTitle);
    NoticeIcon icon = NoticeIcon::None;
    NoticeKind kind = NoticeKind::Note;
};

// A request for the password of an encrypted workbook: the file, which of
// the two compared files it is (1 or 2), and whether the password given
// last for it was wrong.
struct PasswordPrompt {
    QString path;
    int fileNumber = 1;
    bool wrongBefore = false;
};

class Notifier {
public:
    virtual ~Notifier() = default;
    virtual void show(const Notice& notice) = 0;
    // The password the user gives for an encrypted workbook; nothing from a
    // notifier that cannot ask (standard error) or has none to give. A user
    // who cancels the question throws QuestionCancelled (error_trap.h): the
    // run ends there without a message.
    virtual std::optional<QString> askPassword(const PasswordPrompt& prompt) { return std::nullopt; }
};

// The notifier that prints each notice's lines on stderr, after its title,
// and asks for no password. It holds nothing: every program may share it.
Notifier& standardErrorNotifier();

// The lines of a notice as a terminal shows them: split at its line breaks
// (CR LF, CR or LF), blank lines left out, control characters escaped.
// Printers put their own prefix before each, so that no text a notice
// quotes can pass for a line of its own.
QStringList terminalLines(const QString& text);

} // namespace duolex
