#pragma once
// The signs that pair a protected-memory document with its fiscal-memory
// record: the record keeps the first bytes of the document's signature (20
// for a sale document, 256 for a daily report).

#include "device_model/FMRecordCatalogue.h"
#include "protected_memory/PMInfo.h"

#include <QByteArray>
#include <cstdint>

class TJSONValue;
class TPM;

// The document's sign: the hexadecimal bytes after the first "\"RSA\":\"" of
// the first line of its JPK, up to the next double quote; for a receipt
// without one, the signature part of its JWS (after the second "."), decoded
// from Base64URL. Empty otherwise.
QByteArray DocumentSignFromParts(TPMDocumentType Type, const QByteArray& JPKFirstLine, const QByteArray& JWS);
QByteArray LoadDocumentSign(const TPM& PM, int64_t Position);

// Two hexadecimal digits a byte; decoding stops at the first pair that is
// not hexadecimal.
QByteArray SignBytesOfHex(QByteArrayView Hex);

// The FM sign is not empty and the PM sign begins with all its bytes.
bool SignsAreTheSame(const QByteArray& FMSign, const QByteArray& PMSign);

// The daily-report number a JPK carries: "nrRap" of the last "rapDob" object
// in its "content" array; -1 when there is none.
int32_t DailyReportNumberOfJPK(const TJSONValue& JPK);

// The pairing of document types and record kinds.
bool IsPairedDocumentType(TPMDocumentType Type);
bool IsPairedRecordType(TFMRecordType Type);
bool IsDailyReportRecordType(TFMRecordType Type);
// The document type a record kind pairs with (Unknown: none).
TPMDocumentType DocumentTypeOfRecord(TFMRecordType Type);
