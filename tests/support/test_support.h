#pragma once

#include "common/notifier.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace duolex::test {

// The path of a committed fixture file.
QString fixture(const QString& name);

// Records every notice instead of showing it; installed for its lifetime.
class RecordingNotifier final : public Notifier {
public:
    RecordingNotifier();
    ~RecordingNotifier() override;
    void show(const Notice& notice) override { notices.push_back(notice); }

    QStringList texts() const;
    std::vector<Notice> notices;

private:
    Notifier* previous_;
};

// Writes `bytes` to a new file in the folder and returns its path.
QString writeFile(const QString& folder, const QString& name, const QByteArray& bytes);

} // namespace duolex::test
