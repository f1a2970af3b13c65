/*
 * Implements the device link's stored-data readers and keeps the process-wide readers in force.
 * Each read clears its report, runs a device-link reader over the device information, and throws
 * EProtectedMemoryReaderExecuteFailed when Execute returns false. On success it returns the
 * reader's JPK count. A mutex guards the installed pointer, which starts as the device link's
 * readers.
 */
#include "app/StoredDataReaders.h"

#include "common/Common.h"
#include "device_link/InternalStorageProtectedMemoryReader.h"
#include "device_link/ProtectedMemoryFileReader.h"
#include "device_link/ProtectedMemoryReaderParameters.h"
#include "device_model/DeviceInfo.h"

#include <mutex>

int64_t TDeviceLinkStoredDataReaders::ReadProtectedMemoryCard(const QString& cardFolder, TDeviceInfo& deviceInfo,
                                                              bool skipCorrupted, QString& skippedReport)
{
    skippedReport.clear();
    // The defaults: nothing is restored, edited or stored.
    TProtectedMemoryReaderParameters parameters(&deviceInfo);
    // Raises the starting daily report to the first one the device holds in protected memory. For
    // example, if the default were 1 and the first held were 40, reading would start at 40.
    if (parameters.FromDailyReportNumber < deviceInfo.PierwszyRaportDobowyWPamieciChronionej())
        parameters.FromDailyReportNumber = deviceInfo.PierwszyRaportDobowyWPamieciChronionej();
    TInternalStorageProtectedMemoryReader reader(cardFolder, &deviceInfo, &parameters, skipCorrupted);
    if (!reader.Execute())
        throw EProtectedMemoryReaderExecuteFailed(rstrProtectedMemoryReaderExecuteFailed.Text());
    // The report is taken only after a successful Execute; when the throw above happens, it stays
    // cleared.
    skippedReport = reader.SkippedMessage();
    return reader.JPKCount();
}

int64_t TDeviceLinkStoredDataReaders::ReadVirtualECRFile(const QString& fileName, bool raiseOnError,
                                                         TDeviceInfo& deviceInfo, QString& leftOutReport)
{
    leftOutReport.clear();
    TProtectedMemoryFileReader reader(&deviceInfo, fileName, raiseOnError);
    if (!reader.Execute())
        throw EProtectedMemoryReaderExecuteFailed(rstrProtectedMemoryReaderExecuteFailed.Text());
    // As with the card read, the report is only filled after Execute succeeds.
    leftOutReport = reader.LeftOutMessage();
    // The information taken from the file.
    if (reader.GetDeviceInfo() != &deviceInfo)
        deviceInfo.Assign(*reader.GetDeviceInfo());
    return reader.JPKCount();
}

namespace {

std::mutex gStoredDataReadersLock;
std::shared_ptr<IStoredDataReaders>& Installed()
{
    // The slot is created with the device link's readers on first use, so StoredDataReaders has
    // something to return even before any install.
    static std::shared_ptr<IStoredDataReaders> r = std::make_shared<TDeviceLinkStoredDataReaders>();
    return r;
}

} // namespace

std::shared_ptr<IStoredDataReaders> SetStoredDataReaders(std::shared_ptr<IStoredDataReaders> readers)
{
    std::lock_guard<std::mutex> g(gStoredDataReadersLock);
    // The old readers are copied before the swap so that the caller gets them back, for example to
    // reinstall them later.
    auto old = Installed();
    // A null argument puts in a fresh device-link instance rather than leaving the slot empty.
    Installed() = readers ? std::move(readers) : std::make_shared<TDeviceLinkStoredDataReaders>();
    return old;
}

std::shared_ptr<IStoredDataReaders> StoredDataReaders()
{
    std::lock_guard<std::mutex> g(gStoredDataReadersLock);
    // Returns a shared copy, so the readers stay alive for the caller even if another thread
    // replaces the installed ones meanwhile.
    return Installed();
}
