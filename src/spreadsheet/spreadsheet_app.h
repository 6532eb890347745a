#pragma once

#include "spreadsheet/cell_range.h"
#include "spreadsheet/workbook.h"

#include "workbook/crypto/password.h"
#include "workbook/libreoffice_converter.h"
#include "workbook/workbook_loader.h"

#include <QString>
#include <memory>
#include <optional>
#include <vector>

namespace duolex {

class SpreadsheetApp;
struct SpreadsheetContext;
class SpreadsheetWindowHost;
class WorkbookData;

// Reads the workbook file the user named, `options` saying what beyond the
// values, a format we have no reader for through `libreOffice`. What stops it
// is the file's (it is missing, not a workbook or damaged, or its password was
// wrong or not given): thrown as a UserMistake whose message names the file
// and what is wrong.
std::shared_ptr<const WorkbookData> readWorkbookFile(const QString& path, const PasswordProvider& passwords = {},
                                                     ReadOptions options = {}, const LibreOffice& libreOffice = {});

// The workbooks open in one instance, by 1-based position in opening order.
class WorkbookCollection {
public:
    explicit WorkbookCollection(const SpreadsheetApp& app) : app_(app) {}

    // Opens the workbook at `path` (only ever reading it); throws UserMistake
    // with a message naming the file when it cannot be opened.
    std::shared_ptr<Workbook> Open(const QString& path);
    // Opens a workbook already read from `path` (see OpenExcelFile).
    std::shared_ptr<Workbook> Open(const QString& path, std::shared_ptr<const WorkbookData> data);
    int count() const;
    std::shared_ptr<Workbook> operator()(int position) const;
    // Closes every workbook of the instance. Nothing is ever saved.
    void Close();

private:
    const SpreadsheetApp& app_;
    std::vector<std::shared_ptr<Workbook>> workbooks_;
};

// One instance of our spreadsheet application, hidden when created. It reads
// workbooks in-process; showing it and letting the user pick cells go through
// the windows of the context it was created in (its windowHost), which must
// outlive it. Created in no context, it has no windows and converts with the
// LibreOffice on PATH.
class SpreadsheetApp {
public:
    static std::shared_ptr<SpreadsheetApp> create(const SpreadsheetContext* context = nullptr);

    WorkbookCollection& Workbooks();

    void setDisplayAlerts(bool value);
    bool DisplayAlerts() const { return displayAlerts_; }

    void setVisible(bool value);
    bool Visible() const { return visible_; }

    // The range prompt. `Type` 8 asks for a range, the only kind supported;
    // `Title` is the prompt's title. Nothing when the user cancels.
    std::optional<CellRange> InputBox(const QString& Prompt, const QString& Default, int Type,
                                      const QString& Title = {});

    // Ends the instance: its workbooks are closed and every later call fails.
    void Quit();
    bool hasQuit() const { return quit_; }

    // Fails once the instance has quit.
    void ensureRunning() const;

    // How this instance converts what no reader of ours reads.
    const LibreOffice& libreOffice() const;

private:
    explicit SpreadsheetApp(const SpreadsheetContext* context) : context_(context), workbooks_(*this) {}
    SpreadsheetWindowHost* windowHost() const;

    const SpreadsheetContext* context_;
    WorkbookCollection workbooks_;
    bool displayAlerts_ = true;
    bool visible_ = false;
    bool quit_ = false;
};

} // namespace duolex
