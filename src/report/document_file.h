#pragma once

#include <QSaveFile>
#include <QString>
#include <QStringView>
#include <string_view>

namespace duolex {

// One document being written: UTF-8 with a byte-order mark, into a file that
// replaces `path` only when committed, so that a failure at any point (a full
// disk, a folder that went away) leaves the earlier copy as it was. Each
// failure throws Failure naming the file and the reason.
class DocumentFile {
public:
    explicit DocumentFile(const QString& path);
    DocumentFile(const DocumentFile&) = delete;
    DocumentFile& operator=(const DocumentFile&) = delete;

    void write(std::string_view utf8) { put(utf8.data(), qint64(utf8.size())); }
    // Has the system start writing what was written so far to the disk, so
    // that the commit finds little left to wait for.
    void startWriteBack();
    // Puts the written document in place of the file.
    void commit();

private:
    void put(const char* bytes, qint64 count);
    [[noreturn]] void fail(const QString& reason);

    QString path_;
    QSaveFile file_;
    qint64 written_ = 0;
    qint64 writingBack_ = 0; // bytes the system was asked to write to the disk
};

// Why a write failed, as the user reads it: "the disk is full" (ENOSPC),
// "the file is too large ..." (EFBIG, which a file size limit gives too),
// the system's text otherwise.
QString writeFailureReason(int error);

// Makes the documents' folder, with its parents, where it is missing; throws
// Failure "The folder "FOLDER" cannot be created" when it cannot.
void makeDocumentFolder(const QString& folder);

// "The document "PATH" cannot be written: REASON".
QString documentWriteFailure(const QString& path, const QString& reason);

// Writes all `count` bytes to `descriptor`; 0, or the errno of the failure
// (ENOSPC for a write that wrote nothing).
int writeAll(int descriptor, const char* bytes, qint64 count);

// Writes one document whole, or leaves the file as it was.
void writeDocumentFile(const QString& path, std::string_view utf8);

} // namespace duolex
