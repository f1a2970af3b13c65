#pragma once
// The signature verification commands of the protected-memory viewer: the
// selected document, or every listed document with a summary. The verifier
// is chosen by the document's JPK version: "v1-" online devices, anything
// else (another version, none) software cash registers.
//
// Verifying all documents uses every core: each thread has verifiers of its
// own sharing one certificate cache, the store's reads are serialised, and
// the counters and marks are then applied in list order. A document that
// cannot be read counts as an error there (marked; the summary is the one
// with errors), so a run in which nothing loads never ends "without errors".

#include "common/UnitText.h"
#include "protected_memory/Verification.h"

#include <QString>
#include <cstdint>
#include <functional>

class IPMCheckHost;
class TPMDocumentWork;

// Texts of unit "Viewers.PMSignatureCommands".
extern TUnitText rstrCertificateOfDocumentNotFound;
extern TUnitText rstrDocumentNotSigned;
extern TUnitText rstrDocumentVerified;
extern TUnitText rstrDocumentNotVerified;
extern TUnitText rstrCertificatesFolderNotFound;
extern TUnitText rstrVerificationWithErrors;    // 5 × %d
extern TUnitText rstrVerificationWithoutErrors; // 3 × %d
extern TUnitText rstrVerify;                    // "Weryfikuj..."
extern TUnitText rstrVerifySingleDocument;
extern TUnitText rstrVerifyMultipleDocuments;

struct TVerificationCounts {
    int64_t Documents = 0;
    int64_t NotSubject = 0;
    int64_t WithoutCertificate = 0;
    int64_t Positive = 0;
    int64_t Negative = 0;
    int64_t NotLoaded = 0;
};

// Whether a document of that version is verified as one of an online device.
bool IsOnlineJPKVersion(const QString& Version);
// The same for the version of a JPK's bytes (IsOnlineJPKVersion of
// GetJPKVersion of their text).
bool IsOnlineJPK(QByteArrayView JPKBytes);

// The verification of the listed document at a position (store reads and
// certificate errors raise).
TJPKVerificationResult VerifyDocument(IPMCheckHost& Host, int64_t DocumentIndex);

// The command of the tool button: the selected document, its result box, the
// focus to the list.
void VerifySingleDocument(IPMCheckHost& Host);

// One document's verification for the verify-all command, on any thread:
// (the reads of the run, position, the worker's number).
using TConcurrentVerifier = std::function<TJPKVerificationResult(const TPMDocumentWork&, int64_t, int)>;

// The verifiers of a run: per worker an online and a software-register
// verifier over the host's certificates folder, sharing one key cache.
TConcurrentVerifier MakeConcurrentVerifier(IPMCheckHost& Host, int Workers);

// Every listed document verified; Verifier null: MakeConcurrentVerifier.
TVerificationCounts VerifyMultipleDocuments(IPMCheckHost& Host, TConcurrentVerifier Verifier = {});
