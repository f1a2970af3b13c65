#pragma once
// The protected memory of a test device of the printer protocol, written from
// the device's side: documents (JPK part as plain JSON or as a JWS, printout
// records, metadata) grouped into daily reports, and certificates, served
//   stream mode:   p "@PMF" n "/" (serial p ";11@PMF" n "/"), p "0" first
//                  portion of report n, "1"/"2" next, "3" the last one again;
//                  answers "@PMR" status "/" total "/" date "/" data CR with
//                  the raw stream-mode records of the report (which hold CR LF
//                  terminators); a report not held: status 1 without data;
//                  a report of DailyReportErrors: status 9 without data at
//                  its given portion and the device's error for "#n";
//   document mode: s "@PMI" j "/" i "/" k "/" m "/" (k 0 JSON, 1 printout,
//                  2 metadata; s "0" first portion, "1" next); answers "@PMD"
//                  status "/" type "/" total "/" offset "/" id CR idz CR data CR,
//                  each portion its own zlib stream in Base64URL; with the
//                  mask m of every kind the document j itself, else the first
//                  at or after j of a wanted kind; none: status 9;
//                  s "@PMBD" date CR i "/0/" m "/" the JSON of the first
//                  document at or after the date ("@PMBDD", with the
//                  document's time); a document of DocumentErrors: status 9
//                  and the device's error for "#n";
//   certificates:  "0@PMK" c "/" answers "@PMC1/" length "/" date "/" record
//                  CR, 2072-byte records; beyond the last: status 9; a
//                  certificate of CertificateErrors: status 9 and the
//                  device's error for "#n".

#include "support/TestDevice.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <cstdint>
#include <map>
#include <mutex>

class TTestDeviceProtectedMemory {
public:
    struct TDocument {
        int64_t JPKId = 0;
        int32_t Type = 0;      // type bit of the kind
        QByteArray JPK;        // the JPK part as served: plain JSON or a JWS
        QByteArray JSON;       // the JPK text (the payload of a JWS)
        QByteArray PRN;        // printout records (may be empty)
        QByteArray MTD;        // metadata (may be empty)
        int32_t DailyReport = 1;
        QByteArray Time;       // "YYYY-MM-DD HH:NN:SS.ZZZ"
        bool IDZ = false;
    };
    struct TCertificate {
        uint16_t Number = 0;
        QByteArray Data;
    };

    // Count documents with ids 1.., PerReport to a daily report, every kind in
    // turn; receipts as JWS (every other one deflated), the rest plain JSON;
    // printouts and metadata of varied sizes, some left out.
    static QList<TDocument> MakeDocuments(int Count, const QString& NrUnik, int PerReport = 20, int Seed = 1);
    // The record of a certificate as the device keeps it (2072 bytes).
    static QByteArray CertificateRecord(const TCertificate& Certificate);

    void SetDocuments(QList<TDocument> Documents);
    const QList<TDocument>& Documents() const { return FDocuments; }
    void AddCertificate(const TCertificate& Certificate) { FCertificates.append(Certificate); }
    int32_t DailyReportCount() const;
    // The stream-mode data of a daily report.
    QByteArray DailyReportData(int32_t Number) const;

    void Install(TTestDevice& Device);

    // Raw stream-mode bytes per "@PMR" portion.
    int StreamPortionSize = 4096;
    // Inflated bytes per "@PMD" portion.
    int DocumentPortionSize = 1024;
    // Document-mode portions (counted over the whole read) whose zlib stream
    // carries a wrong Adler-32, once each.
    QList<int> BadAdlerPortions;
    // Certificate requests (by their number c) whose first answer is lost
    // (not sent) or damaged (one character changed, the checksum kept).
    QList<int> LostCertificateAnswers;
    QList<int> DamagedCertificateAnswers;
    // Certificate requests (by their number c) the device fails: status 9,
    // the error number for "#n" given here.
    std::map<int, int32_t> CertificateErrors;
    // Documents the device fails to give (by JPK id): every part of them is
    // answered with status 9, the error number for "#n" given here (0: the
    // device names none).
    std::map<int64_t, int32_t> DocumentErrors;
    // Daily reports the device breaks off (by number): the answer for their
    // Portion-th portion (1: the first, "0" p) has status 9 and no data, the
    // error number for "#n" given as Code (0: the device names none).
    struct TStreamError {
        int Portion = 1;
        int32_t Code = 0;
    };
    std::map<int32_t, TStreamError> DailyReportErrors;
    // Documents (by JPK id) whose stream-mode data are damaged: their
    // printout record (their JPK record when they have none) carries a wrong
    // Adler-32. Taken by SetDocuments.
    QList<int64_t> DamagedInStream;

    int DocumentPortionsSent() const;

private:
    TTestDevice::TAnswer Stream(const QByteArray& Payload);
    TTestDevice::TAnswer Document(const QByteArray& Payload, bool ByDate);
    TTestDevice::TAnswer Certificate(const QByteArray& Payload);
    const TDocument* Find(int64_t From, int32_t Mask, bool WithIDZ, bool Exact) const;
    const TDocument* FindByTime(const QByteArray& From, int32_t Mask, bool WithIDZ) const;

    mutable std::mutex FLock;
    QList<TDocument> FDocuments;
    QList<TCertificate> FCertificates;
    std::map<int32_t, QByteArray> FReports;
    // Stream cursor.
    int32_t FReport = -1;
    int64_t FOffset = 0;
    int64_t FLastOffset = 0;
    int FReportPortion = 0; // of the report being sent, 1: its first
    // Document cursor.
    int64_t FPartDocument = -1;
    int FPartKind = -1;
    int FChunk = 0;
    int FPortions = 0;
    // Last: its handlers go before the state they read.
    TTestDeviceHandlerOwner FHandlers;
};
