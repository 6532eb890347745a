#pragma once

#include "engine/comparison_sink.h"

#include <QStringList>

namespace duolex {

// Shows a run's notices together in one plain message once every result is
// given, before the listeners after it publish.
class NoticeDisplay final : public ComparisonSink {
public:
    void runStarted(const ComparisonPlan& plan) override { notices_.clear(); }
    void notice(const QString& text) override { notices_ << text; }
    void comparisonEnded() override;

private:
    QStringList notices_;
};

} // namespace duolex
