#pragma once
// The readers the opening commands use for data that is neither a stored
// folder nor a chip dump: the protected memory of a card folder and a software
// cash register's backup or dump file. The device link's readers are in force
// unless a test installs its own.

#include <QString>
#include <cstdint>
#include <memory>

class TDeviceInfo;

class IStoredDataReaders {
public:
    virtual ~IStoredDataReaders() = default;

    // Reads the documents of a card folder into the device's protected-memory
    // storage with the default read parameters (the from-daily-report number
    // not below the device's first one in protected memory). The device
    // information was read from the card. Returns the number of documents
    // read; a failed read raises. skippedReport tells what was skipped as
    // damaged, and in which files (empty when nothing was).
    virtual int64_t ReadProtectedMemoryCard(const QString& cardFolder, TDeviceInfo& deviceInfo, bool skipCorrupted,
                                            QString& skippedReport) = 0;
    // Reads a backup or dump file into the device's protected-memory storage;
    // a checksum error raises only with raiseOnError. The device information
    // becomes the one taken from the file. Returns the number of documents
    // read; a failed read raises. leftOutReport tells how many documents
    // stored before the new store no longer holds (empty when none).
    virtual int64_t ReadVirtualECRFile(const QString& fileName, bool raiseOnError, TDeviceInfo& deviceInfo,
                                       QString& leftOutReport) = 0;
};

// The device link's readers.
class TDeviceLinkStoredDataReaders : public IStoredDataReaders {
public:
    int64_t ReadProtectedMemoryCard(const QString& cardFolder, TDeviceInfo& deviceInfo, bool skipCorrupted,
                                    QString& skippedReport) override;
    int64_t ReadVirtualECRFile(const QString& fileName, bool raiseOnError, TDeviceInfo& deviceInfo,
                               QString& leftOutReport) override;
};

// The readers in force; never null. Installing null puts back the device
// link's. Returns the previous ones.
std::shared_ptr<IStoredDataReaders> SetStoredDataReaders(std::shared_ptr<IStoredDataReaders> readers);
std::shared_ptr<IStoredDataReaders> StoredDataReaders();
