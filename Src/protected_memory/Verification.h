#pragma once
// Signature checks of protected-memory documents.
//
// Every document carries an RSA signature (PKCS#1 v1.5 over a SHA-256 digest)
// made with the device's data certificate in force at the document's date.
// The certificate is taken from the device's certificates folder
// (TDeviceInfo::GetDeviceCertificatesFolder), so a success means "the
// signature matches the document's data and the key of the certificate stored
// in the device folder" - nothing more: the certificate itself (its issuer,
// its validity) is not checked here.
//
//   TOnlineECRVerification   fiscal printers and cash registers: the signed
//                            data is the printout records (without the records
//                            of kinds 3 and 5), the first JPK line with the
//                            signature element cut out, and the metadata.
//   TVirtualECRVerification  software cash registers: a receipt is a JWS
//                            (RS256 over "header.payload"); other kinds are
//                            signed over a digest of a few JPK values joined
//                            into one upper-case text.
//
// VerifyPMData / VerifyPMFile give TJPKVerificationResult and raise the read
// errors of the document (EJPKFileReadError, EJWSFileReadError,
// EPrintoutFileReadError, EMetaDataFileReadError, file and certificate
// errors). CheckPMData / CheckPMFile give a TVerificationOutcome instead, in
// which a document that cannot be read is jvrDataLoadError - never a success.
//
// Threads: a verifier is used by one thread. Verifiers on several threads may
// share one TCertificateKeyCache; VerifyPMFile and VerifyPMData of different
// documents may then run at once (a store reads its parts by position).

#include "common/Types.h"
#include "common/UnitText.h"
#include "device_model/records/DeviceCertificatesRecords.h"
#include "protected_memory/PMInfo.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include "common/OpenSSLPtr.h"

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <vector>

class TDeviceInfo;
class TPM;

// Ordinals are fixed.
enum class TJPKVerificationResult : int {
    jvrCertificateNotFound = 0, // no data certificate could be chosen for the document's date
    jvrSignatureNotFound = 1,   // the document carries no signature (or its kind is not signed)
    jvrVerificationSuccess = 2, // the signature matches the data and the stored certificate's key
    jvrVerificationError = 3,   // it does not, or the key cannot be taken from the certificate
    jvrDataLoadSuccess = 4,     // internal: the data to check was loaded
    jvrDataLoadError = 5,       // the document could not be read (CheckPMData / CheckPMFile only)
};

// Texts of unit "ProtectedMemory.Verification".
extern TUnitText rstrVerificationCertificateNotFound;
extern TUnitText rstrVerificationSignatureNotFound;
extern TUnitText rstrVerificationSuccess;
extern TUnitText rstrVerificationError;
extern TUnitText rstrVerificationDataLoadError;      // %s cause
extern TUnitText rstrVerificationCertificateBroken;  // %s certificate file

// What one check found.
struct TVerificationOutcome {
    TJPKVerificationResult Result = TJPKVerificationResult::jvrDataLoadError;
    // The certificate file of the last attempt (empty when none was chosen).
    QString CertificateFile;
    // The cause of jvrDataLoadError, or a note on a certificate whose key
    // could not be taken.
    QString Detail;

    bool IsSuccess() const { return Result == TJPKVerificationResult::jvrVerificationSuccess; }
    // The result's text, with the detail on a new line when there is one.
    QString Text() const;
};

// The text of a result in the current language.
QString VerificationResultText(TJPKVerificationResult Result);

// Certificates and their public keys for a run of many checks: each
// certificates folder is listed once and each certificate's key taken once.
// Shared by the verifiers of one run (any threads); made per run, so a
// certificate stored later is seen by the next run.
class TCertificateKeyCache {
public:
    TCertificateKeyCache();
    ~TCertificateKeyCache();
    TCertificateKeyCache(const TCertificateKeyCache&) = delete;
    TCertificateKeyCache& operator=(const TCertificateKeyCache&) = delete;

    // (name without extension, file name) of the folder's data certificates,
    // sorted as TDeviceCertificates sorts them; listed on the first call.
    using TCandidates = TCertificateCandidates;
    TCandidates Candidates(const QString& Folder);
    // The data certificate file chosen as TDeviceCertificates does (empty
    // when none); the folder's listing is kept from the first call.
    QString ChooseDataCertificate(const QString& Folder, TDateTime SignDateAndTime, bool NextCertificate);
    static QString Choose(const TCandidates& Candidates, TDateTime SignDateAndTime, bool NextCertificate);
    // The key of the certificate file (null when its key cannot be taken),
    // owned by the cache. Raises ECertificateFileError when the file cannot
    // be read.
    EVP_PKEY* Key(const QString& Folder, const QString& Name);

private:
    struct TFolder {
        TCandidates Candidates; // (stem, name), sorted
    };
    const TFolder& FolderOf(const QString& Folder);
    std::shared_mutex FLock;
    std::map<QString, TFolder> FFolders;
    std::map<QString, TEvpPkeyPtr> FKeys; // by full path
};

class TVerification {
public:
    // The certificates folder of the device (not created); the device
    // information is not owned.
    explicit TVerification(TDeviceInfo* ADeviceInfo);
    // A given certificates folder.
    TVerification(TDeviceInfo* ADeviceInfo, const QString& ACertificatesFolder);
    virtual ~TVerification();
    TVerification(const TVerification&) = delete;
    TVerification& operator=(const TVerification&) = delete;

    TDeviceInfo* DeviceInfo() const { return FDeviceInfo; }
    const QString& CertificatesFolder() const { return FCertificatesFolder; }
    // Shares certificates and keys with other verifiers of one run.
    void SetKeyCache(std::shared_ptr<TCertificateKeyCache> Cache);

    // The document at a position of the store's filtered list.
    virtual TJPKVerificationResult VerifyPMData(const TPM& PM, int64_t DocumentIndex) = 0;
    // A document file (full path) with its companions beside it.
    virtual TJPKVerificationResult VerifyPMFile(const QString& FileName) = 0;

    // The same, with every read error turned into jvrDataLoadError.
    TVerificationOutcome CheckPMData(const TPM& PM, int64_t DocumentIndex);
    TVerificationOutcome CheckPMFile(const QString& FileName);

    // One stored document whose parts the caller has read (a run over many
    // documents): the sign time (SignTimeOfStoredDocument) and kind from its
    // index entry, the parts as stored (a missing part empty), and the texts
    // of its read errors, made only when one is raised.
    struct TStoredDocument {
        TDateTime SignTime = 0;
        TPMDocumentType Kind = TPMDocumentType::Unknown;
        QByteArray JPK, JWS, PRN, MTD;
        std::function<QString()> FileName;          // the document file name
        std::function<QString()> PrintoutErrorText; // of EPrintoutFileReadError
    };

    static QByteArray CalculateSHA256(const QByteArray& Data);
    // The date and time a document's file name holds (the time its
    // certificate is chosen for), as the catalogue reads it.
    static TDateTime SignTimeOfFileName(QStringView DocumentFileName);
    // The same for a stored document of that JPK id and date-time, without
    // making its file name.
    static TDateTime SignTimeOfStoredDocument(int64_t JPKId, TDateTime DateAndTime);
    // The public key of a DER certificate (put into PEM form and read as
    // such); null when it cannot be had. The caller frees it (EVP_PKEY_free).
    static EVP_PKEY* GetPublicKey(const QByteArray& Certificate);

protected:
    // A signature over a SHA-256 digest, for the document file name's date.
    // Up to two attempts: the certificate in force, then, after a mismatch,
    // the next one. Check(digest-maker) is called per attempt with the key.
    TJPKVerificationResult VerifyWithCertificates(const QString& DocumentFileName,
                                                  const std::function<TJPKVerificationResult(EVP_PKEY*)>& Check);
    TJPKVerificationResult VerifyWithCertificates(TDateTime SignTime,
                                                  const std::function<TJPKVerificationResult(EVP_PKEY*)>& Check);
    // One certificate attempt; jvrCertificateNotFound when none.
    TJPKVerificationResult Attempt(TDateTime SignTime, bool NextCertificate,
                                   const std::function<TJPKVerificationResult(EVP_PKEY*)>& Check);
    // The certificate's bytes; false when none was chosen.
    bool LoadCertificate(const QString& DocumentFileName, QByteArray& Certificate, bool NextCertificate);
    // A digest context kept by the verifier (one thread).
    EVP_MD_CTX* DigestContext();
    // RSA PKCS#1 v1.5 with SHA-256 over a 32-byte digest.
    TJPKVerificationResult VerifyDigest(EVP_PKEY* Key, const QByteArray& Digest, const QByteArray& Signature);
    TJPKVerificationResult VerifyDigest(EVP_PKEY* Key, const unsigned char* Digest, size_t DigestSize,
                                        const char* Signature, size_t SignatureSize);
    // Runs one verification with every read error turned into jvrDataLoadError.
    TVerificationOutcome Check(const std::function<TJPKVerificationResult()>& Verify);

private:
    TDeviceInfo* FDeviceInfo;
    QString FCertificatesFolder;
    std::shared_ptr<TCertificateKeyCache> FCache;
    // With a cache: one prepared context per key (keys live in the cache).
    std::map<EVP_PKEY*, TEvpPkeyCtxPtr> FContexts;
    TEvpMdCtxPtr FDigest;
    // With a cache: its listing of the certificates folder and the keys
    // already asked for, kept here so that a check takes no lock.
    bool FCandidatesLoaded = false;
    TCertificateKeyCache::TCandidates FCandidates;
    struct TKeyMemo {
        bool Asked = false;
        EVP_PKEY* Key = nullptr;
    };
    std::vector<TKeyMemo> FKeyMemo; // by position in FCandidates
    // The certificate of the last attempt: a position in FCandidates, or
    // (without a shared cache) its file name.
    qsizetype FLastCandidate = -1;
    QString FLastCertificateFile;
    bool FLastKeyBroken = false;
    QString LastCertificateFile() const;
};

class TOnlineECRVerification : public TVerification {
public:
    // ALineCharCount: text bytes of one printout record (54 or 82).
    TOnlineECRVerification(TDeviceInfo* ADeviceInfo, int32_t ALineCharCount);
    TOnlineECRVerification(TDeviceInfo* ADeviceInfo, const QString& ACertificatesFolder, int32_t ALineCharCount);

    int32_t LineCharCount() const { return FLineCharCount; }

    TJPKVerificationResult VerifyPMData(const TPM& PM, int64_t DocumentIndex) override;
    TJPKVerificationResult VerifyPMFile(const QString& FileName) override;

    // The parts of one document, for callers that read them themselves
    // (a run over many documents). MTD: the metadata part as it enters the
    // signed data (with its CR LF, or empty). PrintoutErrorText: the text of
    // EPrintoutFileReadError for these records.
    TJPKVerificationResult Verify(const QString& DocumentFileName, TPMDocumentType Kind, const QByteArray& JPK,
                                  const QByteArray& PRN, const QByteArray& MTD, const QString& PrintoutErrorText);

    // The same for a stored document read by the caller.
    TJPKVerificationResult VerifyStored(const TStoredDocument& Document);

    // The JPK part of the signed data (first line, signature element and the
    // signature's copy cut out, CR LF appended) and the signature bytes; both
    // empty when the line carries no signature element.
    void BuildJPKPart(const QByteArray& FirstLine, bool SecondPass, QByteArray& JPKPart, QByteArray& Signature) const;
    // The printout records without those of kinds 3 and 5; raises
    // EPrintoutFileReadError (ErrorText) on a short or empty printout.
    QByteArray BuildPrintoutPart(const QByteArray& PRN, const QString& ErrorText) const;

private:
    struct TSource;
    TJPKVerificationResult CheckSource(const TSource& Source);
    // BuildJPKPart into buffers of the caller's; false without a signature
    // element.
    bool CutJPKLine(QByteArrayView FirstLine, bool SecondPass, std::string& Line, std::string& Signature) const;

    int32_t FLineCharCount;
    std::string FLine, FSignature; // kept between checks: no allocation per check
};

class TVirtualECRVerification : public TVerification {
public:
    using TVerification::TVerification;

    TJPKVerificationResult VerifyPMData(const TPM& PM, int64_t DocumentIndex) override;
    TJPKVerificationResult VerifyPMFile(const QString& FileName) override;

    // Receipt: Data is the JWS. Other kinds: Data is the JPK text.
    TJPKVerificationResult Verify(const QString& DocumentFileName, TPMDocumentType Kind, const QByteArray& Data);
    // The same for a stored document read by the caller (its JWS or JPK).
    TJPKVerificationResult VerifyStored(const TStoredDocument& Document);

    // The digest and signature of a JWS (both empty without two points).
    static void LoadJWS(const QByteArray& JWS, QByteArray& Digest, QByteArray& Signature);
    // The digest of the joined values and the signature of a JPK; raises
    // ECanNotParseJSONObject / EConvertError / EJPKContentMissing.
    static void LoadJPK(const QByteArray& JPK, TPMDocumentType Kind, QByteArray& Digest, QByteArray& Signature);
    // The text the digest of LoadJPK is taken over.
    static QByteArray SignedValues(const QByteArray& JPK, TPMDocumentType Kind, QByteArray* SignatureHex = nullptr);
};

