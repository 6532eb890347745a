#pragma once

#include "common/error_trap.h"
#include "common/notifier.h"
#include "common/reporting.h"
#include "workbook/libreoffice_converter.h"

#include <QString>
#include <QStringList>
#include <new>
#include <ostream>
#include <vector>

// GoogleTest prints a text that differs as text, not as its code units.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace duolex {
class CellTextFormat;
}

namespace duolex::test {

// Cell texts as a comparison read in en_US writes them.
const CellTextFormat& englishTexts();

// Whether this build runs under AddressSanitizer, which reserves far more
// address space than it uses and runs several times slower.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kAddressSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kAddressSanitized = true;
#else
inline constexpr bool kAddressSanitized = false;
#endif
#else
inline constexpr bool kAddressSanitized = false;
#endif

// The path of a committed fixture file.
QString fixture(const QString& name);

// Records every notice instead of showing it: the notifier of `reporting`
// for its lifetime. Password prompts are recorded and answered from
// `passwords` in turn; an answer of nothing, and every prompt once they run
// out, is the user cancelling the dialog.
class RecordingNotifier final : public Notifier {
public:
    explicit RecordingNotifier(Reporting& reporting);
    ~RecordingNotifier() override;
    RecordingNotifier(const RecordingNotifier&) = delete;
    RecordingNotifier& operator=(const RecordingNotifier&) = delete;
    void show(const Notice& notice) override
    {
        if (++shown == outOfMemoryAt)
            throw std::bad_alloc();
        notices.push_back(notice);
    }
    std::optional<QString> askPassword(const PasswordPrompt& prompt) override
    {
        prompts.push_back(prompt);
        if (prompts.size() > passwords.size() || !passwords[prompts.size() - 1])
            throw QuestionCancelled();
        return passwords[prompts.size() - 1];
    }

    QStringList texts() const;
    std::vector<Notice> notices;
    std::vector<std::optional<QString>> passwords;
    std::vector<PasswordPrompt> prompts;
    // The notice to show (counted from 1) that runs out of memory instead.
    std::size_t outOfMemoryAt = 0;
    std::size_t shown = 0;

private:
    Reporting& reporting_;
    Notifier* previous_;
};

// What opening the workbook at `path` fails with: the Failure's text, or
// "<opened>" when it opens.
QString openFailure(const QString& path, const LibreOffice& libreOffice = {});

// Writes `bytes` to a new file in the folder and returns its path.
QString writeFile(const QString& folder, const QString& name, const QByteArray& bytes);

// While it lives, files of this process grow only to `bytes`, as on a disk
// that is full: writes beyond fail instead of ending the process.
class FullDisk {
public:
    explicit FullDisk(unsigned long long bytes);
    ~FullDisk();
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

private:
    unsigned long long savedLimit_;
    void (*previousHandler_)(int);
};

} // namespace duolex::test
