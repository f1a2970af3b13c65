#pragma once
// The two kinds of command line: one existing ".SDF" file (any letter case of
// the extension) opens after start-up; otherwise the arguments are scanned
// for the unattended protected-memory read ("UpdateReadPM", "PMReadMethod",
// "ConfigString", case-sensitive prefixes, value after the first "=").
//
// The unattended read runs with one configuration string for the channel and
// the device information (the scanned one when given, else the main
// window's), writes what it did to the program log and standard error, and
// gives the exit code: 0 only after a successful read, which also moves the
// stored "ScheduleFromDailyReportNumber" to the device's daily-report count
// + 1; 1 after any failure, which leaves it as it was.

#include <QString>
#include <QStringList>
#include <functional>

class ISettingsStore;
class TDeviceReadCommands;
class TUnitText;

// Texts of unit "Main" written to the log by the unattended read.
extern TUnitText rstrUnattendedReadFinished; // %d daily reports, %d the next read's first
extern TUnitText rstrUnattendedReadFailed;   // %s message

struct TCommandLineScan {
    QString LogText = QStringLiteral("\r\n");
    bool Unattended = false;
    bool Incremental = false;
    bool HasConfigString = false; // an argument began with "ConfigString"
    QString ConfigString;
};

// The text after the first "=", or the whole argument without one.
QString ValueAfterEquals(const QString& Argument);
TCommandLineScan ScanCommandLine(const QStringList& Arguments);
// Exactly one argument, an existing file whose extension upper-cased is "SDF".
bool IsVirtualECRDataFileArgument(const QStringList& Arguments);

inline constexpr int UnattendedReadFailed = 1;

// Runs the read the scan asks for over ConfigString; the exit code.
int RunUnattendedRead(const TCommandLineScan& Scan, const QString& ConfigString, TDeviceReadCommands& Commands,
                      ISettingsStore& Storage);

namespace AppServices {
// Opens a software cash register's backup file (the opening command's
// routine installs itself; ARaiseOnError true reports a checksum error).
using TVirtualECRDataFileOpener = std::function<void(const QString& FileName, bool ARaiseOnError)>;
void SetVirtualECRDataFileOpener(TVirtualECRDataFileOpener opener);
// Raises ENotImplementedYet when none is installed.
void OpenVirtualECRDataFile(const QString& FileName, bool ARaiseOnError);
} // namespace AppServices
