#pragma once

#include <QByteArray>
#include <QString>
#include <memory>

namespace duolex {

// A compound document (OLE2: the container of .xls files and of encrypted
// Office packages), opened read-only through libgsf. Stream names are
// matched without regard to case, as the format has them.
class OleStorage {
public:
    // Throws Failure describing the problem when the container is damaged,
    // or when its directory is shaped so that reading it would exhaust the
    // stack or take hours (checked before libgsf sees it).
    explicit OleStorage(const QString& path);
    ~OleStorage();
    OleStorage(const OleStorage&) = delete;
    OleStorage& operator=(const OleStorage&) = delete;

    bool hasStream(const char* name) const;
    // The whole stream; throws Failure when it is missing, damaged or larger than `limit`.
    QByteArray readStream(const char* name, qint64 limit) const;

private:
    struct Handles;
    std::unique_ptr<Handles> handles_;
};

} // namespace duolex
