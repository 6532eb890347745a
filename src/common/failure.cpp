#include "common/failure.h"

#include <new>

namespace duolex {

Failure::Failure(QString description)
    : description_(std::move(description)), utf8_(description_.toStdString())
{
}

QString describeException(const std::exception& error)
{
    if (auto failure = dynamic_cast<const Failure*>(&error))
        return failure->description();
    if (dynamic_cast<const std::bad_alloc*>(&error))
        return QStringLiteral("Out of memory");
    return QString::fromUtf8(error.what());
}

} // namespace duolex
