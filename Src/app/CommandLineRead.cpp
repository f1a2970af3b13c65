/*
 * Scans the arguments into a TCommandLineScan: a log copy of them plus the unattended, incremental
 * and configuration-string settings. It then runs the unattended read from the stored daily-report
 * number and saves the next number only on success. A failure is written both to the log and to
 * standard error. The opener of software cash-register files is kept behind a mutex, installed by
 * one caller and used by others.
 */
#include "app/CommandLineRead.h"

#include "app/DeviceReadCommands.h"
#include "app/ErrorRouting.h"
#include "common/Common.h"
#include "common/Format.h"
#include "common/Logger.h"
#include "common/SettingsStore.h"
#include "common/UnitText.h"

#include <QFileInfo>
#include <cstdio>
#include <mutex>

TUnitText rstrUnattendedReadFinished{"Main",
                                     "Zakończono automatyczny odczyt pamięci chronionej. Liczba odczytanych "
                                     "raportów dobowych: %d, następny odczyt zacznie się od raportu dobowego nr %d"};
TUnitText rstrUnattendedReadFailed{"Main", "Nie powiódł się automatyczny odczyt pamięci chronionej: %s"};

namespace {

const QString ScheduleFromDailyReportNumber = QStringLiteral("ScheduleFromDailyReportNumber");

void ReportFailure(const QString& Message)
{
    WriteLog(Message, TLoggerFlag::lfDateAndTime);
    const QByteArray text = Message.toLocal8Bit();
    // Written in the local 8-bit encoding so the console shows the message, and flushed because
    // the process exits right after with the failure code.
    std::fprintf(stderr, "%s\n", text.constData());
    std::fflush(stderr);
}

std::mutex gCommandLineReadLock;
AppServices::TVirtualECRDataFileOpener& VirtualECRFileOpener()
{
    static AppServices::TVirtualECRDataFileOpener o;
    return o;
}

} // namespace

QString ValueAfterEquals(const QString& Argument)
{
    const qsizetype eq = Argument.indexOf(QLatin1Char('='));
    return eq < 0 ? Argument : Argument.mid(eq + 1);
}

TCommandLineScan ScanCommandLine(const QStringList& Arguments)
{
    static const QLatin1String configPrefix("ConfigString=");
    TCommandLineScan scan;
    for (const QString& a : Arguments) {
        QString shown = a;
        // The logged copy drops the "ConfigString=" prefix and puts each ";"-separated item on its
        // own line; e.g. "ConfigString=Port=COM1;Baud=9600" logs as "Port=COM1" and "Baud=9600".
        const qsizetype at = shown.indexOf(configPrefix);
        if (at >= 0)
            shown.remove(at, configPrefix.size());
        shown.replace(QLatin1Char(';'), QLatin1String("\r\n"));
        scan.LogText += QLatin1String("\r\n") + shown;
        if (a.startsWith(QLatin1String("UpdateReadPM"))) {
            // Each matching argument overwrites the flag, so the last one decides, and any value
            // but "1" clears it.
            scan.Unattended = ValueAfterEquals(a) == QLatin1String("1");
        } else if (a.startsWith(QLatin1String("PMReadMethod"))) {
            // Only "ALL" in any case selects a full read; "PMReadMethod" without "=" yields its
            // whole text, so it counts as incremental.
            scan.Incremental = ValueAfterEquals(a).toUpper() != QLatin1String("ALL");
        } else if (a.startsWith(QLatin1String("ConfigString"))) {
            scan.HasConfigString = true;
            // The prefix is matched without "=", so an argument lacking one stores its whole text
            // as the value.
            scan.ConfigString = ValueAfterEquals(a);
        }
    }
    return scan;
}

bool IsVirtualECRDataFileArgument(const QStringList& Arguments)
{
    if (Arguments.size() != 1)
        return false;
    const QFileInfo f(Arguments.front());
    return f.isFile() && f.suffix().toUpper() == QLatin1String("SDF");
}

int RunUnattendedRead(const TCommandLineScan& Scan, const QString& ConfigString, TDeviceReadCommands& Commands,
                      ISettingsStore& Storage)
{
    const int64_t stored = ReadStoredInt(Storage, ScheduleFromDailyReportNumber, 0);
    // A stored value outside 32 bits starts the read from 0 rather than from a truncated number.
    const int32_t from = stored > INT32_MAX || stored < INT32_MIN ? 0 : int32_t(stored);
    WriteLog(Scan.LogText, TLoggerFlag::lfDateAndTime);
    QString failure;
    try {
        int32_t count = 0;
        const int32_t next = Commands.ReadProtectedMemoryUnattended(ConfigString, Scan.Incremental, from, &count);
        // Saved only after a read that returned; every failure path leaves the stored start number
        // unchanged.
        Storage.WriteValue(ScheduleFromDailyReportNumber, next);
        WriteLog(Format(rstrUnattendedReadFinished, count, next), TLoggerFlag::lfDateAndTime);
        return 0;
    } catch (const Exception& e) {
        failure = e.Message();
    } catch (const std::exception& e) {
        failure = QString::fromLocal8Bit(e.what());
    } catch (...) {
        failure = rstrUnknownException;
    }
    ReportFailure(Format(rstrUnattendedReadFailed, failure));
    return UnattendedReadFailed;
}

namespace AppServices {

void SetVirtualECRDataFileOpener(TVirtualECRDataFileOpener opener)
{
    std::lock_guard<std::mutex> g(gCommandLineReadLock);
    VirtualECRFileOpener() = std::move(opener);
}

void OpenVirtualECRDataFile(const QString& FileName, bool ARaiseOnError)
{
    TVirtualECRDataFileOpener f;
    {
        std::lock_guard<std::mutex> g(gCommandLineReadLock);
        // Copied under the lock and called outside it, so the opener may install a new opener
        // without deadlocking on the non-recursive mutex, and a long open never blocks the setter.
        f = VirtualECRFileOpener();
    }
    if (!f)
        throw ENotImplementedYet();
    f(FileName, ARaiseOnError);
}

} // namespace AppServices
