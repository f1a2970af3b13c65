#include "app/CommandLineConfig.h"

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
    bool unattended = false;
    for (const QString& a : arguments)
        if (a.startsWith(QLatin1String("UpdateReadPM"))) {
            const qsizetype eq = a.indexOf(QLatin1Char('='));
            unattended = eq >= 0 && a.mid(eq + 1) == QLatin1String("1");
        }
    return unattended;
}
