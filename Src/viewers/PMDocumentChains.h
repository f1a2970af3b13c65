#pragma once
// The SHA-256 chains of the protected-memory viewer's documents: in the JPK
// versions after "v1-0" each sale document and daily report names the
// previous document of its type (by JPK id) and carries a SHA-256 value that
// continues a chain over it. The check walks each type from the newest listed
// document back to the oldest and marks the newer document of every broken
// link.
//
// Chain data are taken afresh from each document (nothing is carried over
// from an earlier one); a link where either side has none is not judged. The
// chain data of an e-receipt stand in a member of its JWS header whose name
// is a setting ("EReceiptChainMember", empty by default); while it is empty
// e-receipts have no chain data.

#include "common/UnitText.h"

#include <QByteArray>
#include <QString>
#include <cstdint>

class IPMCheckHost;
class ISettingsStore;
class TPMDocumentWork;

// Texts of unit "Viewers.PMDocumentChains".
extern TUnitText rstrNoDocumentsForChains;
extern TUnitText rstrChainsWithoutErrors;
extern TUnitText rstrChainsWithErrors; // %d errors
extern TUnitText rstrCheckDocumentChain; // "Łańcuchy Sha256"

// The setting naming the e-receipt header member with the chain data.
extern const char* const EReceiptChainMemberSetting; // "EReceiptChainMember"
QString EReceiptChainMember(const ISettingsStore& Settings);

// The text between the marker and the next terminator after it, without the
// Skip characters that follow the marker; empty when the marker is missing or
// stands at the very first character, no terminator follows it, or the
// terminator comes within the skipped characters.
QString ExtractDelimitedValue(const QString& Text, const QString& Marker, const QString& Terminator, int Skip = 0);

// The chain data of one document.
struct TChainData {
    bool Present = false; // false: the document yields no chain data
    QString Version;      // the JPK version of the first line
    int64_t JPKId = -1;
    int64_t JPKRef = -1;
    QByteArray SHA;
    QByteArray Sign;
    // SHA-256 of the whole JWS of an e-receipt, else empty.
    QByteArray JWSHash;
};

// The chain data of the first JPK line (an RSA-signed document) or, for an
// e-receipt, of its JWS; Present false for version "v1-0" and for a document
// without signature that is no receipt.
TChainData ChainDataOfDocument(const QString& FirstLine, bool IsReceipt, const QByteArray& JWS,
                               const QString& EReceiptMember);
// The same for a listed document; Work serialises the store's reads.
TChainData LoadChainData(const TPMDocumentWork& Work, int64_t DocumentIndex, const QString& EReceiptMember);

// The command: every document listed and unmarked, the chains of receipts,
// cancelled receipts, invoices, cancelled invoices and daily reports walked;
// the summary box. Returns the number of errors.
int64_t CheckDocumentChains(IPMCheckHost& Host, const QString& EReceiptMember);
