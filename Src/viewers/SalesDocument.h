#pragma once
// One stored sale document (receipt, cancelled receipt, invoice, cancelled
// invoice) as report data: its summary and its sale lines, read from its JPK
// and, where the sale report's options ask for it, from its metadata (transaction
// identifier of an e-document) and its printout records (buyer tax number,
// system number).

#include "protected_memory/PMInfo.h"
#include "viewers/SalesDocumentLine.h"
#include "viewers/SalesDocumentSummary.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>

class ISaleReportSource;
class TJSONValue;
class TProtectedMemorySaleReportParameters;

enum class TSalesDocumentContent : int { Lines = 0, AggregatedLines = 1, Summary = 2 };

// A set of report contents.
class TSalesDocumentContents {
public:
    constexpr TSalesDocumentContents() = default;
    constexpr TSalesDocumentContents(std::initializer_list<TSalesDocumentContent> items)
    {
        for (TSalesDocumentContent c : items)
            FBits |= Bit(c);
    }
    constexpr bool Contains(TSalesDocumentContent c) const { return (FBits & Bit(c)) != 0; }
    constexpr bool operator==(const TSalesDocumentContents&) const = default;

private:
    static constexpr unsigned Bit(TSalesDocumentContent c) { return 1u << static_cast<int>(c); }
    unsigned FBits = 0;
};

class TSalesDocument {
public:
    // The parameters are referred to, not owned.
    TSalesDocument(TPMDocumentType ADocumentType, const TProtectedMemorySaleReportParameters& AParameters);
    TSalesDocument(const TSalesDocument&) = delete;
    TSalesDocument& operator=(const TSalesDocument&) = delete;

    TPMDocumentType DocumentType() const { return FDocumentType; }
    const TProtectedMemorySaleReportParameters& Parameters() const { return FParameters; }
    TSalesDocumentLines& Lines() { return FLines; }
    const TSalesDocumentLines& Lines() const { return FLines; }
    TSalesDocumentSummary& Summary() { return FSummary; }
    const TSalesDocumentSummary& Summary() const { return FSummary; }

    void Reset();
    // The summary (for the goods reports only what their rows show), and the
    // lines when Lines or AggregatedLines is asked for.
    void Get(const TJSONValue& JSONObject, bool UseJWSFormat, TSalesDocumentContents Contents);

    // The document at that position of the viewer's filtered list. Raises
    // ECanNotParseJSONObject, EInvalidQuantity, EInvalidUTCTimeStr,
    // ESalesDocumentValueError and the store's read errors.
    void Parse(const ISaleReportSource& PM, int64_t DocumentIndex, TSalesDocumentContents Contents);
    // The same for a document stored as separate files (full path of the
    // document file; the companions beside it).
    void ParseFromFile(const QString& FileName, TSalesDocumentContents Contents);

    // ---- Printout and metadata scans (each leaves the field as it is when
    // its markers are not there).
    // The buyer tax number: after "NIP nabywcy:" the next record with the
    // header 00 00 40 C0 2A 08; its text from the first blank to the first
    // NUL, within its 42 used characters, blanks removed.
    static bool ReadCustomerTaxPayerIdFromPrintout(const QByteArray& Printout, QString& CustomerTaxPayerId);
    // The system number: the record of kind 08h whose text starts with
    // "Nr Sys.:"; from the first blank after the marker to the first NUL,
    // within the record's used length, blanks trimmed.
    static bool ReadSystemNumberFromPrintout(const QByteArray& Printout, QString& SystemNumber);
    // "id_transaction" of the first element of "items" of "ereceipt" in the
    // metadata's first line that has it as a text.
    static bool ReadTransactionId(const QStringList& Lines, QString& TransactionId);

private:
    void ReadFromPrintout(const QByteArray& Printout);
    // The metadata and the printout give only fields of the sale report.
    bool TransactionIdNeeded(TSalesDocumentContents Contents) const;
    bool PrintoutNeeded(TSalesDocumentContents Contents) const;

    TPMDocumentType FDocumentType;
    const TProtectedMemorySaleReportParameters& FParameters;
    TSalesDocumentLines FLines;
    TSalesDocumentSummary FSummary;
};

// A text file as text: a byte-order mark (UTF-8, UTF-16) decides its
// encoding, else it is Windows-1250.
QString LoadTextFileWithBOM(const QString& FileName);
