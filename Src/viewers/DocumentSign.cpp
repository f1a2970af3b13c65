/*
 * Takes a document's signature bytes from the first line of its JPK or, for a receipt, from its
 * JWS, and checks them against the prefix a fiscal-memory record keeps. LoadDocumentSign reads the
 * parts from the protected memory and hands them to DocumentSignFromParts, which decodes hex
 * through SignBytesOfHex. The remaining functions map record kinds to document types and read the
 * daily-report number from a JPK.
 */
#include "viewers/DocumentSign.h"

#include "common/Conversions.h"
#include "common/Json.h"
#include "protected_memory/PM.h"
#include "protected_memory/PMDailyReportNumber.h"

namespace {

// Gives the value of one hexadecimal digit of either case, and -1 for any other character, which
// ends decoding.
int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

QByteArray SignBytesOfHex(QByteArrayView hex)
{
    QByteArray bytes;
    bytes.reserve(hex.size() / 2);
    // An odd last digit is dropped: "abc" gives the single byte 0xAB.
    for (qsizetype i = 0; i + 1 < hex.size(); i += 2) {
        const int hi = HexDigit(hex[i]);
        const int lo = HexDigit(hex[i + 1]);
        if (hi < 0 || lo < 0)
            break;
        bytes += static_cast<char>(hi * 16 + lo);
    }
    return bytes;
}

QByteArray DocumentSignFromParts(TPMDocumentType Type, const QByteArray& JPKFirstLine, const QByteArray& JWS)
{
    static const QByteArray marker = QByteArrayLiteral("\"RSA\":\"");
    const qsizetype at = JPKFirstLine.indexOf(marker);
    if (at >= 0) {
        const qsizetype start = at + marker.size();
        const qsizetype end = JPKFirstLine.indexOf('"', start);
        // Without a closing quote the rest of the line is decoded; an empty or non-hexadecimal
        // value falls through to the JWS.
        const QByteArray sign = SignBytesOfHex(JPKFirstLine.mid(start, (end < 0 ? JPKFirstLine.size() : end) - start));
        if (!sign.isEmpty())
            return sign;
    }
    if (Type != TPMDocumentType::Receipt)
        return {};
    // The signature is the third dot-separated part; with fewer than two dots there is none.
    const qsizetype first = JWS.indexOf('.');
    const qsizetype second = first < 0 ? -1 : JWS.indexOf('.', first + 1);
    if (second < 0)
        return {};
    return TConverter::Base64BytesToBytes(TConverter::Base64URLToBase64(JWS.mid(second + 1).trimmed()));
}

QByteArray LoadDocumentSign(const TPM& PM, int64_t Position)
{
    QStringList lines;
    PM.LoadJPK(Position, lines);
    const QByteArray first = lines.isEmpty() ? QByteArray() : lines.first().toLatin1();
    const TPMDocumentType type = PM.GetDocumentType(Position);
    QByteArray jws;
    // The JWS is read only when the JPK has no RSA value, because DocumentSignFromParts would not
    // use it then.
    if (type == TPMDocumentType::Receipt && first.indexOf("\"RSA\":\"") < 0 && PM.JWSExists(Position))
        PM.LoadJWS(Position, jws);
    return DocumentSignFromParts(type, first, jws);
}

bool SignsAreTheSame(const QByteArray& FMSign, const QByteArray& PMSign)
{
    // An empty FM sign never counts as a match, although every array starts with an empty one.
    return !FMSign.isEmpty() && PMSign.startsWith(FMSign);
}

int32_t DailyReportNumberOfJPK(const TJSONValue& JPK)
{
    int32_t number = -1;
    for (const TJSONValue* nr : DailyReportNumberValues(JPK)) {
        bool ok = false;
        const qlonglong n = nr->Utf8().toLongLong(&ok);
        // Each number that parses and fits in int32 replaces the one before, so the last valid one
        // wins and invalid ones are skipped.
        if (ok && n >= INT32_MIN && n <= INT32_MAX)
            number = static_cast<int32_t>(n);
    }
    return number;
}

bool IsPairedDocumentType(TPMDocumentType Type)
{
    switch (Type) {
    case TPMDocumentType::Receipt:
    case TPMDocumentType::CancelledReceipt:
    case TPMDocumentType::Invoice:
    case TPMDocumentType::CancelledInvoice:
    case TPMDocumentType::DailyReport:
        return true;
    default:
        return false;
    }
}

bool IsDailyReportRecordType(TFMRecordType Type)
{
    return Type == TFMRecordType::DailyReport01 || Type == TFMRecordType::DailyReport08 ||
           Type == TFMRecordType::DailyReport09 || Type == TFMRecordType::DailyReport10;
}

TPMDocumentType DocumentTypeOfRecord(TFMRecordType Type)
{
    // All four daily-report record kinds pair with the single DailyReport type.
    if (IsDailyReportRecordType(Type))
        return TPMDocumentType::DailyReport;
    switch (Type) {
    case TFMRecordType::Receipt:
        return TPMDocumentType::Receipt;
    case TFMRecordType::CancelledReceipt:
        return TPMDocumentType::CancelledReceipt;
    case TFMRecordType::Invoice:
        return TPMDocumentType::Invoice;
    case TFMRecordType::CancelledInvoice:
        return TPMDocumentType::CancelledInvoice;
    default:
        return TPMDocumentType::Unknown;
    }
}

bool IsPairedRecordType(TFMRecordType Type)
{
    return DocumentTypeOfRecord(Type) != TPMDocumentType::Unknown;
}
