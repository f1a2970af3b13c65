/*
 * Chooses the connection configuration string from the arguments, falling back to the stored one,
 * and tells whether the scanned arguments ask for the unattended read.
 */
#include "app/CommandLineConfig.h"

#include "app/CommandLineRead.h"

QString ConfigStringFromArguments(const QStringList& arguments, const QString& stored)
{
    static const QLatin1String prefix("ConfigString=");
    for (const QString& a : arguments)
        if (a.startsWith(prefix)) {
            const QString value = a.mid(prefix.size());
            return value.isEmpty() ? stored : value;
        }
    return stored;
}

bool IsUnattendedRead(const QStringList& arguments)
{
    return ScanCommandLine(arguments).Unattended;
}
