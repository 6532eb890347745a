#pragma once

#include <QSaveFile>
#include <QString>
#include <QStringView>
#include <initializer_list>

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

    void write(std::initializer_list<QStringView> parts);
    // Puts the written document in place of the file.
    void commit();

private:
    void put(const char* bytes, qint64 count);
    [[noreturn]] void fail(const QString& reason);

    QString path_;
    QSaveFile file_;
    qint64 written_ = 0;
};

// Why a write failed, as the user reads it: "the disk is full" (ENOSPC),
// "the file is too large ..." (EFBIG, which a file size limit gives too),
// the system's text otherwise.
QString writeFailureReason(int error);

// Writes one document whole, or leaves the file as it was.
void writeDocumentFile(const QString& path, std::initializer_list<QStringView> parts);

} // namespace duolex
