/*
 * Turns the text of the kernel's neighbour table into a list of address strings, narrowing the
 * lines to those with the devices' hardware prefix when any has it.
 */
#include "device_link/ArpTable.h"

#include "common/Common.h"
#include "common/Format.h"

#include <QFile>

const char* const DeviceMacAddressPrefix = "02:76:6c:";

TUnitText rstrArpTableReadError{"Communication.Config.Editor", "Nie można odczytać tablicy adresów sprzętowych %s: %s"};

namespace {

// Strips every character with a code up to 0x20 from both ends, so tabs and a trailing carriage
// return go along with blanks.
QString TrimControls(const QString& line)
{
    int b = 0;
    int e = line.size();
    while (b < e && line.at(b).unicode() <= 0x20)
        ++b;
    while (e > b && line.at(e - 1).unicode() <= 0x20)
        --e;
    return line.mid(b, e - b);
}

} // namespace

QStringList ParseArpTable(const QString& Text, const QString& MacPrefix)
{
    const QStringList lines = Text.split(QLatin1Char('\n'));
    // The prefix is compared in lower case. An empty prefix leaves anyWithPrefix false, so every
    // line counts.
    const QString prefix = MacPrefix.toLower();
    bool anyWithPrefix = false;
    if (!prefix.isEmpty()) {
        for (const QString& l : lines)
            if (l.toLower().contains(prefix)) {
                anyWithPrefix = true;
                break;
            }
    }
    QStringList out;
    for (const QString& l : lines) {
        if (anyWithPrefix && !l.toLower().contains(prefix))
            continue;
        const QString t = TrimControls(l);
        int n = 0;
        while (n < t.size() && ((t.at(n) >= QLatin1Char('0') && t.at(n) <= QLatin1Char('9')) || t.at(n) == QLatin1Char('.')))
            ++n;
        if (n > 0)
            out << t.left(n);
    }
    return out;
}

QStringList ReadArpTable(const QString& FileName, const QString& MacPrefix)
{
    QFile f(FileName);
    if (!f.open(QIODevice::ReadOnly))
        throw EFileOperationError(Format(rstrArpTableReadError, FileName, f.errorString()));
    // The file is decoded as Latin-1, which maps every byte to one character.
    return ParseArpTable(QString::fromLatin1(f.readAll()), MacPrefix);
}
