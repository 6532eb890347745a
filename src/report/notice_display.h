#pragma once

#include "common/reporting.h"
#include "engine/comparison_sink.h"

#include <QStringList>

namespace duolex {

// Shows a run's notices together in one plain message (through `reporting`)
// once every result is given, before the listeners after it publish.
class NoticeDisplay final : public ComparisonSink {
public:
    explicit NoticeDisplay(const Reporting& reporting) : reporting_(reporting) {}

    void runStarted(const ComparisonPlan& plan) override { notices_.clear(); }
    void notice(const QString& text) override { notices_ << text; }
    void comparisonEnded() override;

private:
    const Reporting& reporting_;
    QStringList notices_;
};

} // namespace duolex
