#pragma once
// Reads the protected memory kept on a device's memory card (a folder with
// "PAR.TXT" and "DATA/DOC/<sub-folder>/<daily report>.TXT", each file one
// daily report in the stream-mode format) into the device's document store,
// without a channel. The files are read in the order of their daily-report
// numbers from FromDailyReportNumber on; the read is always in stream mode.
//
// A read that deletes the earlier data fills a fresh folder and puts it in
// place only when every file was read; a read that keeps them adds the
// documents of each file as it is parsed. "Device.Info" is written only after
// a complete read.
//
// A file whose data do not unpack or are corrupted ends the read with
// rstrCardFileDamaged naming it (EDecompressionError, ECorruptedDataReceived;
// a broken record layout keeps its class and its text as the cause), and
// leaves what any failed read leaves.

#include "device_link/ProtectedMemoryReader.h"

ORM_DECLARE_EXCEPTION(ECardFolderIsStorageFolder, Exception);
extern TUnitText rstrCardFolderIsStorageFolder; // %s folder
extern TUnitText rstrCardFileDamaged;           // "%s" file, %s cause

class TInternalStorageProtectedMemoryReader : public TProtectedMemoryReader {
public:
    // The largest daily-report file read.
    static constexpr int64_t MaxDailyReportFileSize = int64_t(1) << 30;

    TInternalStorageProtectedMemoryReader(const QString& APMCardFolder, TDeviceInfo* ADeviceInfo,
                                          TProtectedMemoryReaderParameters* AParameters, bool ASkipCorrupted);

    bool Execute() override;

    QString PMCardFolder;
};
