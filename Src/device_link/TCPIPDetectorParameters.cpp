/*
 * Keeps the network-search settings and converts them to and from a settings store. Ports travel
 * as "valueFlag" text parts joined by commas, and the same parser serves defaults and stored
 * values. Restore changes a number only when its stored text is a valid integer. The addresses are
 * never written.
 */
#include "device_link/TCPIPDetectorParameters.h"

#include "common/SettingsStore.h"

namespace {

const QString KeyPorts = QStringLiteral("TCPIPDetectorPorts");
const QString KeyProtocols = QStringLiteral("TCPIPDetectorProtocols");
const QString KeyConnectionTimeout = QStringLiteral("TCPIPDetectorConnectionTimeout");
const QString KeyDetectionTimeout = QStringLiteral("TCPIPDetectorDetectionTimeout");

// A decimal integer in 32 bits (optional sign, blanks not allowed).
bool ToInt32(const QString& Text, int32_t& Value)
{
    // Value is left untouched when the text is not a decimal int. Empty text, blanks and stray
    // characters all fail.
    bool ok = false;
    const int v = Text.toInt(&ok, 10);
    if (ok)
        Value = v;
    return ok;
}

void RestoreInt(const ISettingsStore& Storage, const QString& Key, int32_t& Value)
{
    // An absent key reads as an empty string, which fails to parse, so Value keeps what it held
    // before.
    ToInt32(Storage.ReadValue(Key, QString()).toString(), Value);
}

} // namespace

void TTCPIPDetectorParameters::Reset()
{
    IPAddresses.clear();
    TCPIPPorts.clear();
    Protocols = 0;
    ConnectionTimeout = 500;
    DetectionTimeout = 500;
}

void TTCPIPDetectorParameters::SetDefaults()
{
    // The defaults go through the text parser, the same path a stored value takes.
    SetTCPIPPortsAsString(QStringLiteral("6001Y"));
    Protocols = ProtocolPrinter;
    ConnectionTimeout = 500;
    DetectionTimeout = 500;
}

QString TTCPIPDetectorParameters::TCPIPPortsAsString() const
{
    QStringList parts;
    for (const TTCPIPPort& p : TCPIPPorts)
        parts << QString::number(p.Value) + (p.Active ? QLatin1Char('Y') : QLatin1Char('N'));
    return parts.join(QLatin1Char(','));
}

void TTCPIPDetectorParameters::SetTCPIPPortsAsString(const QString& Text)
{
    TCPIPPorts.clear();
    for (const QString& part : Text.split(QLatin1Char(','))) {
        if (part.isEmpty())
            continue;
        int32_t v = 0;
        // The last character is always taken as the flag and the rest as the number. "6001Y" gives
        // 6001 active, and any flag other than 'Y' gives an inactive port. A lone "Y" leaves
        // nothing to parse and is skipped, as is a value outside 1..65535.
        if (!ToInt32(part.left(part.size() - 1), v) || v <= 0 || v > 65535)
            continue;
        TCPIPPorts.emplace_back(v, part.endsWith(QLatin1Char('Y')));
    }
}

std::vector<int32_t> TTCPIPDetectorParameters::TCPIPPortsToArrayOfInteger() const
{
    std::vector<int32_t> out;
    for (const TTCPIPPort& p : TCPIPPorts)
        if (p.Active)
            out.push_back(p.Value);
    return out;
}

void TTCPIPDetectorParameters::Store(ISettingsStore& Storage) const
{
    Storage.WriteValue(KeyPorts, TCPIPPortsAsString());
    // Protocols is written as text and the timeouts as values. Restore reads all of them through
    // toString, so either form parses back.
    Storage.WriteValue(KeyProtocols, QString::number(Protocols));
    Storage.WriteValue(KeyConnectionTimeout, ConnectionTimeout);
    Storage.WriteValue(KeyDetectionTimeout, DetectionTimeout);
}

void TTCPIPDetectorParameters::Restore(const ISettingsStore& Storage)
{
    // A missing key yields an empty text and therefore an empty port list.
    SetTCPIPPortsAsString(Storage.ReadValue(KeyPorts, QString()).toString());
    RestoreInt(Storage, KeyProtocols, Protocols);
    RestoreInt(Storage, KeyConnectionTimeout, ConnectionTimeout);
    RestoreInt(Storage, KeyDetectionTimeout, DetectionTimeout);
}
