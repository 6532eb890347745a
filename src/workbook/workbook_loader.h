#pragma once

#include "workbook/crypto/password.h"
#include "workbook/libreoffice_converter.h"
#include "workbook/workbook_data.h"

#include <QString>
#include <memory>

namespace duolex {

// Reads the workbook at `path` whole, choosing the reader by the file's
// content (and, for comma-separated values, its extension). The file is only
// ever opened for reading. Throws Failure with a message that names the file
// and what is wrong with it.
//
// An encrypted workbook is decrypted in memory, never on disk: first with the
// password Excel tries by itself (xls and OOXML), then with what `passwords`
// gives; without the right one it throws PasswordRefused.
//
// With `options.formulas` the readers hand the cells' formulas too; without,
// nothing of them is read or held. A format we have no reader for is
// converted by `libreOffice`, from a copy.
struct ReadOptions {
    bool formulas = false;
    bool operator==(const ReadOptions&) const = default;
};
std::shared_ptr<const WorkbookData> loadWorkbook(const QString& path, const PasswordProvider& passwords = {},
                                                 ReadOptions options = {}, const LibreOffice& libreOffice = {});

} // namespace duolex
