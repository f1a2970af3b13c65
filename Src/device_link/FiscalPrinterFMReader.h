#pragma once
// Reads the fiscal memory of a device of the printer protocol into the
// record store of the device folder, in stream mode (the compressed chip
// contents in portions, a header phase and a record phase, assembled into
// the image and written into "FM.bin" as they come, then the image walked
// into records) or in record mode
// (records by a range of numbers or dates, optionally once per record ID).
// The same record exchange reads the cash-register application configuration.
//
// The read fills a fresh folder beside the store folder and puts it in the
// store folder's place only when it is complete, so a device error, a cancel
// or a lost line leaves what was stored before exactly as it was. Records
// keep the number the device sent with them. Every wait on the device is
// bounded: a bad frame, a bad checksum, an answer not in time or a portion
// that does not inflate is asked for again at most MaxRetries times in a row.

#include "common/Types.h"
#include "device_link/FiscalPrinterDataReader.h"
#include "device_model/FMRecordCatalogue.h"

#include <exception>
#include <functional>

#include <QString>
#include <QVector>
#include <memory>

class TDeviceApplicationConfig;
class QFile;
class TFiscalMemory;
class TFiscalMemoryReaderParameters;
class TFM;

enum class TPacketType { Unknown, Range, Data, Headers, NextHeaders, Records, NextRecords, EndOfData, Error };

class TFiscalPrinterFMReader : public TFiscalPrinterDataReader {
public:
    static constexpr int MaxRetries = 20;
    static constexpr int32_t SkippedRecordID = 32767;

    // Stream mode.
    TFiscalPrinterFMReader(TCommunication* ACommunication, TDeviceInfo* ADeviceInfo);
    // Record mode by dates (both bounds used).
    TFiscalPrinterFMReader(TCommunication* ACommunication, TDeviceInfo* ADeviceInfo, TDateTime AFromDate,
                           TDateTime AToDate);
    // Record mode by numbers (both bounds used).
    TFiscalPrinterFMReader(TCommunication* ACommunication, TDeviceInfo* ADeviceInfo, int32_t AFromNumber,
                           int32_t AToNumber);
    // Record mode from the read parameters.
    TFiscalPrinterFMReader(TCommunication* ACommunication, TDeviceInfo* ADeviceInfo,
                           const TFiscalMemoryReaderParameters& AParameters);
    ~TFiscalPrinterFMReader() override;

    bool Execute() override;
    bool ReadDeviceApplicationConfig(TDeviceApplicationConfig* Config);
    TPackets BuildRequest() override;
    void ProcessResponse(const QByteArray& Response) override;
    // The stream, range and next-record requests in words.
    QString RequestInWords(const QByteArray& Payload) const override;

    bool CreateLog() const { return LogDataRead; }
    void SetCreateLog(bool Value) { LogDataRead = Value; }

    // State of the read (public for the front end and tests).
    bool LogDataRead = false;
    TPacketType PacketType = TPacketType::Unknown;
    TPacketType ResponseType = TPacketType::Unknown;
    int32_t RecordNumber = 0; // the device's number of the latest record answer
    bool StreamMode = true;
    int64_t SizeInStreamMode = 0;
    int64_t ReadInStreamMode = 0;
    bool UseFromDate = false;
    TDateTime FromDate = 0;
    bool UseToDate = false;
    TDateTime ToDate = 0;
    bool UseFromNumber = false;
    int32_t FromNumber = 1;
    bool UseToNumber = false;
    int32_t ToNumber = 2147483647;
    QVector<int32_t> RecordIdentifiers;
    int RecordIdentifierIndex = 0;
    bool ClearPreviousData = true;
    QString StorageFolder;
    QString CertificatesFolder;
    QString CertificatesSubFolder;

private:
    // One parsed record answer.
    struct TRecordAnswer {
        bool Hidden = false;
        int32_t ID = 0;
        int32_t Number = 0;
        TBytes Data;
    };
    static TRecordAnswer ParseRecordAnswer(const QByteArray& Response);
    // Number and answer type of a record answer; the record's kind (Unknown
    // for the end answer, a skipped record and IDs of no kind).
    TFMRecordType TakeRecordAnswer(const TRecordAnswer& Answer);
    // BeforeDecoding sees the status before the portion is inflated.
    void ProcessStreamResponse(const QByteArray& Response, const std::function<void(int32_t)>& BeforeDecoding = {});
    void ProcessRecordResponse(const QByteArray& Response);
    // A stream phase; one that ends with anything but EndOfData raises the
    // device's error, or EDeviceReadIncomplete when it names none.
    void ReadStreamPhase(TPacketType First, TPacketType Next);
    [[noreturn]] void RaiseStreamBrokenOff();
    // The read of Execute.
    bool ReadIntoStore();
    // What became of the store, true to the disk once the read has ended.
    QString StoreSentence() const;
    bool ReadStream();
    // Writes the bytes a portion brought into the image file at their offset
    // (the part within the file's size).
    void WriteImageFilePart(int64_t Offset, const QByteArray& Data);
    // EFiscalMemoryBinaryFileWriteError naming File and the system's reason.
    [[noreturn]] static void RaiseImageFileError(const QFile& File);
    // The record ranges (one per ID); OnAnswer takes each accepted answer.
    bool ReadRecords(const std::function<void(const QByteArray&)>& OnAnswer,
                     const std::function<void()>& OnProgress);
    // Sends the request (unless empty: sent already) and reads its answer,
    // which OnAnswer checks; a bad frame, checksum or late answer, or a
    // portion that does not inflate, returns false (to be asked again).
    bool TryExchange(const QByteArray& Request, const std::function<void(const QByteArray&)>& OnAnswer);
    // After a range request: the device's error, if it did not carry it out;
    // a read into the store names the range and what became of the store.
    void CheckRangeRequest();
    // Runs Action, a status query after the latest request: a time-out is
    // raised naming that request in words.
    void NamingTimeout(const std::function<void()>& Action);
    void Drain();

    TFM* FM = nullptr;
    TFiscalMemory* FiscalMemory = nullptr;
    QFile* FImageFile = nullptr; // "FM.bin" while the stream is read
    int64_t FImageFileSize = 0;
    // A range asked again after a fault by numbers starts here (0: FromNumber).
    int32_t FResumeNumber = 0;
    std::exception_ptr FLastFault;
    // Where a record read stopped at a record of no known kind (empty: it did not).
    QString FStoppedAt;
    // Whether a data answer of the stream gave its total (SizeInStreamMode).
    bool FStreamTotalKnown = false;
    // Whether the read got as far as the store (its failures then say what
    // became of it), and whether the store folder was replaced.
    bool FStoreOpened = false;
    bool FStoreReplaced = false;
    // Whether the device had a store folder before the read.
    bool FStoredBefore = false;
    // The fresh store folder of the read and the store folder it replaces.
    QString FFreshFolder;
    QString FStoreFolder;
};
