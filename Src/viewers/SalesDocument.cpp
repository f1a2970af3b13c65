/*
 * Builds a sale document from its JPK: Parse reads it by list position from a report source, and
 * ParseFromFile reads it from a file and the companion files beside it. Both reset the lines and
 * summary and pass the JSON to Get, which looks up only the arrays the asked contents need. Then,
 * for the summary only, they fill the transaction id from the metadata and the buyer tax number or
 * system number from the printout. The static scanners read those fields from raw bytes or text
 * and leave a field as it was when its marker is missing.
 */
#include "viewers/SalesDocument.h"

#include "common/CodePages.h"
#include "common/Format.h"
#include "common/Json.h"
#include "common/RegularFile.h"
#include "protected_memory/JSONSearch.h"
#include "protected_memory/PM.h"
#include "viewers/ProtectedMemorySaleReportParameters.h"
#include "viewers/SaleReportSource.h"
#include "viewers/SalesDocumentJSON.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

namespace {

// Every space is removed, not only those at the edges; other whitespace stays.
QString WithoutBlanks(const QString& s)
{
    QString r = s;
    r.remove(QLatin1Char(' '));
    return r;
}

// Only spaces are trimmed, unlike QString::trimmed, which also drops tabs and line breaks; for
// example, " 12 3 " gives "12 3".
QString TrimBlanks(const QString& s)
{
    qsizetype from = 0, to = s.size();
    while (from < to && s[from] == QLatin1Char(' '))
        ++from;
    while (to > from && s[to - 1] == QLatin1Char(' '))
        --to;
    return s.mid(from, to - from);
}

// First position of the byte in [from, to), or -1.
qsizetype Find(const QByteArray& b, char c, qsizetype from, qsizetype to)
{
    // A negative start is clamped to 0 and the end to the array size, so callers may pass an end
    // past the data.
    for (qsizetype i = std::max<qsizetype>(from, 0); i < to && i < b.size(); ++i)
        if (b[i] == c)
            return i;
    return -1;
}

// Only the first line is parsed, and an empty text gives an empty line; anything that is not a
// JSON object raises ECanNotParseJSONObject quoting that line.
std::unique_ptr<TJSONValue> ParseFirstLine(const QString& Text)
{
    const QStringList lines = PMSplitLines(Text);
    const QString first = lines.isEmpty() ? QString() : lines.first();
    std::unique_ptr<TJSONValue> v = ParseJSON(first.toUtf8());
    if (!v || !v->IsObject())
        throw ECanNotParseJSONObject(Format(rstrCanNotParseJSONObject, first));
    return v;
}

} // namespace

QString LoadTextFileWithBOM(const QString& FileName)
{
    // Only a regular file: a pipe or a device is refused before a byte is read.
    QFile f(FileName);
    if (QString reason; !OpenRegularFile(f, reason))
        throw EPMFileError(Format(rstrPMFileOpenError, FileName, reason));
    const QByteArray bytes = f.readAll();
    // The marks are tried as UTF-8, then UTF-16 LE, then UTF-16 BE, and the mark itself is dropped
    // from the text.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.mid(3));
    if (bytes.startsWith("\xFF\xFE"))
        return QStringDecoder(QStringDecoder::Utf16LE)(bytes.mid(2));
    if (bytes.startsWith("\xFE\xFF"))
        return QStringDecoder(QStringDecoder::Utf16BE)(bytes.mid(2));
    return CodePages::Win1250ToText(bytes);
}

// Lines and summary are given a pointer to this document; the parameters are held by reference and
// must outlive it.
TSalesDocument::TSalesDocument(TPMDocumentType ADocumentType, const TProtectedMemorySaleReportParameters& AParameters)
    : FDocumentType(ADocumentType), FParameters(AParameters), FLines(this), FSummary(this)
{
}

void TSalesDocument::Reset()
{
    FLines.Reset();
    FSummary.Reset();
}

void TSalesDocument::Get(const TJSONValue& JSON, bool UseJWSFormat, TSalesDocumentContents Contents)
{
    // The goods reports show of the summary only the numbers, the cashier and
    // the date: the rest is not read, so it cannot fail them either.
    const bool summary = Contents.Contains(TSalesDocumentContent::Summary);
    const bool lines =
        Contents.Contains(TSalesDocumentContent::Lines) || Contents.Contains(TSalesDocumentContent::AggregatedLines);
    using A = TSalesDocumentArrays;
    // The content array is always looked up; the summary arrays and the line arrays are added only
    // for the asked contents, so a goods report skips payments, rates and net totals.
    unsigned wanted = A::Bit(A::Content);
    if (summary)
        wanted |= A::Bit(A::Payments) | A::Bit(A::TaxRates) | A::Bit(A::NetTotals);
    if (lines)
        wanted |= TSalesDocumentLines::ArraysRead(FDocumentType, FParameters);
    // A single search over the JSON finds all wanted arrays at once.
    const TSalesDocumentArrays arrays(JSON, wanted);
    // The summary is read in every case; the last argument asks for the reduced reading when
    // Summary is not among the contents.
    FSummary.Get(JSON, arrays, FDocumentType, UseJWSFormat, !summary);
    if (lines)
        FLines.Get(arrays, FDocumentType, FParameters);
}

bool TSalesDocument::TransactionIdNeeded(TSalesDocumentContents Contents) const
{
    return Contents.Contains(TSalesDocumentContent::Summary) && FParameters.ReceiptsWithTransactionId;
}

bool TSalesDocument::PrintoutNeeded(TSalesDocumentContents Contents) const
{
    // The printout is read when the buyer tax number is wanted but the JPK gave none, or when the
    // system number is wanted.
    return Contents.Contains(TSalesDocumentContent::Summary) &&
           ((FParameters.ReceiptsWithCustomerTaxPayerId && FSummary.CustomerTaxPayerId.isEmpty()) ||
            FParameters.GetSystemNumberFromPrintout);
}

void TSalesDocument::ReadFromPrintout(const QByteArray& Printout)
{
    // The tax number is filled only when the JPK left it empty, so a JPK value is never
    // overwritten by the printout.
    if (FParameters.ReceiptsWithCustomerTaxPayerId && FSummary.CustomerTaxPayerId.isEmpty())
        ReadCustomerTaxPayerIdFromPrintout(Printout, FSummary.CustomerTaxPayerId);
    if (FParameters.GetSystemNumberFromPrintout)
        ReadSystemNumberFromPrintout(Printout, FSummary.SystemNumber);
}

void TSalesDocument::Parse(const ISaleReportSource& PM, int64_t DocumentIndex, TSalesDocumentContents Contents)
{
    // Resetting first ensures nothing of a previously parsed document remains when fields are
    // absent here.
    Reset();
    {
        const std::unique_ptr<TJSONValue> json = PM.LoadJPKObject(DocumentIndex);
        // The presence of a JWS selects the e-receipt format of the JPK.
        Get(*json, PM.JWSExists(DocumentIndex), Contents);
    }
    // Missing metadata or a missing printout is not an error; the fields keep their reset values.
    if (TransactionIdNeeded(Contents) && PM.MTDExists(DocumentIndex)) {
        QStringList mtd;
        PM.LoadMTD(DocumentIndex, mtd);
        ReadTransactionId(mtd, FSummary.TransactionId);
    }
    if (PrintoutNeeded(Contents) && PM.PRNExists(DocumentIndex)) {
        QByteArray prn;
        PM.LoadPRN(DocumentIndex, prn);
        ReadFromPrintout(prn);
    }
}

void TSalesDocument::ParseFromFile(const QString& FileName, TSalesDocumentContents Contents)
{
    Reset();
    const std::unique_ptr<TJSONValue> json = ParseFirstLine(LoadTextFileWithBOM(FileName));
    // Only the presence of the JWS file beside the document picks the e-receipt format.
    Get(*json, QFileInfo(TPMInfo::GetReceiptJWSFileName(FileName)).isFile(), Contents);
    if (TransactionIdNeeded(Contents)) {
        const QString mtd = TPMInfo::GetMetaDataFileName(FileName);
        if (QFileInfo(mtd).isFile())
            ReadTransactionId(PMSplitLines(LoadTextFileWithBOM(mtd)), FSummary.TransactionId);
    }
    const QString prn = TPMInfo::GetPrintoutFileName(FileName);
    if (PrintoutNeeded(Contents) && QFileInfo(prn).isFile()) {
        QFile f(prn);
        // The printout is opened only as a regular file, as the other files are.
        if (QString reason; !OpenRegularFile(f, reason))
            throw EPMFileError(Format(rstrPMFileOpenError, prn, reason));
        ReadFromPrintout(f.readAll());
    }
}

bool TSalesDocument::ReadTransactionId(const QStringList& Lines, QString& TransactionId)
{
    // Only the first line counts; an empty list, a line that is no object or a missing
    // ereceipt.items gives false and leaves TransactionId as it was.
    if (Lines.isEmpty())
        return false;
    const std::unique_ptr<TJSONValue> json = ParseJSON(Lines.first().toUtf8());
    if (!json || !json->IsObject())
        return false;
    const TJSONValue* ereceipt = FindJSONObject(*json, QStringLiteral("ereceipt"));
    const TJSONValue* items = ereceipt ? FindJSONArray(*ereceipt, QStringLiteral("items")) : nullptr;
    if (!items)
        return false;
    // Elements that are not objects, or whose id_transaction is missing or not a text, are
    // skipped; the first text found wins.
    for (const TJSONValue& e : items->Items()) {
        if (!e.IsObject())
            continue;
        const TJSONValue* id = e.Member(QByteArrayLiteral("id_transaction"));
        if (id && id->IsString()) {
            TransactionId = id->Text();
            return true;
        }
    }
    return false;
}

bool TSalesDocument::ReadCustomerTaxPayerIdFromPrintout(const QByteArray& P, QString& CustomerTaxPayerId)
{
    static const QByteArray Label = QByteArrayLiteral("NIP nabywcy:");
    static const QByteArray Header("\x00\x00\x40\xC0\x2A\x08", 6);
    constexpr qsizetype HeaderSize = 6, UsedLength = 0x2A;
    const qsizetype a = P.indexOf(Label);
    if (a < 0)
        return false;
    // The header is searched only after the label, so the first such record following it is used.
    const qsizetype b = P.indexOf(Header, a + 1);
    if (b < 0)
        return false;
    // The text of the record that begins at b, as far as it is used.
    const qsizetype start = b + HeaderSize;
    // For example, a header at 100 gives a text start of 106 and an end of 148 when the data is
    // that long, else the data's end.
    const qsizetype end = std::min<qsizetype>(start + UsedLength, P.size());
    // The number starts at the first space in the record text; without one nothing is set.
    const qsizetype c = Find(P, ' ', start, end);
    if (c < 0)
        return false;
    // It ends at the first NUL after that space, or at the limit; the leading space and any blanks
    // inside are then removed.
    qsizetype d = Find(P, '\0', c + 1, end);
    if (d < 0)
        d = end;
    CustomerTaxPayerId = WithoutBlanks(CodePages::Win1250ToText(P.mid(c, d - c)));
    return true;
}

bool TSalesDocument::ReadSystemNumberFromPrintout(const QByteArray& P, QString& SystemNumber)
{
    static const QByteArray Marker = QByteArrayLiteral("\x08Nr Sys.:");
    // a < 1 covers both a missing marker and a marker at the very start, which has no length byte
    // before it.
    const qsizetype a = P.indexOf(Marker);
    if (a < 1)
        return false;
    // a is the record's kind byte; the used length is the header byte before
    // it and the record's text follows it.
    const qsizetype end = std::min<qsizetype>(a + 1 + static_cast<uint8_t>(P[a - 1]), P.size());
    qsizetype b = Find(P, '\0', a + 1, end);
    if (b < 0)
        b = end;
    // The marker includes its kind byte, so a + Marker.size() is the first byte after the marker
    // text.
    const qsizetype c = Find(P, ' ', a + Marker.size(), end);
    if (c < 0)
        return false;
    // A NUL before that space gives an empty number but still returns true; otherwise the text
    // from the space up to the NUL is trimmed.
    SystemNumber = b < c ? QString() : TrimBlanks(CodePages::Win1250ToText(P.mid(c, b - c)));
    return true;
}
