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
// A daily-report file that is no regular file (a pipe, a device, a folder,
// a link to one of them or to nothing) is refused before anything is read or
// stored, naming it and the reason (EPMFileError); so is a link leading
// nowhere in the place of "DATA", "DOC" or a sub-folder of "DOC"
// (rstrCardFolderNotOpened).
//
// A file whose data do not unpack or are corrupted ends the read with
// rstrCardFileDamaged naming it (EDecompressionError, ECorruptedDataReceived;
// a broken record layout keeps its class and its text as the cause), and
// leaves what any failed read leaves.
//
// Documents the parsers skip as damaged (a wrong Adler-32; with SkipCorrupted
// also data that do not unpack, and the rest of a file after a damaged
// terminator, whose documents are counted too) do not end the read: each file with skipped data is listed in
// Skipped(), and a read that skipped any ends with SkippedMessage() written
// to the program log.

#include "device_link/ProtectedMemoryReader.h"

ORM_DECLARE_EXCEPTION(ECardFolderIsStorageFolder, Exception);
extern TUnitText rstrCardFolderIsStorageFolder; // %s folder
extern TUnitText rstrCardFileDamaged;           // "%s" file, %s cause
extern TUnitText rstrCardDataSkipped;           // %d documents
extern TUnitText rstrCardFileDocumentsSkipped;  // "%s" file, %d documents
extern TUnitText rstrCardFileRestSkipped;       // "%s" file, %d documents, %d bytes
extern TUnitText rstrCardMoreFilesSkipped;      // %d files

// What the read of one daily-report file left out as damaged.
using TCardFileSkip = TReportSkip;

class TInternalStorageProtectedMemoryReader : public TProtectedMemoryReader {
public:
    // The largest daily-report file read.
    static constexpr int64_t MaxDailyReportFileSize = int64_t(1) << 30;

    TInternalStorageProtectedMemoryReader(const QString& APMCardFolder, TDeviceInfo* ADeviceInfo,
                                          TProtectedMemoryReaderParameters* AParameters, bool ASkipCorrupted);

    // A failure to write the store or "Device.Info" (a full disk) ends with
    // what became of the store: the earlier documents kept when the read
    // replaces them, else the documents read until then saved.
    bool Execute() override;

    // The files of the last Execute with data skipped as damaged, in the
    // order they were read.
    const QList<TCardFileSkip>& Skipped() const { return FReportSkips; }
    // How many documents were skipped and in which files, for the user and the
    // log, and that no new document was stored when a read that adds (or the
    // device's first) stored none; empty when there is nothing to tell. At
    // most MaxFilesInMessage files are named, the rest counted.
    QString SkippedMessage() const;
    static constexpr int MaxFilesInMessage = 10;

    QString PMCardFolder;

private:
    bool ReadCard();
    // The read adds to the stored documents in their own folder.
    bool FAddsInPlace = false;
};
