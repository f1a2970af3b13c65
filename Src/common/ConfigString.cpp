/*
 * Reads typed settings out of the connection configuration string and builds such strings from
 * separate values. Every reader goes through GetConfigValue. The helpers ConfigInt, ConfigFlag and
 * ConfigFolder pass their default as text, so an absent key is parsed by the same path as a stored
 * one. The enum readers then map numbers or letters to the serial enums, with a fallback. The
 * builders join "Key=value;" items, passing text values through ConfigItem and writing numbers
 * with %d.
 */
#include "common/ConfigString.h"

#include "common/Folders.h"
#include "common/UnitText.h"

#include <limits>

// Both messages take the value first and the key second, as the Format calls below pass them.
TUnitText rstrConfigValueNotInteger{
    "Communication.Config.Utils",
    "Wartość \"%s\" klucza %s w tekście konfiguracji połączenia nie jest liczbą całkowitą."};
TUnitText rstrConfigValueSeparator{
    "Communication.Config.Utils",
    "Wartość \"%s\" klucza %s nie może zawierać znaków \";\", \"|\" ani \"=\" tekstu konfiguracji połączenia."};

namespace {

int32_t ConfigInt(const QString& configString, const QString& key, int32_t def)
{
    // The default travels as its decimal text, so a missing key is parsed like a stored one and
    // cannot fail.
    const QString value = GetConfigValue(configString, key, QString::number(def));
    // Decimal integer with an optional sign, within 32 bits.
    qsizetype i = 0;
    bool negative = false;
    if (i < value.size() && (value[i] == QLatin1Char('-') || value[i] == QLatin1Char('+')))
        negative = value[i++] == QLatin1Char('-');
    int64_t v = 0;
    bool any = false;
    for (; i < value.size(); ++i) {
        const char16_t c = value[i].unicode();
        if (c < '0' || c > '9') {
            any = false;
            break;
        }
        v = v * 10 + (c - '0');
        any = true;
        // Stopping once past 2^31 keeps v far from int64 overflow on long digit strings. Negation
        // comes after the loop, which is why one past the int32 maximum is allowed. E.g.
        // "-2147483648" reaches 2147483648 and negates to the int32 minimum; "2147483648" finishes
        // the loop but fails the range check.
        if (v > int64_t(std::numeric_limits<int32_t>::max()) + 1)
            break;
    }
    if (negative)
        v = -v;
    // A lone sign leaves any false, and a stop on a non-digit leaves i short of the end, so "-",
    // "12a" and "1 2" all throw.
    if (!any || i != value.size() || v < std::numeric_limits<int32_t>::min() ||
        v > std::numeric_limits<int32_t>::max())
        throw EConvertError(Format(rstrConfigValueNotInteger, value, key));
    return static_cast<int32_t>(v);
}

bool ConfigFlag(const QString& configString, const QString& key, bool def)
{
    // Only the exact text "1" is on; "true", "01" or "2" read as off.
    return GetConfigValue(configString, key, def ? QStringLiteral("1") : QStringLiteral("0")) ==
           QLatin1String("1");
}

QString ConfigFolder(const QString& configString, const QString& key, const QString& def)
{
    // GetConfigValue has already trimmed the value, so the slash goes right after the last
    // non-blank character.
    QString folder = GetConfigValue(configString, key, def);
    // Only "/" is checked: "D:/Logs" gains one, and "D:/Logs/" is kept as it is.
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

// One "Key=value;" item of a builder. The string has no escaping, so a value
// holding a separator would end early or pass for another key: refused.
QString ConfigItem(const char* key, const QString& value)
{
    // An empty value still gives "Key=;", which the readers treat as absent.
    for (QChar c : value)
        if (c == u';' || c == u'|' || c == u'=')
            throw EConvertError(Format(rstrConfigValueSeparator, value, QLatin1String(key)));
    // The key is not checked; only the value is.
    return QLatin1String(key) + QLatin1Char('=') + value + QLatin1Char(';');
}

bool IsBlankOrControl(QChar c)
{
    // Every code unit up to U+0020 counts, which covers the controls and the space; other blanks
    // such as U+00A0 are kept.
    return c.unicode() <= 0x20;
}

} // namespace

int BaudRateValue(TBaudRate Rate)
{
    switch (Rate) {
    case TBaudRate::br110: return 110;
    case TBaudRate::br300: return 300;
    case TBaudRate::br600: return 600;
    case TBaudRate::br1200: return 1200;
    case TBaudRate::br2400: return 2400;
    case TBaudRate::br4800: return 4800;
    case TBaudRate::br9600: return 9600;
    case TBaudRate::br14400: return 14400;
    case TBaudRate::br19200: return 19200;
    case TBaudRate::br38400: return 38400;
    case TBaudRate::br56000: return 56000;
    case TBaudRate::br57600: return 57600;
    case TBaudRate::br115200: return 115200;
    case TBaudRate::br128000: return 128000;
    case TBaudRate::br256000: return 256000;
    }
    // Reached only by a value outside the enumerators, such as an integer cast to TBaudRate.
    return 57600;
}

int DataBitsValue(TDataBits Bits)
{
    switch (Bits) {
    case TDataBits::dbFive: return 5;
    case TDataBits::dbSix: return 6;
    case TDataBits::dbSeven: return 7;
    case TDataBits::dbEight: return 8;
    }
    // The same fallback, for an out-of-range TDataBits.
    return 8;
}

QString GetConfigValue(const QString& ConfigString, const QString& Key, const QString& Default)
{
    // A plain substring search over the whole string: the first "Key=" wins,
    // wherever it stands (stored strings rely on this).
    const QString needle = Key + QLatin1Char('=');
    const qsizetype at = ConfigString.indexOf(needle, 0, Qt::CaseSensitive);
    if (at < 0)
        return Default;
    qsizetype start = at + needle.size();
    qsizetype end = start;
    while (end < ConfigString.size() && ConfigString[end] != QLatin1Char(';') &&
           ConfigString[end] != QLatin1Char('|'))
        ++end;
    // Trimming runs after the end is found, so "Port= 7 ;" gives "7", and a value made only of
    // blanks gives Default.
    while (start < end && IsBlankOrControl(ConfigString[start]))
        ++start;
    while (end > start && IsBlankOrControl(ConfigString[end - 1]))
        --end;
    if (start == end)
        return Default;
    return ConfigString.mid(start, end - start);
}

QString GetConfigPortName(const QString& ConfigString)
{
    return GetConfigValue(ConfigString, QStringLiteral("PortName"), QStringLiteral("COM1"));
}

QString GetConfigHost(const QString& ConfigString)
{
    return GetConfigValue(ConfigString, QStringLiteral("Host"), QStringLiteral("127.0.0.1"));
}

int32_t GetConfigPort(const QString& ConfigString)
{
    // No range check: any int32, such as -1 or 70000, comes back as given.
    return ConfigInt(ConfigString, QStringLiteral("Port"), 5000);
}

int32_t GetConfigConnectionTimeout(const QString& ConfigString)
{
    // The timeouts likewise pass zero and negative values through unchanged.
    return ConfigInt(ConfigString, QStringLiteral("ConnectionTimeout"), 1000);
}

int32_t GetConfigTCPIPTimeout(const QString& ConfigString)
{
    return ConfigInt(ConfigString, QStringLiteral("TCPIPTimeout"), 1000);
}

int32_t GetConfigTCPIPDetectionTimeout(const QString& ConfigString)
{
    return ConfigInt(ConfigString, QStringLiteral("TCPIPDetectionTimeout"), 500);
}

int32_t GetConfigReadTimeout(const QString& ConfigString)
{
    return ConfigInt(ConfigString, QStringLiteral("ReadTimeout"), 1000);
}

int32_t GetConfigWriteTimeout(const QString& ConfigString)
{
    return ConfigInt(ConfigString, QStringLiteral("WriteTimeout"), 1000);
}

int32_t GetConfigDetectionTimeout(const QString& ConfigString)
{
    return ConfigInt(ConfigString, QStringLiteral("DetectionTimeout"), 500);
}

TBaudRate GetConfigSpeed(const QString& ConfigString)
{
    // An integer that is no listed rate, such as 1000, falls back to br57600 without error; only a
    // non-integer throws, from ConfigInt. 57600 itself has no case and comes through the default.
    switch (ConfigInt(ConfigString, QStringLiteral("Speed"), 57600)) {
    case 110: return TBaudRate::br110;
    case 300: return TBaudRate::br300;
    case 600: return TBaudRate::br600;
    case 1200: return TBaudRate::br1200;
    case 2400: return TBaudRate::br2400;
    case 4800: return TBaudRate::br4800;
    case 9600: return TBaudRate::br9600;
    case 14400: return TBaudRate::br14400;
    case 19200: return TBaudRate::br19200;
    case 38400: return TBaudRate::br38400;
    case 56000: return TBaudRate::br56000;
    case 115200: return TBaudRate::br115200;
    case 128000: return TBaudRate::br128000;
    case 256000: return TBaudRate::br256000;
    default: return TBaudRate::br57600;
    }
}

TDataBits GetConfigDataBits(const QString& ConfigString)
{
    // 5, 6 and 7 are mapped; 8 and every other integer, such as 9 or 0, give dbEight.
    switch (ConfigInt(ConfigString, QStringLiteral("DataBits"), 8)) {
    case 5: return TDataBits::dbFive;
    case 6: return TDataBits::dbSix;
    case 7: return TDataBits::dbSeven;
    default: return TDataBits::dbEight;
    }
}

TStopBits GetConfigStopBits(const QString& ConfigString)
{
    // Only 1 and 2 are named; every other integer, such as 0, 3 or 15, gives sbOne5StopBits.
    switch (ConfigInt(ConfigString, QStringLiteral("StopBits"), 1)) {
    case 1: return TStopBits::sbOneStopBit;
    case 2: return TStopBits::sbTwoStopBits;
    default: return TStopBits::sbOne5StopBits;
    }
}

TParityBits GetConfigParity(const QString& ConfigString)
{
    // Parity is read as text, so it skips ConfigInt and never throws.
    const QString v = GetConfigValue(ConfigString, QStringLiteral("Parity"), QStringLiteral("N"));
    // The compare is whole-value and case-sensitive: "o" or "Odd" reads as prNone.
    if (v == QLatin1String("O"))
        return TParityBits::prOdd;
    if (v == QLatin1String("E"))
        return TParityBits::prEven;
    if (v == QLatin1String("S"))
        return TParityBits::prSpace;
    if (v == QLatin1String("M"))
        return TParityBits::prMark;
    return TParityBits::prNone;
}

TFlowControl GetConfigFlowControl(const QString& ConfigString)
{
    const QString v = GetConfigValue(ConfigString, QStringLiteral("FlowControl"), QStringLiteral("N"));
    // Only the first character counts, so "H", "Hardware" and "XonXoff" all work, while a
    // lowercase "h" reads as fcNone.
    if (v.startsWith(QLatin1Char('H')))
        return TFlowControl::fcHardware;
    if (v.startsWith(QLatin1Char('X')))
        return TFlowControl::fcSoftware;
    return TFlowControl::fcNone;
}

bool GetConfigCreateLog(const QString& ConfigString)
{
    return ConfigFlag(ConfigString, QStringLiteral("CreateLog"), true);
}

bool GetConfigDecreaseLogSize(const QString& ConfigString)
{
    return ConfigFlag(ConfigString, QStringLiteral("DecreaseLogSize"), true);
}

bool GetConfigShowLogOnException(const QString& ConfigString)
{
    return ConfigFlag(ConfigString, QStringLiteral("ShowLogOnException"), true);
}

bool GetConfigCheckUpdates(const QString& ConfigString)
{
    return ConfigFlag(ConfigString, QStringLiteral("CheckUpdates"), true);
}

bool GetConfigIgnoreAdler32Error(const QString& ConfigString)
{
    return ConfigFlag(ConfigString, QStringLiteral("IgnoreAdler32Error"), false);
}

bool GetConfigStorageInSeparateFiles(const QString& ConfigString)
{
    return ConfigFlag(ConfigString, QStringLiteral("StorageInSeparateFiles"), false);
}

QString GetConfigLogFolderName(const QString& ConfigString)
{
    // The default folder is created even when the key names another one.
    const QString def = GetLogsFolder(true);
    return ConfigFolder(ConfigString, QStringLiteral("LogFolderName"), def);
}

QString GetConfigStorageFolderName(const QString& ConfigString)
{
    const QString def = GetCommonDataFolder();
    return ConfigFolder(ConfigString, QStringLiteral("StorageFolderName"), def);
}

QString GetConfigReportsFolderName(const QString& ConfigString)
{
    const QString def = GetReportsFolder(true);
    return ConfigFolder(ConfigString, QStringLiteral("ReportsFolderName"), def);
}

TConfigConnectionType GetConfigConnectionType(const QString& ConfigString)
{
    // The default here differs from GetConfigPortName's "COM1". An absent or empty PortName gives
    // cctTCPIP, while the port name reads as "COM1".
    return GetConfigValue(ConfigString, QStringLiteral("PortName"), QStringLiteral("TCP/IP")) ==
                   QLatin1String("TCP/IP")
               ? TConfigConnectionType::cctTCPIP
               : TConfigConnectionType::cctSerialPort;
}

QString BuildSerialConfigString(const QString& PortName, int32_t DataBits, int32_t Speed, const QString& Parity,
                                int32_t StopBits, const QString& FlowControl, int32_t ReadTimeout,
                                int32_t WriteTimeout, int32_t DetectionTimeout, int32_t CreateLog,
                                const QString& LogFolderName, int32_t DecreaseLogSize, int32_t ShowLogOnException,
                                const QString& StorageFolderName, int32_t CheckUpdates,
                                const QString& InputCodePage, const QString& OutputCodePage)
{
    // Numbers are written unchecked with %d, but the readers take only "1" as on, so passing 2 for
    // CreateLog reads back as off. A text value with a separator throws, and then no string is
    // returned.
    return ConfigItem("PortName", PortName) + Format(QStringLiteral("DataBits=%d;"), DataBits) +
           Format(QStringLiteral("Speed=%d;"), Speed) + ConfigItem("Parity", Parity) +
           Format(QStringLiteral("StopBits=%d;"), StopBits) +
           ConfigItem("FlowControl", FlowControl) +
           Format(QStringLiteral("ReadTimeout=%d;"), ReadTimeout) +
           Format(QStringLiteral("WriteTimeout=%d;"), WriteTimeout) +
           Format(QStringLiteral("DetectionTimeout=%d;"), DetectionTimeout) +
           Format(QStringLiteral("CreateLog=%d;"), CreateLog) +
           ConfigItem("LogFolderName", LogFolderName) +
           Format(QStringLiteral("DecreaseLogSize=%d;"), DecreaseLogSize) +
           Format(QStringLiteral("ShowLogOnException=%d;"), ShowLogOnException) +
           ConfigItem("StorageFolderName", StorageFolderName) +
           Format(QStringLiteral("CheckUpdates=%d;"), CheckUpdates) +
           ConfigItem("InputCodePage", InputCodePage) +
           ConfigItem("OutputCodePage", OutputCodePage);
}

QString BuildTCPIPConfigString(const QString& PortName, const QString& Host, int32_t Port,
                               int32_t ConnectionTimeout, int32_t TCPIPTimeout, int32_t TCPIPDetectionTimeout,
                               int32_t CreateLog, const QString& LogFolderName, int32_t DecreaseLogSize,
                               int32_t ShowLogOnException, const QString& StorageFolderName, int32_t CheckUpdates,
                               const QString& InputCodePage, const QString& OutputCodePage)
{
    // GetConfigConnectionType reads the result as cctTCPIP only when PortName is exactly "TCP/IP".
    // No DataBits, Speed, Parity, StopBits or FlowControl item is written, so their readers give
    // their defaults.
    return ConfigItem("PortName", PortName) + ConfigItem("Host", Host) +
           Format(QStringLiteral("Port=%d;"), Port) +
           Format(QStringLiteral("ConnectionTimeout=%d;"), ConnectionTimeout) +
           Format(QStringLiteral("TCPIPTimeout=%d;"), TCPIPTimeout) +
           Format(QStringLiteral("TCPIPDetectionTimeout=%d;"), TCPIPDetectionTimeout) +
           Format(QStringLiteral("CreateLog=%d;"), CreateLog) +
           ConfigItem("LogFolderName", LogFolderName) +
           Format(QStringLiteral("DecreaseLogSize=%d;"), DecreaseLogSize) +
           Format(QStringLiteral("ShowLogOnException=%d;"), ShowLogOnException) +
           ConfigItem("StorageFolderName", StorageFolderName) +
           Format(QStringLiteral("CheckUpdates=%d;"), CheckUpdates) +
           ConfigItem("InputCodePage", InputCodePage) +
           ConfigItem("OutputCodePage", OutputCodePage);
}
