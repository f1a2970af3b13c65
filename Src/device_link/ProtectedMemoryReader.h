#pragma once
// Reads a device's protected memory over the printer protocol into the
// device's document store, or into an SDF backup file when one is named:
//
//   stream mode: one daily report at a time ("@PMF"), in portions, each report
//     parsed on the calling thread by a stream-mode parser;
//   document mode: one document at a time by JPK id ("@PMI") or, for the JSON
//     part of a date-time read, by date ("@PMBD"); its JSON, printout and
//     metadata parts each in portions of zlib streams; the whole document
//     stored by a pool task (at most MaxPendingTasks pending);
//   then the certificates ("@PMK"), one record per request, as files.
//
// A read that deletes the earlier data fills a fresh folder beside the
// protected-memory folder and puts it in that folder's place only when it is
// complete, so a device error, a cancel or a lost line leaves what was stored
// before exactly as it was; one that would put an empty store where
// documents were fails in the same way (EDeviceReadIncomplete). "Device.Info"
// is written only with a read that ends well, and the first read of a device
// makes its folder only then (or, adding, once it has kept a document). A
// read that keeps the earlier data adds every
// complete document to the store as it comes, so what such a read leaves
// after a failure holds every document completed before it, never a part of
// one. Every wait on the device is bounded: a portion or a certificate is
// asked for again at most MaxPartAttempts times in all (then the read fails),
// a daily report the device does not hold is asked for a few times only, and
// document mode stops at the device's last JPK id.
//
// A read that ends before the data the device reported raises
// EDeviceReadIncomplete after the closing steps: a document-mode read that
// the device ends ("no document") before its last JPK id, or a stream-mode
// report the device broke off. The device is asked why at every error status
// that ends a daily report, at its first answer as at a later one, and at
// such an end of a document before its last JPK id: when it names its error,
// that error is raised instead, at once, after where the read stopped. What
// such a read leaves is what a failed read leaves. Every failed or stopped
// read's message ends with what became of the store, counted on the disk
// (StoreSentence), and, for a read that keeps its part, with what it passed
// over or dropped (LeftOutMessage).
//
// The certificates end at the device's first answer without one; when the
// device names an error for it, the read fails saying which certificate it
// did not give: a read that replaces the earlier data then keeps them, their
// certificates included, and a read that adds keeps every certificate it had.
//
// In document mode a portion that fails its frame, checksum or Adler-32 check
// restarts its part from the first portion (the device cannot repeat a single
// portion there); in stream mode the device repeats it ("3" prefix).
//
// The card-folder reader and the software cash register file reader derive
// from this class and use its buffers and its storing operations.

#include "common/Exception.h"
#include "common/Types.h"
#include "common/UnitText.h"
#include "device_link/FiscalPrinterDataReader.h"
#include "device_link/PMReadStore.h"
#include "protected_memory/PMParser.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>
#include <atomic>
#include <cstdint>
#include <future>
#include <memory>
#include <optional>
#include <vector>

class TPM;
class TProtectedMemoryReaderParameters;

ORM_DECLARE_EXCEPTION(EProtectedMemoryReaderExecuteFailed, Exception);
ORM_DECLARE_EXCEPTION(EInvalidJPKId, Exception);

// Texts of unit "FiscalPrinter.ProtectedMemory.Reader".
extern TUnitText rstrProtectedMemoryReaderExecuteFailed; // "Wykonanie ProtectedMemoryReader.Execute nie powiodło się"
extern TUnitText rstrNoDocumentsFound;                   // the warning of an empty read
extern TUnitText rstrInvalidJPKId;                       // %s received, %d asked for
extern TUnitText rstrDocumentRetransmissionsExceeded;    // %s part, %d JPK id, %d retransmissions

enum class TRequestType { rtUnknown, rtGetJSONData, rtGetPrintout, rtGetMetaData, rtGetCertificates };
enum class TResponseSize { rs064kB, rs256kB };

// What the parse of one daily report left out as damaged.
struct TReportSkip {
    QString Path;          // the card's file it was read from; empty for the device's answers
    int32_t Documents = 0; // documents not stored
    int64_t Bytes = 0;     // bytes at the end left unread
    int32_t Report = 0;    // the daily report's number
};

class TProtectedMemoryReader : public TFiscalPrinterDataReader {
public:
    static constexpr int MaxPendingTasks = 6;
    // Attempts of one portion: 9 asking for 256 kB, then 9 asking for 64 kB.
    static constexpr int AttemptsPerSize = 9;
    // Attempts of one part of a document in document mode, restarts included.
    static constexpr int MaxPartAttempts = 2 * AttemptsPerSize;
    // Answers without data for a daily report below the device's count after
    // which the next report is asked for.
    static constexpr int MaxEmptyDailyReportAnswers = 3;
    static constexpr int CertificateRecordSize = 2072;
    // Late answers let go after a time-out, at most.
    static constexpr int MaxLateAnswers = 10;

    TProtectedMemoryReader(TCommunication* ACommunication, TDeviceInfo* ADeviceInfo,
                           TProtectedMemoryReaderParameters* AParameters, const QString& ABackupFileName,
                           bool ASkipCorrupted);
    ~TProtectedMemoryReader() override;

    bool Execute() override;
    // Stream mode: the daily reports the device gave no data for, below its
    // count, that the read passed over, in order; and the message that tells
    // them (empty when there were none), written to the log as well.
    const QList<int32_t>& PassedOverReports() const { return FPassedOverReports; }
    // After a read that ended well: the daily report the next incremental
    // read starts at (the device's closed reports + 1, or the first daily
    // report this read could not store whole).
    int32_t NextDailyReport() const { return FStore.NextDailyReport(); }
    QString PassedOverMessage() const;
    // Stream mode: the daily reports in which the parser dropped documents as
    // damaged (the read goes on without them), in order; and the message that
    // tells how many documents and in which reports (empty when none were),
    // written to the log as a warning as well.
    QList<int32_t> DroppedInReports() const;
    QString DroppedMessage() const;
    // What the read left out, told to the user once the read is over:
    // PassedOverMessage, DroppedMessage and, after a read that replaced the
    // earlier documents, how many of them the new store does not hold, one
    // to a line, and that no new document was stored after a read that ended
    // well without replacing stored documents; empty when none. A failed
    // read that keeps what it read ends its message with it as well.
    QString LeftOutMessage() const;
    // Names a request of the reader in words ("żądania certyfikatu nr 3").
    QString RequestInWords(const QByteArray& Payload) const override;
    TPackets BuildRequest() override;
    void ProcessResponse(const QByteArray& Response) override;

    bool CreateLog() const { return LogDataRead; }
    void SetCreateLog(bool Value) { LogDataRead = Value; }
    int32_t JPKCount() const { return FJPKCount.load(); }

    // State of the read (public for the derived readers and tests).
    QString BackupFileName;
    bool SkipCorrupted = false;
    bool LogDataRead = false;
    QByteArray JPKBuffer, JPKBase64;
    QByteArray PRNBuffer, PRNBase64;
    QByteArray MTDBuffer, MTDBase64;
    TProtectedMemoryReaderParameters* Parameters = nullptr;
    QString StorageFolder;
    QString CertificatesFolder;
    TRequestType RequestType = TRequestType::rtUnknown;
    TResponseSize ResponseSize = TResponseSize::rs256kB;
    int32_t CertificateIndex = -1;
    int32_t LastDailyReportNumber = -1;
    int64_t LastJPKId = -1;
    int32_t LastDocumentType = -1;
    TDateTime LastDateAndTime = 0;
    bool CopyPrintoutFound = false;
    QByteArray DailyReportBuffer;
    QByteArray DataBuffer;
    QByteArray DataBase64;
    bool StartOfFile = true;
    bool ForceRetransmission = false;
    bool EndOfFile = false;
    bool NoMoreData = false;
    // The channel's time-out while certificates are read (ms).
    int32_t CertificateTimeout = 1000;

protected:
    void StartProgress();
    void UpdateProgress();
    void StoreJPK(const QByteArray& Data, const QByteArray& Base64);
    void StorePrintout(const QByteArray& Data, const QByteArray& Base64);
    void StoreMetadata(const QByteArray& Data, const QByteArray& Base64);
    // Stores the collected document: on a pool task (InTask) or here.
    void SaveBuffers(int64_t JPKId, int32_t DocumentType, bool InTask);
    // Parses DailyReportBuffer, daily report LastDailyReportNumber read from
    // Path (a card's file; empty for the device's answers); what it left out
    // as damaged is added to FReportSkips.
    void ParseDataInStreamMode(const QString& Path = QString());
    bool GetSkipDuplicates() const;
    // Whether a complete read puts its data in the place of the earlier ones.
    bool ReplacesEarlierData() const;
    // What a read that ends early leaves, the closing sentence of its message:
    // the earlier documents as they were, or what was read kept beside them.
    TStoreFate StoreFate() const;
    // The closing sentence of a failed read's message, true to the disk: the
    // earlier documents as they were (a read that replaces them; an SDF read
    // keeps what it read in its file), or how many documents the store holds
    // that it did not hold before the read (a read that adds).
    QString StoreSentence() const;
    // Waits for every pending task; the first task failure is raised after
    // all of them ended.
    void WaitForAllTasks();
    bool HasTasks() const { return FTasksStarted; }
    void AddJPKCount(int32_t Count) { FJPKCount += Count; }
    void ResetJPKCount() { FJPKCount = 0; }

    // The reader's own store over Folder (separate files or index and data
    // by the catalogue's choice), its index loaded when LoadIndex; and its
    // release, which a TStoreRelease does whatever happens.
    void CreateStore(const QString& Folder, bool LoadIndex);
    void ReleaseStore();
    struct TStoreRelease {
        TProtectedMemoryReader& Reader;
        ~TStoreRelease() { Reader.ReleaseStore(); }
    };

    // Where the data come from (a file), for the folder rule's refusal; empty
    // for a device.
    QString DataSource;

    // A failure to write the store or "Device.Info" (a full disk: its
    // message names the file and the system's reason) or to put the fresh
    // store in place gets Fate's sentence, what became of the store; other
    // failures are left as they are. A file of the fresh store folder is
    // named by its path in the store folder (InStoreFolder), in any failure.
    void TellStoreFate(Exception& Failure, TStoreFate Fate) const;
    // Message with the fresh store folder's path put as the store folder's:
    // the user knows the store's files by that name.
    QString InStoreFolder(const QString& Message) const;
    // What a read that fails keeps of the store it would have replaced: the
    // earlier documents, or nothing at all when none were stored.
    TStoreFate EarlierStoreFate() const
    {
        return FStore.StoredBefore() ? TStoreFate::EarlierDocumentsKept : TStoreFate::NothingStored;
    }
    // Puts the fresh folder of a read that replaces the earlier documents
    // (or names the device by its first document) in the store's place with
    // "Device.Info", and logs how many earlier documents it does not hold.
    void CommitReplacement();
    // "Nie zapisano żadnego nowego dokumentu." when so noted; else empty.
    QString NothingNewMessage() const;
    // A daily report parsed (or passed over): tells the store side whether
    // its documents are all stored.
    void NoteReportParsed(int32_t Report, bool Whole);

    // Where the read's documents go, the note of a read that adds in place
    // and the counters it saves.
    TPMReadStore FStore;

    // The daily reports of the read whose parse left something out, in the
    // order they were parsed.
    QList<TReportSkip> FReportSkips;
    TPM* PM = nullptr;            // the store in use
    std::unique_ptr<TPM> FOwnedPM; // the store the reader made

private:
    bool IsDocumentMode() const;
    bool IsDateTimeJSONRequest() const;
    void ProcessStreamResponse(const QByteArray& Body);
    void ProcessDocumentResponse(const QByteArray& Body, bool ByDate);
    void ProcessCertificateResponse(const QByteArray& Body);
    void SaveCertificate(const QByteArray& Data);
    void WaitForFreeTaskSlot(int Limit);
    // The Base64URL text of a whole received part for a backup line.
    QByteArray PartBase64() const;
    void ReadDocuments();
    void ReadCertificates();
    void Drain();
    // Raises Failure again, its message (when it is an Exception) ending with
    // StoreSentence and, for a read that keeps its part, LeftOutMessage.
    [[noreturn]] void RethrowTellingTheStore(const std::exception_ptr& Failure) const;
    // After an answer did not come in time: lets go of what still comes.
    void AwaitLateAnswer();
    // Every attempt of a portion, a part or a certificate failed: when no
    // answer came to any of them (OnlyTimeOuts), the device is silent and the
    // request it left unanswered is named; otherwise the answers were
    // damaged (Retransmissions).
    [[noreturn]] void RaiseAttemptsFailed(bool OnlyTimeOuts, const QString& Retransmissions) const;

    std::vector<std::future<int32_t>> FTasks;
    bool FTasksStarted = false;
    std::atomic<int32_t> FJPKCount{0};
    int32_t FPortionsOfPart = 0;   // portions received of the current part
    int32_t FEmptyReportAnswers = 0;
    int32_t FLastAnswerStatus = -1;
    // Where a document-mode read ended before the device's last document.
    QString FDocumentsEndedEarly;
    QList<int32_t> FPassedOverReports;
    // Stream mode: the last accepted answer, whether it answered a repeated
    // request, and whether the answer to the request sent is still to come.
    QByteArray FLastStreamAnswer;
    bool FRepeatedLately = false;
    bool FAnswerInFlight = false;
};
