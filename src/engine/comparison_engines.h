#pragma once

#include "common/reporting.h"
#include "common/run_control.h"
#include "engine/comparison_plan.h"
#include "engine/comparison_sink.h"

namespace duolex {

// Runs the engine that the plan's mode selects on the caller's workbooks,
// reporting to `result`; `control` follows it and may stop it. The
// whole-workbook comparison reports its own failures (through `reporting`);
// the narrowed ones let the first failure reach the caller.
void runComparison(const ComparisonPlan& plan, const ComparedWorkbooks& books, ComparisonSink& result,
                   Reporting& reporting, RunControl& control = RunControl::none());

// Reads the request's texts into a plan (readPlan) and runs it.
void runComparison(const ComparisonRequest& request, const ComparedWorkbooks& books, ComparisonSink& result,
                   Reporting& reporting, RunControl& control = RunControl::none());

} // namespace duolex
