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
// A format we have no reader for is converted by `libreOffice`, from a copy.
std::shared_ptr<const WorkbookData> loadWorkbook(const QString& path, const PasswordProvider& passwords = {},
                                                 const LibreOffice& libreOffice = {});

} // namespace duolex
