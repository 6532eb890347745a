#include "area/area_addresses.h"

#include "common/failure.h"

#include <QStringList>

namespace duolex {

QString GetAddressRows(const QString& address)
{
    QString result;
    for (const QString& corner : address.split(u':')) {
        const QStringList pieces = corner.split(u'$');
        if (pieces.size() == 3)
            result += u'$' + pieces[2] + u':';
        else if (pieces.size() == 2)
            result += u'$' + pieces[1] + u':';
    }
    if (result.isEmpty())
        throw Failure(QStringLiteral("The address \"%1\" has no rows").arg(address));
    result.chop(1);
    return result;
}

QString GetAddressColumns(const QString& address)
{
    QString result;
    for (const QString& corner : address.split(u':')) {
        const QStringList pieces = corner.split(u'$');
        if (pieces.size() < 2)
            throw Failure(QStringLiteral("The address \"%1\" has no columns").arg(address));
        result += u'$' + pieces[1] + u':';
    }
    result.chop(1);
    return result;
}

} // namespace duolex
