#pragma once
// The connection configuration string: items "Key=value;" carrying the whole
// connection and program configuration.
//
// Format: keys are case-sensitive and found by a plain substring search of
// "Key=" over the whole string (the first occurrence wins, so "Port=" is also
// found inside "Host=...|Port=..." and "DetectionTimeout=" inside
// "TCPIPDetectionTimeout="; stored strings rely on this). A value ends at the
// first ";" or "|" or at the end of the string and is trimmed of U+0000..U+0020
// at both ends; an empty value counts as absent and gives the reader's
// default. Flags are on exactly when the value is "1". Numbers are decimal
// integers; a value that is no integer raises EConvertError. Folder values get
// a trailing "/".
//
// The readers and builders keep no state; the folder readers create their
// default folder when it is missing.

#include "common/Format.h" // EConvertError

#include <QString>
#include <cstdint>

class TUnitText;

// Message texts of unit "Communication.Config.Utils".
extern TUnitText rstrConfigValueNotInteger; // "%s" value, %s key
extern TUnitText rstrConfigValueSeparator;  // "%s" value, %s key

enum class TConfigConnectionType { cctTCPIP, cctSerialPort };

// Serial settings, as the serial port layer takes them.
enum class TBaudRate {
    br110, br300, br600, br1200, br2400, br4800, br9600, br14400, br19200, br38400,
    br56000, br57600, br115200, br128000, br256000
};
enum class TDataBits { dbFive, dbSix, dbSeven, dbEight };
enum class TStopBits { sbOneStopBit, sbOne5StopBits, sbTwoStopBits };
enum class TParityBits { prNone, prOdd, prEven, prMark, prSpace };
enum class TFlowControl { fcHardware, fcSoftware, fcNone };

// The number of baud of a speed (57600 for br57600 ...).
int BaudRateValue(TBaudRate Rate);
// The number of data bits (5..8).
int DataBitsValue(TDataBits Bits);

// The value of Key, or Default when the key is absent or its value empty.
QString GetConfigValue(const QString& ConfigString, const QString& Key, const QString& Default);

QString GetConfigPortName(const QString& ConfigString);             // "COM1"
QString GetConfigHost(const QString& ConfigString);                 // "127.0.0.1"
int32_t GetConfigPort(const QString& ConfigString);                 // 5000
int32_t GetConfigConnectionTimeout(const QString& ConfigString);    // 1000 ms
int32_t GetConfigTCPIPTimeout(const QString& ConfigString);         // 1000 ms
int32_t GetConfigTCPIPDetectionTimeout(const QString& ConfigString);// 500 ms
int32_t GetConfigReadTimeout(const QString& ConfigString);          // 1000 ms
int32_t GetConfigWriteTimeout(const QString& ConfigString);         // 1000 ms
int32_t GetConfigDetectionTimeout(const QString& ConfigString);     // 500 ms

TBaudRate GetConfigSpeed(const QString& ConfigString);              // br57600
TDataBits GetConfigDataBits(const QString& ConfigString);           // dbEight
TStopBits GetConfigStopBits(const QString& ConfigString);           // sbOneStopBit
TParityBits GetConfigParity(const QString& ConfigString);           // prNone
TFlowControl GetConfigFlowControl(const QString& ConfigString);     // fcNone

bool GetConfigCreateLog(const QString& ConfigString);               // on
bool GetConfigDecreaseLogSize(const QString& ConfigString);         // on
bool GetConfigShowLogOnException(const QString& ConfigString);      // on
bool GetConfigCheckUpdates(const QString& ConfigString);            // on
bool GetConfigIgnoreAdler32Error(const QString& ConfigString);      // off
bool GetConfigStorageInSeparateFiles(const QString& ConfigString);  // off

// Folders, ending with "/". Defaults: the Logs folder (created when missing,
// whatever the key says), the shared data folder (not created), the Reports
// folder (created when missing, whatever the key says).
QString GetConfigLogFolderName(const QString& ConfigString);
QString GetConfigStorageFolderName(const QString& ConfigString);
QString GetConfigReportsFolderName(const QString& ConfigString);

// "PortName" with the default "TCP/IP": exactly "TCP/IP" is cctTCPIP.
TConfigConnectionType GetConfigConnectionType(const QString& ConfigString);

// The builders write one "Key=value;" item per argument, in argument order.
// A text value holding ";", "|" or "=" would end early or be read as another
// key, so it raises EConvertError (rstrConfigValueSeparator) instead.
QString BuildSerialConfigString(const QString& PortName, int32_t DataBits, int32_t Speed, const QString& Parity,
                                int32_t StopBits, const QString& FlowControl, int32_t ReadTimeout,
                                int32_t WriteTimeout, int32_t DetectionTimeout, int32_t CreateLog,
                                const QString& LogFolderName, int32_t DecreaseLogSize, int32_t ShowLogOnException,
                                const QString& StorageFolderName, int32_t CheckUpdates,
                                const QString& InputCodePage, const QString& OutputCodePage);

QString BuildTCPIPConfigString(const QString& PortName, const QString& Host, int32_t Port,
                               int32_t ConnectionTimeout, int32_t TCPIPTimeout, int32_t TCPIPDetectionTimeout,
                               int32_t CreateLog, const QString& LogFolderName, int32_t DecreaseLogSize,
                               int32_t ShowLogOnException, const QString& StorageFolderName, int32_t CheckUpdates,
                               const QString& InputCodePage, const QString& OutputCodePage);
