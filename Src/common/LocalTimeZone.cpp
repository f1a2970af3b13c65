#include "common/LocalTimeZone.h"

#include <QByteArray>
#include <QtGlobal>
#include <ctime>

void ReadLocalTimeZoneOnce()
{
    // The zone file the C library and Qt use when TZ is unset; an empty TZ
    // (UTC) or a zone the user chose stays as it is.
    if (!qEnvironmentVariableIsSet("TZ"))
        qputenv("TZ", QByteArrayLiteral(":/etc/localtime"));
    tzset();
}
