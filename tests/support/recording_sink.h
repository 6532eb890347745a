#pragma once

#include "workbook/workbook_sink.h"

#include <string>
#include <vector>

namespace duolex::test {

// A workbook sink that records the cells a reader hands over, in order and
// with the call they came by, for checking the path of a value rather than
// how the workbook finally holds it.
class RecordingSink final : public WorkbookSink {
public:
    struct Call {
        std::uint32_t row;
        std::uint32_t column;
        std::string kind; // "number", "date", "text", "boolean" or "error"
        double value;     // the number, date serial or logical value (0 or 1)
    };

    void addSheet(const QString&, SheetKind) override {}
    std::uint32_t addString(QString) override { return 0; }
    void beginSheet(int) override {}
    void setNumber(std::uint32_t row, std::uint32_t column, double value) override { calls.push_back({row, column, "number", value}); }
    void setDate(std::uint32_t row, std::uint32_t column, double serial) override { calls.push_back({row, column, "date", serial}); }
    void setText(std::uint32_t row, std::uint32_t column, std::uint32_t) override { calls.push_back({row, column, "text", 0}); }
    void setBoolean(std::uint32_t row, std::uint32_t column, bool value) override { calls.push_back({row, column, "boolean", value ? 1.0 : 0.0}); }
    void setError(std::uint32_t row, std::uint32_t column, ErrorValue) override { calls.push_back({row, column, "error", 0}); }
    bool formulasWanted() const override { return false; }
    void setFormula(std::uint32_t, std::uint32_t, const QString&) override {}
    void setCopiedFormula(std::uint32_t, std::uint32_t, const QString&, std::uint32_t, std::uint32_t) override {}
    void endSheet() override {}
    void markPart() override { mark_ = calls.size(); }
    void restartPart() override { calls.resize(mark_); }
    void addNotice(const QString&) override {}

    std::vector<Call> calls;

private:
    std::size_t mark_ = 0;
};

} // namespace duolex::test
