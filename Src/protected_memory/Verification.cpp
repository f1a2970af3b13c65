#include "protected_memory/Verification.h"

#include "common/CodePages.h"
#include "common/Conversions.h"
#include "common/Format.h"
#include "common/Json.h"
#include "common/PathComponent.h"
#include "device_model/records/DeviceCertificatesRecords.h"
#include "device_model/DeviceInfo.h"
#include "protected_memory/JSONSearch.h"
#include "protected_memory/PM.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include <algorithm>
#include <array>

TUnitText rstrVerificationCertificateNotFound{
    "ProtectedMemory.Verification",
    "Nie znaleziono certyfikatu danych urządzenia obowiązującego w dniu dokumentu."};
TUnitText rstrVerificationSignatureNotFound{"ProtectedMemory.Verification", "Dokument nie zawiera podpisu."};
TUnitText rstrVerificationSuccess{
    "ProtectedMemory.Verification",
    "Podpis jest zgodny z danymi dokumentu i kluczem certyfikatu urządzenia zapisanego w folderze urządzenia."};
TUnitText rstrVerificationError{
    "ProtectedMemory.Verification",
    "Podpis nie jest zgodny z danymi dokumentu i kluczem certyfikatu urządzenia zapisanego w folderze urządzenia."};
TUnitText rstrVerificationDataLoadError{"ProtectedMemory.Verification",
                                        "Nie udało się odczytać danych dokumentu do sprawdzenia podpisu.\r\n%s"};
TUnitText rstrVerificationCertificateBroken{
    "ProtectedMemory.Verification", "Z certyfikatu %s nie można odczytać klucza publicznego."};
TUnitText rstrJPKContentMissing{"ProtectedMemory.Verification", "Dokument JPK nie zawiera tablicy \"content\"."};
TUnitText rstrJPKNoLines{"ProtectedMemory.Verification", "Dokument JPK jest pusty."};


ORM_DECLARE_EXCEPTION(EJPKContentMissing, Exception);
ORM_DECLARE_EXCEPTION(EJPKNoLines, Exception);

namespace {

constexpr qint64 MaxCertificateFileSize = 1024 * 1024;
// The opening of the signature element of an online JPK line.
const QByteArray SignatureOpening = QByteArrayLiteral(",\"podpis\":{\"RSA\":\"");

const EVP_MD* Sha256()
{
    // Fetched once: every digest after that looks nothing up.
    static const TEvpMdPtr md(EVP_MD_fetch(nullptr, "SHA256", nullptr));
    return md.get();
}

// Reused: a context of the caller's (one thread), else a new one.
QByteArray Sha256Of(std::initializer_list<const QByteArray*> Parts, EVP_MD_CTX* Reused = nullptr)
{
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    TEvpMdCtxPtr made(Reused ? nullptr : EVP_MD_CTX_new());
    EVP_MD_CTX* ctx = Reused ? Reused : made.get();
    bool ok = ctx && EVP_DigestInit_ex(ctx, Sha256(), nullptr) > 0;
    for (const QByteArray* p : Parts)
        ok = ok && EVP_DigestUpdate(ctx, p->constData(), static_cast<size_t>(p->size())) > 0;
    ok = ok && EVP_DigestFinal_ex(ctx, out, &n) > 0;
    if (!ok)
        throw std::bad_alloc();
    return QByteArray(reinterpret_cast<const char*>(out), static_cast<qsizetype>(n));
}

int HexDigit(char c)
{
    static const auto table = [] {
        std::array<int8_t, 256> t{};
        t.fill(-1);
        for (int i = 0; i < 10; ++i)
            t['0' + i] = int8_t(i);
        for (int i = 0; i < 6; ++i)
            t['A' + i] = t['a' + i] = int8_t(10 + i);
        return t;
    }();
    return table[static_cast<uint8_t>(c)];
}

// Pairs of hexadecimal digits as bytes; an odd last character is ignored and
// a pair that is no hexadecimal number raises the conversion error.
QByteArray HexPairsToBytes(const char* Hex, qsizetype Size)
{
    QByteArray out(Size / 2, Qt::Uninitialized);
    char* o = out.data();
    for (qsizetype i = 0; i + 1 < Size; i += 2) {
        const int hi = HexDigit(Hex[i]), lo = HexDigit(Hex[i + 1]);
        if ((hi | lo) < 0) {
            // The exact rules (and the error text) of the common conversion.
            o[i / 2] = static_cast<char>(
                TConverter::HexStrToStr(QString::fromLatin1(Hex + i, 2)).at(0).unicode() & 0xFF);
            continue;
        }
        o[i / 2] = static_cast<char>(hi << 4 | lo);
    }
    return out;
}

QByteArray HexPairsToBytes(const QByteArray& Hex)
{
    return HexPairsToBytes(Hex.constData(), Hex.size());
}

// A value read as text: a string's content, a number as written, the words
// true, false and null; objects, arrays and a missing value give nothing.
QString ValueText(const TJSONValue* v)
{
    if (!v)
        return QString();
    switch (v->GetKind()) {
    case TJSONValue::Kind::String:
    case TJSONValue::Kind::Number:
        return v->Text();
    case TJSONValue::Kind::True:
        return QStringLiteral("true");
    case TJSONValue::Kind::False:
        return QStringLiteral("false");
    case TJSONValue::Kind::Null:
        return QStringLiteral("null");
    default:
        return QString();
    }
}

// Without leading and trailing blanks and control characters; a-z upper-cased.
QString TrimUpper(const QString& s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && s.at(b).unicode() <= 32)
        ++b;
    while (e > b && s.at(e - 1).unicode() <= 32)
        --e;
    QString r = s.mid(b, e - b);
    for (QChar& c : r)
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - 32);
    return r;
}

QByteArray ReadFile(const QString& FileName)
{
    return PMReadDocumentFile(FileName);
}

TDateTime SignTimeOf(const QString& DocumentFileName)
{
    int64_t id = 0;
    TDateTime when = 0;
    TPMDocumentType kind = TPMDocumentType::Unknown;
    PMInfo().ParsePMDocFileName(DocumentFileName.mid(DocumentFileName.lastIndexOf(u'/') + 1), id, when, kind);
    return when;
}

QString WithSlash(const QString& folder)
{
    return folder.isEmpty() || folder.endsWith(u'/') ? folder : folder + u'/';
}

// TConverter::DateTimeStrToFileNameStr(TConverter::DateTimeToStr(Value,
// false, false)), made without the general formatting (once per check).
QString SignTimeText(TDateTime Value)
{
    TDateTimeParts p;
    if (!TryDecodeDateTime(Value, p) || p.Year < 0 || p.Year > 9999)
        return TConverter::DateTimeStrToFileNameStr(TConverter::DateTimeToStr(Value, false, false));
    QString s(19, Qt::Uninitialized);
    QChar* d = s.data();
    auto put = [&d](int v, int digits) {
        for (int i = digits - 1; i >= 0; --i, v /= 10)
            d[i] = QChar(u'0' + v % 10);
        d += digits;
    };
    put(p.Year, 4);
    *d++ = u'-';
    put(p.Month, 2);
    *d++ = u'-';
    put(p.Day, 2);
    *d++ = u' ';
    put(p.Hour, 2);
    *d++ = QChar(0x00B7);
    put(p.Minute, 2);
    *d++ = QChar(0x00B7);
    put(p.Second, 2);
    return s;
}

TEvpPkeyCtxPtr NewVerifyContext(EVP_PKEY* Key)
{
    TEvpPkeyCtxPtr ctx(EVP_PKEY_CTX_new(Key, nullptr));
    if (ctx && EVP_PKEY_verify_init(ctx.get()) > 0 && EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING) > 0 &&
        EVP_PKEY_CTX_set_signature_md(ctx.get(), EVP_sha256()) > 0)
        return ctx;
    return nullptr;
}

// Runs Action; any failure becomes Raise(class name, message).
template <class Fn, class Raise>
auto Wrapped(Fn&& Action, Raise&& RaiseAs)
{
    try {
        return Action();
    } catch (const Exception& e) {
        RaiseAs(QString::fromLatin1(e.ClassName()), e.Message());
    } catch (const std::bad_alloc&) {
        RaiseAs(QStringLiteral("EOutOfMemory"), QStringLiteral("Out of memory"));
    } catch (const std::exception& e) {
        RaiseAs(QStringLiteral("Exception"), QString::fromLocal8Bit(e.what()));
    }
    throw Exception(); // not reached: RaiseAs throws
}

} // namespace

QByteArray PMFirstLine(const QByteArray& Text)
{
    qsizetype n = 0;
    while (n < Text.size() && Text[n] != '\r' && Text[n] != '\n')
        ++n;
    return Text.left(n);
}

QString VerificationResultText(TJPKVerificationResult Result)
{
    switch (Result) {
    case TJPKVerificationResult::jvrCertificateNotFound:
        return rstrVerificationCertificateNotFound.Text();
    case TJPKVerificationResult::jvrSignatureNotFound:
        return rstrVerificationSignatureNotFound.Text();
    case TJPKVerificationResult::jvrVerificationSuccess:
        return rstrVerificationSuccess.Text();
    case TJPKVerificationResult::jvrVerificationError:
        return rstrVerificationError.Text();
    default:
        return Format(rstrVerificationDataLoadError, QString());
    }
}

QString TVerificationOutcome::Text() const
{
    if (Result == TJPKVerificationResult::jvrDataLoadError || Result == TJPKVerificationResult::jvrDataLoadSuccess)
        return Format(rstrVerificationDataLoadError, Detail);
    QString t = VerificationResultText(Result);
    if (!Detail.isEmpty())
        t += QStringLiteral("\r\n") + Detail;
    return t;
}

// ---------------------------------------------------------------------------
// TCertificateKeyCache

TCertificateKeyCache::TCertificateKeyCache() = default;

TCertificateKeyCache::~TCertificateKeyCache() = default;

const TCertificateKeyCache::TFolder& TCertificateKeyCache::FolderOf(const QString& Folder)
{
    {
        std::shared_lock lock(FLock);
        auto it = FFolders.find(Folder);
        if (it != FFolders.end())
            return it->second;
    }
    // The rule of TDeviceCertificates::LoadDataCertificateFromFolder.
    TFolder f;
    f.Candidates = ListCertificateFiles(Folder, {QStringLiteral(".043"), QStringLiteral(".053")});
    std::unique_lock lock(FLock);
    return FFolders.try_emplace(Folder, std::move(f)).first->second;
}

TCertificateKeyCache::TCandidates TCertificateKeyCache::Candidates(const QString& Folder)
{
    return FolderOf(Folder).Candidates;
}

QString TCertificateKeyCache::Choose(const TCandidates& Candidates, TDateTime SignDateAndTime, bool NextCertificate)
{
    return ChooseCertificateFile(Candidates, SignTimeText(SignDateAndTime), NextCertificate);
}

QString TCertificateKeyCache::ChooseDataCertificate(const QString& Folder, TDateTime SignDateAndTime,
                                                    bool NextCertificate)
{
    return Choose(FolderOf(Folder).Candidates, SignDateAndTime, NextCertificate);
}

EVP_PKEY* TCertificateKeyCache::Key(const QString& Folder, const QString& Name)
{
    const QString path = WithSlash(Folder) + Name;
    {
        std::shared_lock lock(FLock);
        auto it = FKeys.find(path);
        if (it != FKeys.end())
            return it->second.get();
    }
    const QByteArray der = ReadCertificateFile(path);
    TEvpPkeyPtr key(TVerification::GetPublicKey(der));
    std::unique_lock lock(FLock);
    // Another thread may have been first: its key stays, this one goes.
    return FKeys.try_emplace(path, std::move(key)).first->second.get();
}

// ---------------------------------------------------------------------------
// TVerification

TVerification::TVerification(TDeviceInfo* ADeviceInfo)
    : FDeviceInfo(ADeviceInfo),
      FCertificatesFolder(ADeviceInfo ? ADeviceInfo->GetDeviceCertificatesFolder(false) : QString())
{
}

TVerification::TVerification(TDeviceInfo* ADeviceInfo, const QString& ACertificatesFolder)
    : FDeviceInfo(ADeviceInfo), FCertificatesFolder(WithSlash(ACertificatesFolder))
{
}

TVerification::~TVerification() = default;

void TVerification::SetKeyCache(std::shared_ptr<TCertificateKeyCache> Cache)
{
    FCache = std::move(Cache);
    FCandidatesLoaded = false;
    FCandidates.clear();
    FKeyMemo.clear();
}

QByteArray TVerification::Sha256Parts(std::initializer_list<const QByteArray*> Parts)
{
    if (!FDigest)
        FDigest.reset(EVP_MD_CTX_new());
    return Sha256Of(Parts, FDigest.get());
}

QByteArray TVerification::CalculateSHA256(const QByteArray& Data)
{
    return Sha256Of({&Data});
}

EVP_PKEY* TVerification::GetPublicKey(const QByteArray& Certificate)
{
    // DER -> PEM: Base64 in lines of 64 characters between the armour lines.
    const QByteArray b64 = Certificate.toBase64();
    QByteArray pem = QByteArrayLiteral("-----BEGIN CERTIFICATE-----\r\n");
    for (qsizetype i = 0; i < b64.size(); i += 64) {
        pem += b64.mid(i, 64);
        if (i + 64 < b64.size())
            pem += "\r\n";
    }
    pem += "\r\n-----END CERTIFICATE-----";
    const TBioPtr bio(BIO_new_mem_buf(pem.constData(), static_cast<int>(pem.size())));
    if (!bio)
        return nullptr;
    const TX509Ptr cert(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr));
    return cert ? X509_get_pubkey(cert.get()) : nullptr;
}

bool TVerification::LoadCertificate(const QString& DocumentFileName, QByteArray& Certificate, bool NextCertificate)
{
    std::unique_ptr<TDeviceCertificates> certs = TDeviceCertificates::Create();
    if (!certs->LoadDataCertificateFromFolder(FCertificatesFolder, SignTimeOf(DocumentFileName), NextCertificate))
        return false;
    Certificate = certs->DataCertificate();
    return true;
}

TJPKVerificationResult TVerification::VerifyDigest(EVP_PKEY* Key, const QByteArray& Digest,
                                                   const QByteArray& Signature)
{
    if (!Key)
        return TJPKVerificationResult::jvrVerificationError;
    EVP_PKEY_CTX* ctx = nullptr;
    TEvpPkeyCtxPtr single;
    if (FCache) {
        // Keys of a shared cache live as long as the cache: one prepared
        // context per key serves every later check.
        auto it = FContexts.find(Key);
        if (it == FContexts.end()) {
            // On a copy of the key of this verifier's own: verifiers on other
            // threads then share no key object (and none of its locks). The
            // context holds its own reference to the copy.
            const TEvpPkeyPtr copy(EVP_PKEY_dup(Key));
            TEvpPkeyCtxPtr made = NewVerifyContext(copy ? copy.get() : Key);
            ctx = made.get();
            if (made)
                FContexts.emplace(Key, std::move(made));
        } else {
            ctx = it->second.get();
        }
    } else {
        single = NewVerifyContext(Key);
        ctx = single.get();
    }
    if (!ctx)
        return TJPKVerificationResult::jvrVerificationError;
    const int r = EVP_PKEY_verify(ctx, reinterpret_cast<const unsigned char*>(Signature.constData()),
                                  static_cast<size_t>(Signature.size()),
                                  reinterpret_cast<const unsigned char*>(Digest.constData()),
                                  static_cast<size_t>(Digest.size()));
    return r > 0 ? TJPKVerificationResult::jvrVerificationSuccess : TJPKVerificationResult::jvrVerificationError;
}

TJPKVerificationResult TVerification::Attempt(const QString& DocumentFileName, bool NextCertificate,
                                              const std::function<TJPKVerificationResult(EVP_PKEY*)>& Check)
{
    // Without a shared cache the folder is listed and the certificate read
    // afresh for this check.
    TCertificateKeyCache* cache = FCache.get();
    std::unique_ptr<TCertificateKeyCache> own;
    if (!cache) {
        own = std::make_unique<TCertificateKeyCache>();
        cache = own.get();
    }
    QString name;
    if (own) {
        name = cache->ChooseDataCertificate(FCertificatesFolder, SignTimeOf(DocumentFileName), NextCertificate);
    } else {
        if (!FCandidatesLoaded) {
            FCandidates = cache->Candidates(FCertificatesFolder);
            FCandidatesLoaded = true;
        }
        name = TCertificateKeyCache::Choose(FCandidates, SignTimeOf(DocumentFileName), NextCertificate);
    }
    FLastCertificateFile = name;
    FLastKeyBroken = false;
    if (name.isEmpty())
        return TJPKVerificationResult::jvrCertificateNotFound;
    EVP_PKEY* key = nullptr;
    if (own) {
        key = cache->Key(FCertificatesFolder, name);
    } else if (auto it = FKeyMemo.find(name); it != FKeyMemo.end()) {
        key = it->second;
    } else {
        key = cache->Key(FCertificatesFolder, name);
        FKeyMemo.emplace(name, key);
    }
    if (!key) {
        FLastKeyBroken = true;
        return TJPKVerificationResult::jvrVerificationError;
    }
    return Check(key);
}

TJPKVerificationResult TVerification::VerifyWithCertificates(
    const QString& DocumentFileName, const std::function<TJPKVerificationResult(EVP_PKEY*)>& Check)
{
    const TJPKVerificationResult first = Attempt(DocumentFileName, false, Check);
    if (first != TJPKVerificationResult::jvrVerificationError)
        return first;
    return Attempt(DocumentFileName, true, Check);
}

TVerificationOutcome TVerification::Check(const std::function<TJPKVerificationResult()>& Verify)
{
    TVerificationOutcome out;
    FLastCertificateFile.clear();
    FLastKeyBroken = false;
    try {
        out.Result = Verify();
    } catch (const Exception& e) {
        out.Result = TJPKVerificationResult::jvrDataLoadError;
        out.Detail = e.Message();
    } catch (const std::exception& e) {
        out.Result = TJPKVerificationResult::jvrDataLoadError;
        out.Detail = QString::fromLocal8Bit(e.what());
    }
    if (out.Result != TJPKVerificationResult::jvrSignatureNotFound)
        out.CertificateFile = FLastCertificateFile;
    if (FLastKeyBroken && out.Result == TJPKVerificationResult::jvrVerificationError)
        out.Detail = Format(rstrVerificationCertificateBroken, FLastCertificateFile);
    return out;
}

TVerificationOutcome TVerification::CheckPMData(const TPM& PM, int64_t DocumentIndex)
{
    return Check([&] { return VerifyPMData(PM, DocumentIndex); });
}

TVerificationOutcome TVerification::CheckPMFile(const QString& FileName)
{
    return Check([&] { return VerifyPMFile(FileName); });
}

// ---------------------------------------------------------------------------
// TOnlineECRVerification

TOnlineECRVerification::TOnlineECRVerification(TDeviceInfo* ADeviceInfo, int32_t ALineCharCount)
    : TVerification(ADeviceInfo), FLineCharCount(ALineCharCount)
{
}

TOnlineECRVerification::TOnlineECRVerification(TDeviceInfo* ADeviceInfo, const QString& ACertificatesFolder,
                                               int32_t ALineCharCount)
    : TVerification(ADeviceInfo, ACertificatesFolder), FLineCharCount(ALineCharCount)
{
}

void TOnlineECRVerification::BuildJPKPart(const QByteArray& FirstLine, bool SecondPass, QByteArray& JPKPart,
                                          QByteArray& Signature) const
{
    JPKPart.clear();
    Signature.clear();
    const qsizetype open = FirstLine.indexOf(SignatureOpening);
    if (open < 0)
        return;
    const qsizetype close = FirstLine.indexOf("\"}", open);
    if (close < 0)
        return;
    const qsizetype sigStart = open + SignatureOpening.size();
    qsizetype sigEnd = FirstLine.indexOf('"', sigStart);
    if (sigEnd < 0)
        sigEnd = FirstLine.size();
    Signature = HexPairsToBytes(FirstLine.constData() + sigStart, sigEnd - sigStart);

    QByteArray line;
    line.reserve(FirstLine.size() - (close + 2 - open) + 2);
    line.append(FirstLine.constData(), open).append(FirstLine.constData() + close + 2, FirstLine.size() - close - 2);
    // The signature may stand once more in the line (as a value of its own):
    // that element is not signed either.
    if (Signature.size() >= 20) {
        // The first 40 characters of the signature in capital hexadecimal.
        const QByteArray hex40 = Signature.left(20).toHex().toUpper();
        const qsizetype p = line.indexOf(hex40);
        if (p >= 0) {
            if (SecondPass && FLineCharCount == 82) {
                const qsizetype quote = line.lastIndexOf('"', p);
                if (quote >= 0)
                    line.remove(quote, 59);
            } else {
                const qsizetype brace = line.lastIndexOf('{', p);
                const qsizetype comma = brace >= 0 ? line.indexOf(',', brace) : -1;
                if (brace >= 0 && comma > brace)
                    line.remove(brace, comma - brace + 1);
            }
        }
    }
    JPKPart = line + "\r\n";
}

QByteArray TOnlineECRVerification::BuildPrintoutPart(const QByteArray& PRN, const QString& ErrorText) const
{
    QByteArray out;
    out.reserve(PRN.size());
    const qsizetype body = FLineCharCount > 0 ? FLineCharCount : 0;
    qsizetype pos = 0;
    do {
        if (PRN.size() - pos < 6 || PRN.size() - pos - 6 < body)
            throw EPrintoutFileReadError(ErrorText);
        const uint8_t kind = static_cast<uint8_t>(PRN[pos + 5]);
        if (kind != 3 && kind != 5)
            out.append(PRN.constData() + pos, 6 + body);
        pos += 6 + body;
    } while (pos < PRN.size());
    return out;
}

namespace {

// Everything one online check needs, read once and only when needed.
struct TOnlineParts {
    QByteArray FirstLine;
    QByteArray JPKPart;
    QByteArray Signature;
    TPMDocumentType Kind = TPMDocumentType::Unknown;
    std::function<QByteArray()> LoadPRN;
    std::function<QByteArray()> LoadMTD; // with its CR LF, or empty
    QString PrintoutErrorText;
    bool Loaded = false;
    QByteArray PrintoutPart;
    QByteArray MetadataPart;
};

} // namespace

using TDigestFn = std::function<QByteArray(std::initializer_list<const QByteArray*>)>;

static TJPKVerificationResult OnlineCheck(TOnlineECRVerification& V, TOnlineParts& P, EVP_PKEY* Key,
                                          const std::function<TJPKVerificationResult(EVP_PKEY*, const QByteArray&,
                                                                                     const QByteArray&)>& Verify,
                                          const TDigestFn& Sha256Of)
{
    if (!P.Loaded) {
        P.PrintoutPart = V.BuildPrintoutPart(P.LoadPRN(), P.PrintoutErrorText);
        P.MetadataPart = P.LoadMTD();
        P.Loaded = true;
    }
    TJPKVerificationResult r = Verify(Key, Sha256Of({&P.PrintoutPart, &P.JPKPart, &P.MetadataPart}), P.Signature);
    if (r == TJPKVerificationResult::jvrVerificationError && P.Kind == TPMDocumentType::NonFiscalPrintout) {
        QByteArray part, sig;
        V.BuildJPKPart(P.FirstLine, true, part, sig);
        r = Verify(Key, Sha256Of({&P.PrintoutPart, &part, &P.MetadataPart}), sig);
    }
    return r;
}

TJPKVerificationResult TOnlineECRVerification::Verify(const QString& DocumentFileName, TPMDocumentType Kind,
                                                      const QByteArray& JPK, const QByteArray& PRN,
                                                      const QByteArray& MTD, const QString& PrintoutErrorText)
{
    TOnlineParts p;
    Wrapped(
        [&]() {
            p.FirstLine = PMFirstLine(JPK);
            BuildJPKPart(p.FirstLine, false, p.JPKPart, p.Signature);
            return 0;
        },
        [&](const QString& cls, const QString& msg) {
            throw EJPKFileReadError(Format(rstrJPKReadErrorFile, DocumentFileName, cls, msg));
        });
    if (p.Signature.isEmpty())
        return TJPKVerificationResult::jvrSignatureNotFound;
    p.Kind = Kind;
    p.LoadPRN = [&PRN]() { return PRN; };
    p.LoadMTD = [&MTD]() { return MTD; };
    p.PrintoutErrorText = PrintoutErrorText;
    auto verify = [this](EVP_PKEY* k, const QByteArray& d, const QByteArray& s) { return VerifyDigest(k, d, s); };
    auto digest = [this](std::initializer_list<const QByteArray*> parts) { return Sha256Parts(parts); };
    return VerifyWithCertificates(DocumentFileName,
                                  [&](EVP_PKEY* key) { return OnlineCheck(*this, p, key, verify, digest); });
}

TJPKVerificationResult TOnlineECRVerification::VerifyPMData(const TPM& PM, int64_t DocumentIndex)
{
    if (PM.StorageType() == TPMStorageType::SeparateFiles)
        return VerifyPMFile(PM.StorageFolderName() + PM.GetFileName(DocumentIndex));
    TOnlineParts p;
    Wrapped(
        [&]() {
            QByteArray jpk;
            PM.LoadBytes(TPMDataType::JPK, DocumentIndex, jpk);
            if (jpk.isEmpty())
                throw EJPKNoLines(rstrJPKNoLines.Text());
            p.FirstLine = PMFirstLine(jpk);
            BuildJPKPart(p.FirstLine, false, p.JPKPart, p.Signature);
            return 0;
        },
        [&](const QString& cls, const QString& msg) {
            throw EJPKFileReadError(Format(rstrJPKReadErrorIndex, DocumentIndex, cls, msg));
        });
    if (p.Signature.isEmpty())
        return TJPKVerificationResult::jvrSignatureNotFound;
    p.Kind = PM.GetDocumentType(DocumentIndex);
    p.LoadPRN = [&]() {
        QByteArray b;
        PM.LoadBytes(TPMDataType::PRN, DocumentIndex, b);
        return b;
    };
    p.LoadMTD = [&]() {
        QByteArray b;
        if (PM.MTDExists(DocumentIndex)) {
            PM.LoadBytes(TPMDataType::MTD, DocumentIndex, b);
            b += "\r\n";
        }
        return b;
    };
    p.PrintoutErrorText = Format(rstrPrintoutReadErrorJPKId, PM.GetJPKId(DocumentIndex));
    auto verify = [this](EVP_PKEY* k, const QByteArray& d, const QByteArray& s) { return VerifyDigest(k, d, s); };
    auto digest = [this](std::initializer_list<const QByteArray*> parts) { return Sha256Parts(parts); };
    return VerifyWithCertificates(PM.GetFileName(DocumentIndex),
                                  [&](EVP_PKEY* key) { return OnlineCheck(*this, p, key, verify, digest); });
}

TJPKVerificationResult TOnlineECRVerification::VerifyPMFile(const QString& FileName)
{
    TOnlineParts p;
    Wrapped(
        [&]() {
            const QByteArray jpk = ReadFile(FileName);
            if (jpk.isEmpty())
                throw EJPKNoLines(rstrJPKNoLines.Text());
            p.FirstLine = PMFirstLine(jpk);
            BuildJPKPart(p.FirstLine, false, p.JPKPart, p.Signature);
            return 0;
        },
        [&](const QString& cls, const QString& msg) {
            throw EJPKFileReadError(Format(rstrJPKReadErrorFile, FileName, cls, msg));
        });
    if (p.Signature.isEmpty())
        return TJPKVerificationResult::jvrSignatureNotFound;
    const QString name = QFileInfo(FileName).fileName();
    p.Kind = PMInfo().GetTypeByFileName(name);
    const QString prnFile = TPMInfo::GetPrintoutFileName(FileName);
    p.LoadPRN = [prnFile]() { return ReadFile(prnFile); };
    p.LoadMTD = [&FileName]() {
        const QString mtdFile = TPMInfo::GetMetaDataFileName(FileName);
        const QFileInfo info(mtdFile);
        if (!info.isFile() || info.size() == 0)
            return QByteArray();
        QFile f(mtdFile);
        QByteArray b;
        if (f.open(QIODevice::ReadOnly))
            b = f.read(info.size());
        if (b.size() < info.size())
            throw EMetaDataFileReadError(Format(rstrMetaDataReadErrorFile, mtdFile));
        return b + "\r\n";
    };
    p.PrintoutErrorText = Format(rstrPrintoutReadErrorFile, prnFile);
    auto verify = [this](EVP_PKEY* k, const QByteArray& d, const QByteArray& s) { return VerifyDigest(k, d, s); };
    auto digest = [this](std::initializer_list<const QByteArray*> parts) { return Sha256Parts(parts); };
    return VerifyWithCertificates(name, [&](EVP_PKEY* key) { return OnlineCheck(*this, p, key, verify, digest); });
}

// ---------------------------------------------------------------------------
// TVirtualECRVerification

void TVirtualECRVerification::LoadJWS(const QByteArray& JWS, QByteArray& Digest, QByteArray& Signature)
{
    Digest.clear();
    Signature.clear();
    const qsizetype first = JWS.indexOf('.');
    const qsizetype second = first >= 0 ? JWS.indexOf('.', first + 1) : -1;
    if (second < 0)
        return;
    const QByteArray signedPart = JWS.left(second);
    Digest = Sha256Of({&signedPart});
    Signature = TConverter::Base64BytesToBytes(TConverter::Base64URLToBase64(JWS.mid(second + 1)));
}

QByteArray TVirtualECRVerification::SignedValues(const QByteArray& JPK, TPMDocumentType Kind, QByteArray* SignatureHex)
{
    const std::unique_ptr<TJSONValue> root = TPM::ParseJPKObject(PMFirstLine(JPK));
    QString nip, nrUnik;
    if (const TJSONValue* podmiot = FindJSONObject(*root, QStringLiteral("podmiot1"))) {
        nip = ValueText(podmiot->Member(QByteArrayLiteral("NIP")));
        nrUnik = ValueText(podmiot->Member(QByteArrayLiteral("nrUnik")));
    }
    const TJSONValue* content = FindJSONArray(*root, QStringLiteral("content"));
    if (!content)
        throw EJPKContentMissing(rstrJPKContentMissing.Text());

    std::vector<const char*> keys;
    switch (Kind) {
    case TPMDocumentType::FiscalReport:
        keys = {"dataFisk", "sumaZm", "serwID"};
        break;
    case TPMDocumentType::CancelledReceipt:
    case TPMDocumentType::Invoice:
    case TPMDocumentType::CancelledInvoice:
        keys = {"nrDok", "podsum.sumaBrutto", "zakSprzed"};
        break;
    case TPMDocumentType::DailyReport:
        keys = {"sprzedBrutto", "podatekNal", "zakRap"};
        break;
    case TPMDocumentType::NonFiscalPrintout:
        keys = {"nrDok", "zak"};
        break;
    default:
        break;
    }
    const QByteArray contentName = PMInfo().GetContentNameByType(Kind).toUtf8();
    QStringList values(static_cast<qsizetype>(keys.size()));
    QString rsa;
    for (const TJSONValue& el : content->Items()) {
        if (!el.IsObject())
            continue;
        for (size_t i = 0; i < el.Count(); ++i) {
            if (el.Keys()[i] != contentName || !el.Items()[i].IsObject())
                continue;
            const TJSONValue& body = el.Items()[i];
            for (size_t k = 0; k < keys.size(); ++k) {
                const QByteArray key(keys[k]);
                const qsizetype dot = key.indexOf('.');
                const TJSONValue* v = nullptr;
                if (dot < 0) {
                    v = body.Member(key);
                } else if (const TJSONValue* sub = body.Member(key.left(dot)); sub && sub->IsObject()) {
                    v = sub->Member(key.mid(dot + 1));
                }
                values[static_cast<qsizetype>(k)] = ValueText(v);
            }
            const TJSONValue* podpis = body.Member(QByteArrayLiteral("podpis"));
            rsa = podpis && podpis->IsObject() ? ValueText(podpis->Member(QByteArrayLiteral("RSA"))) : QString();
        }
    }
    QString joined = TrimUpper(nip) + TrimUpper(nrUnik);
    for (const QString& v : values)
        joined += TrimUpper(v);
    if (SignatureHex)
        *SignatureHex = rsa.toLatin1();
    return TConverter::CharsToBytes(joined);
}

void TVirtualECRVerification::LoadJPK(const QByteArray& JPK, TPMDocumentType Kind, QByteArray& Digest,
                                      QByteArray& Signature)
{
    QByteArray hex;
    const QByteArray text = SignedValues(JPK, Kind, &hex);
    Digest = Sha256Of({&text});
    Signature = HexPairsToBytes(hex);
}

TJPKVerificationResult TVirtualECRVerification::Verify(const QString& DocumentFileName, TPMDocumentType Kind,
                                                       const QByteArray& Data)
{
    if (Kind == TPMDocumentType::Unknown || Kind == TPMDocumentType::Event)
        return TJPKVerificationResult::jvrSignatureNotFound;
    QByteArray digest, signature;
    if (Kind == TPMDocumentType::Receipt)
        LoadJWS(Data, digest, signature);
    else
        Wrapped(
            [&]() {
                LoadJPK(Data, Kind, digest, signature);
                return 0;
            },
            [&](const QString& cls, const QString& msg) {
                throw EJPKFileReadError(Format(rstrJPKReadErrorFile, DocumentFileName, cls, msg));
            });
    if (signature.isEmpty())
        return TJPKVerificationResult::jvrSignatureNotFound;
    return VerifyWithCertificates(DocumentFileName,
                                  [&](EVP_PKEY* key) { return VerifyDigest(key, digest, signature); });
}

TJPKVerificationResult TVirtualECRVerification::VerifyPMData(const TPM& PM, int64_t DocumentIndex)
{
    if (PM.StorageType() == TPMStorageType::SeparateFiles)
        return VerifyPMFile(PM.StorageFolderName() + PM.GetFileName(DocumentIndex));
    const TPMDocumentType kind = PM.GetDocumentType(DocumentIndex);
    if (kind == TPMDocumentType::Unknown || kind == TPMDocumentType::Event)
        return TJPKVerificationResult::jvrSignatureNotFound;
    QByteArray digest, signature;
    if (kind == TPMDocumentType::Receipt) {
        Wrapped(
            [&]() {
                QByteArray jws;
                PM.LoadBytes(TPMDataType::JWS, DocumentIndex, jws);
                LoadJWS(jws, digest, signature);
                return 0;
            },
            [&](const QString& cls, const QString& msg) {
                throw EJWSFileReadError(Format(rstrJWSReadErrorIndex, QString::number(DocumentIndex), cls, msg));
            });
    } else {
        Wrapped(
            [&]() {
                QByteArray jpk;
                PM.LoadBytes(TPMDataType::JPK, DocumentIndex, jpk);
                LoadJPK(jpk, kind, digest, signature);
                return 0;
            },
            [&](const QString& cls, const QString& msg) {
                throw EJPKFileReadError(Format(rstrJPKReadErrorIndex, DocumentIndex, cls, msg));
            });
    }
    if (signature.isEmpty())
        return TJPKVerificationResult::jvrSignatureNotFound;
    return VerifyWithCertificates(PM.GetFileName(DocumentIndex),
                                  [&](EVP_PKEY* key) { return VerifyDigest(key, digest, signature); });
}

TJPKVerificationResult TVirtualECRVerification::VerifyPMFile(const QString& FileName)
{
    const QString name = QFileInfo(FileName).fileName();
    int64_t id = 0;
    TDateTime when = 0;
    TPMDocumentType kind = TPMDocumentType::Unknown;
    PMInfo().ParsePMDocFileName(name, id, when, kind);
    if (kind == TPMDocumentType::Unknown || kind == TPMDocumentType::Event)
        return TJPKVerificationResult::jvrSignatureNotFound;
    QByteArray digest, signature;
    if (kind == TPMDocumentType::Receipt) {
        Wrapped(
            [&]() {
                LoadJWS(ReadFile(TPMInfo::GetReceiptJWSFileName(FileName)), digest, signature);
                return 0;
            },
            [&](const QString& cls, const QString& msg) {
                throw EJWSFileReadError(Format(rstrJWSReadErrorFile, FileName, cls, msg));
            });
    } else {
        Wrapped(
            [&]() {
                LoadJPK(ReadFile(FileName), kind, digest, signature);
                return 0;
            },
            [&](const QString& cls, const QString& msg) {
                throw EJPKFileReadError(Format(rstrJPKReadErrorFile, FileName, cls, msg));
            });
    }
    if (signature.isEmpty())
        return TJPKVerificationResult::jvrSignatureNotFound;
    return VerifyWithCertificates(name, [&](EVP_PKEY* key) { return VerifyDigest(key, digest, signature); });
}
