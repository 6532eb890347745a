#include "workbook/ole_storage.h"

#include "common/failure.h"

#include <QFile>
#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-stdio.h>
#include <gsf/gsf-input.h>
#include <gsf/gsf-utils.h>
#include <mutex>

namespace duolex {

struct OleStorage::Handles {
    GsfInput* file = nullptr;
    GsfInfile* storage = nullptr;
    ~Handles()
    {
        if (storage)
            g_object_unref(storage);
        if (file)
            g_object_unref(file);
    }
};

OleStorage::OleStorage(const QString& path) : handles_(std::make_unique<Handles>())
{
    // libgsf registers its types in gsf_init; two workbooks may be opened at
    // once on different threads, so it runs exactly once, before either.
    static std::once_flag initialized;
    std::call_once(initialized, [] { gsf_init(); });
    GError* error = nullptr;
    handles_->file = gsf_input_stdio_new(QFile::encodeName(path).constData(), &error);
    if (!handles_->file) {
        const QString text = error ? QString::fromUtf8(error->message) : QString();
        g_clear_error(&error);
        throw Failure(QStringLiteral("it cannot be read (%1)").arg(text));
    }
    handles_->storage = gsf_infile_msole_new(handles_->file, &error);
    if (!handles_->storage) {
        g_clear_error(&error);
        throw Failure(QStringLiteral("the file is truncated or damaged"));
    }
}

OleStorage::~OleStorage() = default;

bool OleStorage::hasStream(const char* name) const
{
    GsfInput* child = gsf_infile_child_by_name(handles_->storage, name);
    if (!child)
        return false;
    g_object_unref(child);
    return true;
}

QByteArray OleStorage::readStream(const char* name, qint64 limit) const
{
    GsfInput* child = gsf_infile_child_by_name(handles_->storage, name);
    if (!child)
        throw Failure(QStringLiteral("the stream %1 is missing").arg(QLatin1String(name)));
    struct Release {
        GsfInput* input;
        ~Release() { g_object_unref(input); }
    } release{child};
    const gsf_off_t size = gsf_input_size(child);
    if (size < 0 || size > limit)
        throw Failure(QStringLiteral("the stream %1 is larger than any workbook needs").arg(QLatin1String(name)));
    QByteArray data(qsizetype(size), Qt::Uninitialized);
    if (size > 0 && !gsf_input_read(child, size_t(size), reinterpret_cast<guint8*>(data.data())))
        throw Failure(QStringLiteral("the stream %1 is truncated or damaged").arg(QLatin1String(name)));
    return data;
}

} // namespace duolex
