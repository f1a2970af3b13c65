/*
 * Checks the signatures of protected-memory documents against the RSA public key of the device
 * data certificate valid at the document's sign time. TVerification picks that certificate from
 * the folder by sign time, tries the chosen certificate and then the next one, and verifies a
 * SHA-256 digest with PKCS#1 padding. Check turns any exception into a load-error outcome with
 * text. TCertificateKeyCache, which verifiers may share, keeps folder listings and keys under a
 * reader-writer lock. TOnlineECRVerification digests the printout records, the JPK first line with
 * its signature element removed, and the metadata; TVirtualECRVerification digests the JWS head or
 * the trimmed, upper-cased values of the JPK joined together.
 */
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

#include <QByteArrayMatcher>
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
#include <cstring>
#include <string_view>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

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

// A null result of the fetch is kept as well and is not fetched again.
const EVP_MD* Sha256()
{
    // Fetched once: every digest after that looks nothing up.
    static const TEvpMdPtr md(EVP_MD_fetch(nullptr, "SHA256", nullptr));
    return md.get();
}

// Empty views are skipped; an OpenSSL failure is reported as std::bad_alloc, which Wrapped and
// Check then report as a load error.
void DigestUpdate(EVP_MD_CTX* Context, QByteArrayView Bytes)
{
    if (!Bytes.isEmpty() && EVP_DigestUpdate(Context, Bytes.data(), static_cast<size_t>(Bytes.size())) <= 0)
        throw std::bad_alloc();
}

void DigestInit(EVP_MD_CTX* Context)
{
    // A null context, which is what a failed EVP_MD_CTX_new gives, is reported the same way.
    if (!Context || EVP_DigestInit_ex(Context, Sha256(), nullptr) <= 0)
        throw std::bad_alloc();
}

QByteArray DigestFinal(EVP_MD_CTX* Context)
{
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    // n is the digest length, 32 bytes for SHA-256.
    if (EVP_DigestFinal_ex(Context, out, &n) <= 0)
        throw std::bad_alloc();
    return QByteArray(reinterpret_cast<const char*>(out), static_cast<qsizetype>(n));
}

// Reused: a context of the caller's (one thread), else a new one.
QByteArray Sha256Of(std::initializer_list<QByteArrayView> Parts, EVP_MD_CTX* Reused = nullptr)
{
    // made stays null when the caller passes a context, so only a context made here is freed.
    TEvpMdCtxPtr made(Reused ? nullptr : EVP_MD_CTX_new());
    EVP_MD_CTX* ctx = Reused ? Reused : made.get();
    // The init resets the context, so a reused one carries nothing over from an earlier digest.
    DigestInit(ctx);
    for (QByteArrayView p : Parts)
        DigestUpdate(ctx, p);
    return DigestFinal(ctx);
}

int HexDigit(char c)
{
    // Built once: a 256-entry table holding -1 for every byte that is not a hexadecimal digit, so
    // callers can OR results together and test the sign.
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

// Pairs of hexadecimal digits as bytes into o (Size / 2 bytes); an odd last
// character is ignored and a pair that is no hexadecimal number raises the
// conversion error.
void HexPairsToBytes(const char* Hex, qsizetype Size, char* o)
{
    // Checked once at the end: a signature is hundreds of digits.
    int bad = 0;
    // Shared by both loops, so the scalar loop goes on where the vector loop stopped.
    qsizetype i = 0;
#ifdef __SSE2__
    // Sixteen digits at a time: each digit's value, then the pairs joined.
    const __m128i zero = _mm_set1_epi8('0' - 1), nine = _mm_set1_epi8('9' + 1);
    // The bounds lie one outside each range because SSE2 compares only strictly. The comparisons
    // are signed, so bytes from 0x80 up count as negative and fall outside both ranges.
    const __m128i a = _mm_set1_epi8('a' - 1), f = _mm_set1_epi8('f' + 1), lower = _mm_set1_epi8(0x20);
    const __m128i digitBase = _mm_set1_epi8('0'), letterBase = _mm_set1_epi8('a' - 10);
    const __m128i lowBytes = _mm_set1_epi16(0x00FF);
    for (; i + 16 <= Size; i += 16) {
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Hex + i));
        // Setting bit 0x20 folds 'A'..'F' onto 'a'..'f'; digits are tested on the unfolded byte.
        const __m128i l = _mm_or_si128(c, lower);
        const __m128i isDigit = _mm_and_si128(_mm_cmpgt_epi8(c, zero), _mm_cmplt_epi8(c, nine));
        const __m128i isLetter = _mm_and_si128(_mm_cmpgt_epi8(l, a), _mm_cmplt_epi8(l, f));
        // A single bad character among the 16 sets bad and stops the loop. That block is not
        // written, the scalar loop is skipped, and the slow pass starts again from 0.
        if (_mm_movemask_epi8(_mm_or_si128(isDigit, isLetter)) != 0xFFFF) {
            bad = -1;
            break;
        }
        // Each mask is all ones or all zeros per byte, so each byte takes either its digit value
        // or its letter value.
        const __m128i v = _mm_or_si128(_mm_and_si128(isDigit, _mm_sub_epi8(c, digitBase)),
                                       _mm_and_si128(isLetter, _mm_sub_epi8(l, letterBase)));
        // Little-endian lanes: the first digit of a pair is the low byte.
        const __m128i pairs =
            _mm_or_si128(_mm_slli_epi16(_mm_and_si128(v, lowBytes), 4), _mm_srli_epi16(v, 8));
        // Each 16-bit pair is at most 255, so the saturating pack is exact. Example: "1f" is 0x01
        // low and 0x0F high, (0x01 << 4) | 0x0F = 0x1F. The low eight bytes are the eight output
        // bytes.
        _mm_storel_epi64(reinterpret_cast<__m128i*>(o + i / 2), _mm_packus_epi16(pairs, pairs));
    }
#endif
    // Handles the remaining digits, and all of them without SSE2. Any -1 makes bad negative, and
    // bytes written while bad is negative are rewritten by the slow pass.
    for (; bad >= 0 && i + 1 < Size; i += 2) {
        const int hi = HexDigit(Hex[i]), lo = HexDigit(Hex[i + 1]);
        bad |= hi | lo;
        o[i / 2] = static_cast<char>(hi << 4 | (lo & 15));
    }
    // An odd trailing character is never read.
    if (bad >= 0)
        return;
    // Valid pairs are decoded directly; an invalid pair goes to the common conversion, whose error
    // propagates.
    for (i = 0; i + 1 < Size; i += 2) {
        const int hi = HexDigit(Hex[i]), lo = HexDigit(Hex[i + 1]);
        if ((hi | lo) < 0) {
            // The exact rules (and the error text) of the common conversion.
            o[i / 2] = static_cast<char>(
                TConverter::HexStrToStr(QString::fromLatin1(Hex + i, 2)).at(0).unicode() & 0xFF);
            continue;
        }
        o[i / 2] = static_cast<char>(hi << 4 | lo);
    }
}

QByteArray HexPairsToBytes(const QByteArray& Hex)
{
    // Size / 2 bytes, rounded down: 513 digits give 256 bytes.
    QByteArray out(Hex.size() / 2, Qt::Uninitialized);
    HexPairsToBytes(Hex.constData(), Hex.size(), out.data());
    return out;
}

// A value read as text: a string's content, a number as written, the words
// true, false and null; objects, arrays and a missing value give nothing.
QString VerifiedValueText(const TJSONValue* v)
{
    if (!v)
        return QString();
    // A number gives its text as written, so "1.50" stays "1.50" and is not normalised.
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
    // Code units up to 32 count as blanks and control characters.
    while (b < e && s.at(b).unicode() <= 32)
        ++b;
    while (e > b && s.at(e - 1).unicode() <= 32)
        --e;
    QString r = s.mid(b, e - b);
    // Only ASCII a-z change, so other letters keep their case: " ab1 " gives "AB1".
    for (QChar& c : r)
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - 32);
    return r;
}

QByteArray ReadFile(const QString& FileName)
{
    return PMReadDocumentFile(FileName);
}

QString WithSlash(const QString& folder)
{
    // An empty folder stays empty, so the path is then the bare name; "certs" becomes "certs/".
    return folder.isEmpty() || folder.endsWith(u'/') ? folder : folder + u'/';
}

// The sign time as the certificate choice compares it: the file-name form of
// TConverter::DateTimeToStr(Value, false, false), written into a buffer of
// the caller's (once per check, so without the general formatting).
struct TSignTimeText {
    // Exactly "YYYY-MM-DD HH·MM·SS": 4 + 1 + 2 + 1 + 2 + 1 + 2 + 1 + 2 + 1 + 2 = 19 characters.
    char16_t Buffer[19];
    QString Other; // a date the fixed form cannot hold

    explicit TSignTimeText(TDateTime Value)
    {
        TDateTimeParts p;
        // A date that cannot be decoded, or a year outside 0..9999, does not fit four digits and
        // goes through the general formatting.
        if (!TryDecodeDateTime(Value, p) || p.Year < 0 || p.Year > 9999) {
            Other = TConverter::DateTimeStrToFileNameStr(TConverter::DateTimeToStr(Value, false, false));
            return;
        }
        char16_t* d = Buffer;
        // Digits are written right to left with zero padding: put(7, 2, '-') writes "07-".
        auto put = [&d](int v, int digits, char16_t after) {
            for (int i = digits - 1; i >= 0; --i, v /= 10)
                d[i] = char16_t(u'0' + v % 10);
            d += digits;
            if (after)
                *d++ = after;
        };
        put(p.Year, 4, u'-');
        put(p.Month, 2, u'-');
        put(p.Day, 2, u' ');
        put(p.Hour, 2, u'\u00B7');
        put(p.Minute, 2, u'\u00B7');
        put(p.Second, 2, 0);
    }
    // While Other is null, the fixed buffer is the text.
    QStringView View() const { return Other.isNull() ? QStringView(Buffer, 19) : QStringView(Other); }
};

TEvpPkeyCtxPtr NewVerifyContext(EVP_PKEY* Key)
{
    TEvpPkeyCtxPtr ctx(EVP_PKEY_CTX_new(Key, nullptr));
    // SHA-256 is set as the signature digest, so EVP_PKEY_verify checks a PKCS#1 v1.5 signature
    // over a given 32-byte digest. Any failing step gives null.
    if (ctx && EVP_PKEY_verify_init(ctx.get()) > 0 && EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING) > 0 &&
        EVP_PKEY_CTX_set_signature_md(ctx.get(), EVP_sha256()) > 0)
        return ctx;
    return nullptr;
}

// Runs Action; any failure becomes Raise(class name, message).
template <class Fn, class Raise>
auto Wrapped(Fn&& Action, Raise&& RaiseAs)
{
    // The return type is that of Action. Exceptions of any other type pass through unmapped.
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

TDateTime TVerification::SignTimeOfFileName(QStringView DocumentFileName)
{
    // Only '/' separates folders; a backslash stays part of the name.
    qsizetype slash = DocumentFileName.size();
    while (slash > 0 && DocumentFileName[slash - 1] != u'/')
        --slash;
    const QStringView name = DocumentFileName.mid(slash);
    // Digits where the catalogue reads the date (characters 10-19) and the
    // time (21-32) give the numbers it reads; anything else goes its way.
    static constexpr int8_t Fields[][2] = {{9, 4}, {14, 2}, {17, 2}, {20, 2}, {23, 2}, {26, 2}, {29, 3}};
    int v[7];
    // Names shorter than 32 characters take the slow path. Only the digit positions are checked,
    // not the separators between them (indexes 13, 16, 19, 22, 25 and 28).
    bool plain = name.size() >= 32;
    for (int f = 0; plain && f < 7; ++f) {
        v[f] = 0;
        for (int i = Fields[f][0]; plain && i < Fields[f][0] + Fields[f][1]; ++i) {
            const char16_t c = name[i].unicode();
            plain = c >= u'0' && c <= u'9';
            v[f] = v[f] * 10 + (c - u'0');
        }
    }
    // Id and kind are parsed but dropped; only the date-time is returned.
    if (!plain) {
        int64_t id = 0;
        TDateTime when = 0;
        TPMDocumentType kind = TPMDocumentType::Unknown;
        PMInfo().ParsePMDocFileName(name.toString(), id, when, kind);
        return when;
    }
    TDateTime date = 0, time = 0;
    // An impossible date or time, such as month 13 or hour 25, makes that half 0, so a bad time
    // leaves midnight of the date.
    if (!TryEncodeDate(v[0], v[1], v[2], date))
        date = 0;
    if (!TryEncodeTime(v[3], v[4], v[5], v[6], time))
        time = 0;
    return date + time;
}

TDateTime TVerification::SignTimeOfStoredDocument(int64_t JPKId, TDateTime DateAndTime)
{
    // The file name of a stored document holds the id in eight digits and the
    // decoded date and time: read back, they are those parts again.
    TDateTimeParts p;
    // Ids beyond eight digits and dates outside the fixed form go through the real file name and
    // back, so both paths yield what the file name would.
    if (JPKId < 0 || JPKId > 99999999 || !TryDecodeDateTime(DateAndTime, p) || p.Year < 0 || p.Year > 9999)
        return SignTimeOfFileName(TPMInfo::MakePMDocFileName(JPKId, DateAndTime, 0));
    TDateTime date = 0, time = 0;
    if (!TryEncodeDate(p.Year, p.Month, p.Day, date))
        date = 0;
    // Milliseconds are kept, matching the three digits the file name holds.
    if (!TryEncodeTime(p.Hour, p.Minute, p.Second, p.Millisecond, time))
        time = 0;
    return date + time;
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
    // Both load results fall here and show the load-error text with an empty detail.
    default:
        return Format(rstrVerificationDataLoadError, QString());
    }
}

QString TVerificationOutcome::Text() const
{
    // Load results put Detail inside their own text; other results add it on a new line only when
    // it is non-empty.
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
        // Lookup under the shared lock only. The listing is made outside any lock, so two threads
        // may list the same folder; try_emplace keeps the first entry and drops the other.
        std::shared_lock lock(FLock);
        auto it = FFolders.find(Folder);
        if (it != FFolders.end())
            return it->second;
    }
    // The rule of TDeviceCertificates::LoadDataCertificateFromFolder.
    TFolder f;
    // Only names ending in .043 or .053 are candidates.
    f.Candidates = ListCertificateFiles(Folder, {QStringLiteral(".043"), QStringLiteral(".053")});
    std::unique_lock lock(FLock);
    return FFolders.try_emplace(Folder, std::move(f)).first->second;
}

TCertificateKeyCache::TCandidates TCertificateKeyCache::Candidates(const QString& Folder)
{
    // Returns a copy of the listing, so the caller may keep it without the lock.
    return FolderOf(Folder).Candidates;
}

QString TCertificateKeyCache::Choose(const TCandidates& Candidates, TDateTime SignDateAndTime, bool NextCertificate)
{
    const qsizetype i = ChooseCertificateIndex(Candidates, TSignTimeText(SignDateAndTime).View(), NextCertificate);
    // No index gives an empty name, which callers read as "certificate not found".
    return i < 0 ? QString() : Candidates[size_t(i)].second;
}

QString TCertificateKeyCache::ChooseDataCertificate(const QString& Folder, TDateTime SignDateAndTime,
                                                    bool NextCertificate)
{
    return Choose(FolderOf(Folder).Candidates, SignDateAndTime, NextCertificate);
}

EVP_PKEY* TCertificateKeyCache::Key(const QString& Folder, const QString& Name)
{
    // Keys are cached by full path, so the same name in two folders gives two entries.
    const QString path = WithSlash(Folder) + Name;
    {
        std::shared_lock lock(FLock);
        auto it = FKeys.find(path);
        if (it != FKeys.end())
            return it->second.get();
    }
    const QByteArray der = ReadCertificateFile(path);
    // A null key, from an unreadable certificate, is cached too, so a broken file is read only
    // once.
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
    // Listing positions and remembered keys belong to the old cache, so they are dropped and
    // reloaded on the next Attempt.
    FCache = std::move(Cache);
    FCandidatesLoaded = false;
    FCandidates.clear();
    FKeyMemo.clear();
    FLastCandidate = -1;
}

EVP_MD_CTX* TVerification::DigestContext()
{
    // Made on first use and reused for every digest of CheckSource on this verifier.
    if (!FDigest)
        FDigest.reset(EVP_MD_CTX_new());
    return FDigest.get();
}

QByteArray TVerification::CalculateSHA256(const QByteArray& Data)
{
    return Sha256Of({Data});
}

EVP_PKEY* TVerification::GetPublicKey(const QByteArray& Certificate)
{
    // DER -> PEM: Base64 in lines of 64 characters between the armour lines.
    const QByteArray b64 = Certificate.toBase64();
    QByteArray pem = QByteArrayLiteral("-----BEGIN CERTIFICATE-----\r\n");
    // Lines of 64 characters joined by CR LF: a 1000-byte DER gives 1336 Base64 characters, 20
    // full lines and one of 56.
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
    // X509_get_pubkey returns a new reference that the caller owns; a DER that does not parse
    // gives null.
    return cert ? X509_get_pubkey(cert.get()) : nullptr;
}

bool TVerification::LoadCertificate(const QString& DocumentFileName, QByteArray& Certificate, bool NextCertificate)
{
    std::unique_ptr<TDeviceCertificates> certs = TDeviceCertificates::Create();
    // Goes through TDeviceCertificates rather than the key cache, with the sign time read from the
    // file name.
    if (!certs->LoadDataCertificateFromFolder(FCertificatesFolder, SignTimeOfFileName(DocumentFileName),
                                              NextCertificate))
        return false;
    Certificate = certs->DataCertificate();
    return true;
}

TJPKVerificationResult TVerification::VerifyDigest(EVP_PKEY* Key, const QByteArray& Digest,
                                                   const QByteArray& Signature)
{
    return VerifyDigest(Key, reinterpret_cast<const unsigned char*>(Digest.constData()), size_t(Digest.size()),
                        Signature.constData(), size_t(Signature.size()));
}

TJPKVerificationResult TVerification::VerifyDigest(EVP_PKEY* Key, const unsigned char* Digest, size_t DigestSize,
                                                   const char* Signature, size_t SignatureSize)
{
    // A missing key counts as a signature mismatch, not as a load error.
    if (!Key)
        return TJPKVerificationResult::jvrVerificationError;
    EVP_PKEY_CTX* ctx = nullptr;
    TEvpPkeyCtxPtr single;
    // Contexts are kept per key pointer in this verifier only; without a cache each call prepares
    // and frees its own context.
    if (FCache) {
        // Keys of a shared cache live as long as the cache: one prepared
        // context per key serves every later check.
        auto it = FContexts.find(Key);
        if (it == FContexts.end()) {
            // On a copy of the key of this verifier's own: verifiers on other
            // threads then share no key object (and none of its locks). The
            // context holds its own reference to the copy.
            const TEvpPkeyPtr copy(EVP_PKEY_dup(Key));
            // If the copy fails, the context is built on the shared key itself.
            TEvpPkeyCtxPtr made = NewVerifyContext(copy ? copy.get() : Key);
            ctx = made.get();
            // A context that failed to build is not stored, so the next call tries again.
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
    // Only a positive result means a match; 0 and negative results are both a mismatch.
    const int r =
        EVP_PKEY_verify(ctx, reinterpret_cast<const unsigned char*>(Signature), SignatureSize, Digest, DigestSize);
    return r > 0 ? TJPKVerificationResult::jvrVerificationSuccess : TJPKVerificationResult::jvrVerificationError;
}

TJPKVerificationResult TVerification::Attempt(TDateTime SignTime, bool NextCertificate,
                                              const std::function<TJPKVerificationResult(EVP_PKEY*)>& Check)
{
    // Cleared so that LastCertificateFile and the broken-key flag describe this attempt only.
    FLastCandidate = -1;
    FLastCertificateFile.clear();
    FLastKeyBroken = false;
    EVP_PKEY* key = nullptr;
    if (!FCache) {
        // Without a shared cache the folder is listed and the certificate
        // read afresh for this check.
        TCertificateKeyCache own;
        FLastCertificateFile = own.ChooseDataCertificate(FCertificatesFolder, SignTime, NextCertificate);
        if (FLastCertificateFile.isEmpty())
            return TJPKVerificationResult::jvrCertificateNotFound;
        // The key belongs to the local cache and is freed when this function returns, after Check
        // has run, so Check must not keep it.
        key = own.Key(FCertificatesFolder, FLastCertificateFile);
        if (!key) {
            FLastKeyBroken = true;
            return TJPKVerificationResult::jvrVerificationError;
        }
        return Check(key);
    }
    // With a shared cache: its listing and the keys asked for are kept here,
    // by position in the listing, so that a check takes no lock and copies
    // no text.
    if (!FCandidatesLoaded) {
        FCandidates = FCache->Candidates(FCertificatesFolder);
        FKeyMemo.assign(FCandidates.size(), TKeyMemo());
        FCandidatesLoaded = true;
    }
    const qsizetype chosen = ChooseCertificateIndex(FCandidates, TSignTimeText(SignTime).View(), NextCertificate);
    if (chosen < 0)
        return TJPKVerificationResult::jvrCertificateNotFound;
    FLastCandidate = chosen;
    TKeyMemo& memo = FKeyMemo[size_t(chosen)];
    // Asked tells "not asked yet" from "asked and got null", so a broken certificate is asked for
    // once.
    if (!memo.Asked) {
        memo.Key = FCache->Key(FCertificatesFolder, FCandidates[size_t(chosen)].second);
        memo.Asked = true;
    }
    if (!memo.Key) {
        FLastKeyBroken = true;
        return TJPKVerificationResult::jvrVerificationError;
    }
    return Check(memo.Key);
}

QString TVerification::LastCertificateFile() const
{
    // Empty when no certificate was chosen.
    return FLastCandidate >= 0 ? FCandidates[size_t(FLastCandidate)].second : FLastCertificateFile;
}

TJPKVerificationResult TVerification::VerifyWithCertificates(
    TDateTime SignTime, const std::function<TJPKVerificationResult(EVP_PKEY*)>& Check)
{
    const TJPKVerificationResult first = Attempt(SignTime, false, Check);
    // Only a mismatch or a broken key leads to the next certificate. "Certificate not found",
    // "signature not found" and success return at once.
    if (first != TJPKVerificationResult::jvrVerificationError)
        return first;
    return Attempt(SignTime, true, Check);
}

TJPKVerificationResult TVerification::VerifyWithCertificates(
    const QString& DocumentFileName, const std::function<TJPKVerificationResult(EVP_PKEY*)>& Check)
{
    return VerifyWithCertificates(SignTimeOfFileName(DocumentFileName), Check);
}

TVerificationOutcome TVerification::Check(const std::function<TJPKVerificationResult()>& Verify)
{
    TVerificationOutcome out;
    // Cleared so that an exception thrown before any Attempt reports no stale certificate.
    FLastCandidate = -1;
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
    // Every result except "signature not found" reports the last certificate, empty if none was
    // chosen.
    if (out.Result != TJPKVerificationResult::jvrSignatureNotFound)
        out.CertificateFile = LastCertificateFile();
    // A broken key replaces the detail with text naming the certificate file.
    if (FLastKeyBroken && out.Result == TJPKVerificationResult::jvrVerificationError)
        out.Detail = Format(rstrVerificationCertificateBroken, out.CertificateFile);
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

bool TOnlineECRVerification::CutJPKLine(QByteArrayView FirstLine, bool SecondPass, std::string& Line,
                                        std::string& Signature) const
{
    Line.clear();
    Signature.clear();
    // Skipping by the opening's length: it stands near the line's end.
    static const QByteArrayMatcher opening(SignatureOpening);
    // No opening means no signature.
    const qsizetype open = opening.indexIn(FirstLine);
    if (open < 0)
        return false;
    // The element ends at the first quote followed by a closing brace. Of
    // the opening's own quotes only the last can be (with no signature
    // after it); else the search starts at the signature's end.
    const qsizetype sigStart = open + SignatureOpening.size();
    qsizetype sigEnd = FirstLine.indexOf('"', sigStart);
    // If '}' follows the opening at once, the opening's own last quote ends the element; otherwise
    // the search starts at the quote ending the signature.
    qsizetype close = sigStart < FirstLine.size() && FirstLine[sigStart] == '}' ? sigStart - 1 : sigEnd;
    // Finds the first quote followed by '}'. Example: in {"a":1,"podpis":{"RSA":"AB12"}}, the
    // quote after AB12 is followed by '}', and the result is {"a":1}.
    while (close >= 0 && (close + 1 >= FirstLine.size() || FirstLine[close + 1] != '}'))
        close = FirstLine.indexOf('"', close + 1);
    // An element that never closes gives no signature.
    if (close < 0)
        return false;
    // Without a closing quote the signature digits run to the line's end.
    if (sigEnd < 0)
        sigEnd = FirstLine.size();
    // An odd digit count is rounded down.
    Signature.resize(size_t((sigEnd - sigStart) / 2));
    // A non-hexadecimal digit raises the conversion error, which CheckSource reports through
    // RaiseJPKError.
    HexPairsToBytes(FirstLine.data() + sigStart, sigEnd - sigStart, Signature.data());

    Line.reserve(size_t(FirstLine.size() + 2));
    // The text before the opening, then the text after the closing quote and brace.
    Line.append(FirstLine.data(), size_t(open)).append(FirstLine.data() + close + 2, size_t(FirstLine.size() - close - 2));
    // The signature may stand once more in the line (as a value of its own):
    // that element is not signed either.
    if (Signature.size() >= 20) {
        // The first 40 characters of the signature in capital hexadecimal.
        static const char Digits[] = "0123456789ABCDEF";
        // The copy is searched case-sensitively, so only a capital-hexadecimal copy is found.
        char hex40[40];
        for (int i = 0; i < 20; ++i) {
            hex40[2 * i] = Digits[uint8_t(Signature[size_t(i)]) >> 4];
            hex40[2 * i + 1] = Digits[uint8_t(Signature[size_t(i)]) & 15];
        }
        const QByteArrayView line(Line.data(), qsizetype(Line.size()));
        const size_t found = std::string_view(Line).find(std::string_view(hex40, 40));
        const qsizetype p = found == std::string_view::npos ? -1 : qsizetype(found);
        if (p >= 0) {
            // The second pass with 82-character lines removes 59 characters from the quote before
            // the copy (erase stops at the string's end). Otherwise the text from the brace before
            // the copy up to and including the next comma is removed.
            if (SecondPass && FLineCharCount == 82) {
                const qsizetype quote = line.lastIndexOf('"', p);
                if (quote >= 0)
                    Line.erase(size_t(quote), 59);
            } else {
                const qsizetype brace = line.lastIndexOf('{', p);
                const qsizetype comma = brace >= 0 ? line.indexOf(',', brace) : -1;
                if (brace >= 0 && comma > brace)
                    Line.erase(size_t(brace), size_t(comma - brace + 1));
            }
        }
    }
    // The signed line ends in CR LF.
    Line += "\r\n";
    return true;
}

void TOnlineECRVerification::BuildJPKPart(const QByteArray& FirstLine, bool SecondPass, QByteArray& JPKPart,
                                          QByteArray& Signature) const
{
    std::string line, signature;
    JPKPart.clear();
    Signature.clear();
    // Both outputs stay empty when the line has no signature element.
    if (!CutJPKLine(FirstLine, SecondPass, line, signature))
        return;
    JPKPart = QByteArray(line.data(), qsizetype(line.size()));
    Signature = QByteArray(signature.data(), qsizetype(signature.size()));
}

namespace {

// Calls Run(offset, size) for every run of whole printout records that enter
// the signed data (all but those of kinds 3 and 5, headers included); raises
// EPrintoutFileReadError on a short or empty printout before any run.
qsizetype PrintoutRecordSize(int32_t LineCharCount)
{
    // A 6-byte header plus the line's characters; 82 characters give 88-byte records, and a count
    // of 0 or less gives 6.
    return 6 + (LineCharCount > 0 ? LineCharCount : 0);
}

void RequireWholeRecords(QByteArrayView PRN, int32_t LineCharCount, const std::function<QString()>& ErrorText)
{
    // An empty printout, or one whose last record is partial, raises; the error text is built only
    // then.
    if (PRN.isEmpty() || PRN.size() % PrintoutRecordSize(LineCharCount) != 0)
        throw EPrintoutFileReadError(ErrorText ? ErrorText() : QString());
}

// With 88-byte records of kinds 1, 3, 1, 1 and 5, the runs are Run(0, 88) and Run(176, 176); the 3
// and the 5 are left out.
template <class Fn>
void ForSignedPrintout(QByteArrayView PRN, int32_t LineCharCount, const std::function<QString()>& ErrorText,
                       Fn&& Run)
{
    RequireWholeRecords(PRN, LineCharCount, ErrorText);
    const qsizetype record = PrintoutRecordSize(LineCharCount);
    qsizetype from = 0;
    for (qsizetype pos = 0; pos < PRN.size(); pos += record) {
        // Byte 5, the last header byte, holds the record's kind.
        const uint8_t kind = static_cast<uint8_t>(PRN[pos + 5]);
        if (kind == 3 || kind == 5) {
            if (pos > from)
                Run(from, pos - from);
            from = pos + record;
        }
    }
    if (PRN.size() > from)
        Run(from, PRN.size() - from);
}

} // namespace

QByteArray TOnlineECRVerification::BuildPrintoutPart(const QByteArray& PRN, const QString& ErrorText) const
{
    QByteArray out;
    out.reserve(PRN.size());
    // The same bytes, in the same order, that CheckSource digests from the printout.
    ForSignedPrintout(PRN, FLineCharCount, [&ErrorText] { return ErrorText; },
                      [&](qsizetype from, qsizetype size) { out.append(PRN.constData() + from, size); });
    return out;
}

// Everything one online check needs, read only when needed.
struct TOnlineECRVerification::TSource {
    QByteArrayView FirstLine;
    TPMDocumentType Kind = TPMDocumentType::Unknown;
    TDateTime SignTime = 0;
    // The parts at hand (PRN, MTD), else read by LoadPRN and LoadMTD.
    const QByteArray* PRN = nullptr;
    const QByteArray* MTD = nullptr;
    std::function<QByteArray()> LoadPRN;
    std::function<QByteArray()> LoadMTD; // as stored; empty when there is none
    // Verify hands over the metadata as it is and clears this; the other paths keep it set.
    bool MTDLineEnd = true;               // CR LF after a metadata part
    std::function<QString()> PrintoutErrorText;
    // Raises the read error of the JPK for a failure (class name, message).
    std::function<void(const QString&, const QString&)> RaiseJPKError;
};

namespace {

// Asks for the first bytes of a part at hand to be fetched while the line
// is taken apart: the digest reads them next.
void PrefetchStart(const QByteArray* Bytes)
{
    if (!Bytes)
        return;
    // 2048 bytes in 64-byte steps, at most 32 hints; __builtin_prefetch only hints and changes no
    // data.
    constexpr qsizetype Span = 2048, CacheLine = 64;
    const char* p = Bytes->constData();
    for (qsizetype i = 0, n = std::min(Bytes->size(), Span); i < n; i += CacheLine)
        __builtin_prefetch(p + i);
}

} // namespace

TJPKVerificationResult TOnlineECRVerification::CheckSource(const TSource& Source)
{
    PrefetchStart(Source.PRN);
    PrefetchStart(Source.MTD);
    bool found = false;
    // Errors from cutting the line, such as bad signature digits, become the JPK read error.
    Wrapped(
        [&]() {
            found = CutJPKLine(Source.FirstLine, false, FLine, FSignature);
            return 0;
        },
        Source.RaiseJPKError);
    // FLine and FSignature are members reused from check to check.
    if (!found || FSignature.empty())
        return TJPKVerificationResult::jvrSignatureNotFound;
    // The parts are read and the digests taken once, at the first attempt
    // that has a key; a second attempt checks the same digests.
    bool loaded = false;
    QByteArray prnRead, mtdRead;
    const QByteArray* prnAt = Source.PRN;
    const QByteArray* mtdAt = Source.MTD;
    unsigned char digest[2][32];
    bool digested[2] = {false, false};
    std::string secondSignature;
    // The parts are loaded only when a key exists, so "certificate not found" and a broken key
    // return without reading the printout or the metadata.
    auto digestOf = [&](int pass) {
        if (!loaded) {
            if (!prnAt) {
                prnRead = Source.LoadPRN();
                prnAt = &prnRead;
            }
            // Checked before the metadata is read, so a bad printout raises first.
            RequireWholeRecords(*prnAt, FLineCharCount, Source.PrintoutErrorText);
            if (!mtdAt) {
                mtdRead = Source.LoadMTD();
                mtdAt = &mtdRead;
            }
            loaded = true;
        }
        const QByteArray& prn = *prnAt;
        const QByteArray& mtd = *mtdAt;
        if (!digested[pass]) {
            std::string secondLine;
            // The second pass cuts the line again with the second-pass rules and gives its own
            // signature.
            if (pass == 1)
                CutJPKLine(Source.FirstLine, true, secondLine, secondSignature);
            EVP_MD_CTX* ctx = DigestContext();
            DigestInit(ctx);
            // Digest order: the signed printout runs, the cut JPK line with its CR LF, the
            // metadata, then CR LF if there is metadata and MTDLineEnd is set.
            ForSignedPrintout(prn, FLineCharCount, Source.PrintoutErrorText, [&](qsizetype from, qsizetype size) {
                DigestUpdate(ctx, QByteArrayView(prn.constData() + from, size));
            });
            const std::string& line = pass == 1 ? secondLine : FLine;
            DigestUpdate(ctx, QByteArrayView(line.data(), qsizetype(line.size())));
            DigestUpdate(ctx, mtd);
            if (!mtd.isEmpty() && Source.MTDLineEnd)
                DigestUpdate(ctx, "\r\n");
            unsigned int n = 0;
            // Anything other than 32 bytes also counts as a failure.
            if (EVP_DigestFinal_ex(ctx, digest[pass], &n) <= 0 || n != 32)
                throw std::bad_alloc();
            digested[pass] = true;
        }
        return digest[pass];
    };
    return VerifyWithCertificates(Source.SignTime, [&](EVP_PKEY* key) {
        TJPKVerificationResult r = VerifyDigest(key, digestOf(0), 32, FSignature.data(), FSignature.size());
        // Only non-fiscal printouts get the second form, and only after the first one fails to
        // match.
        if (r == TJPKVerificationResult::jvrVerificationError && Source.Kind == TPMDocumentType::NonFiscalPrintout) {
            const unsigned char* second = digestOf(1);
            r = VerifyDigest(key, second, 32, secondSignature.data(), secondSignature.size());
        }
        return r;
    });
}

TJPKVerificationResult TOnlineECRVerification::Verify(const QString& DocumentFileName, TPMDocumentType Kind,
                                                      const QByteArray& JPK, const QByteArray& PRN,
                                                      const QByteArray& MTD, const QString& PrintoutErrorText)
{
    TSource s;
    s.FirstLine = PMFirstLineOf(JPK);
    s.Kind = Kind;
    // The sign time is read from the file name.
    s.SignTime = SignTimeOfFileName(DocumentFileName);
    s.PRN = &PRN;
    s.MTD = &MTD;
    s.MTDLineEnd = false;
    s.PrintoutErrorText = [&PrintoutErrorText]() { return PrintoutErrorText; };
    s.RaiseJPKError = [&](const QString& cls, const QString& msg) {
        throw EJPKFileReadError(Format(rstrJPKReadErrorFile, DocumentFileName, cls, msg));
    };
    return CheckSource(s);
}

TJPKVerificationResult TOnlineECRVerification::VerifyStored(const TStoredDocument& Document)
{
    TSource s;
    s.FirstLine = PMFirstLineOf(Document.JPK);
    s.Kind = Document.Kind;
    s.SignTime = Document.SignTime;
    s.PRN = &Document.PRN;
    s.MTD = &Document.MTD;
    s.PrintoutErrorText = Document.PrintoutErrorText;
    s.RaiseJPKError = [&](const QString& cls, const QString& msg) {
        // FileName is a callable that may be empty; the error text then names no file.
        throw EJPKFileReadError(
                    Format(rstrJPKReadErrorFile, Document.FileName ? Document.FileName() : QString(), cls, msg));
    };
    return CheckSource(s);
}

TJPKVerificationResult TOnlineECRVerification::VerifyPMData(const TPM& PM, int64_t DocumentIndex)
{
    // Documents kept as separate files are checked from the storage folder's file.
    if (PM.StorageType() == TPMStorageType::SeparateFiles)
        return VerifyPMFile(PM.StorageFolderName() + PM.GetFileName(DocumentIndex));
    QByteArray jpk;
    Wrapped(
        [&]() {
            PM.LoadBytes(TPMDataType::JPK, DocumentIndex, jpk);
            // An empty JPK raises EJPKNoLines, which is reported as a JPK read error for this
            // index.
            if (jpk.isEmpty())
                throw EJPKNoLines(rstrJPKNoLines.Text());
            return 0;
        },
        [&](const QString& cls, const QString& msg) {
            throw EJPKFileReadError(Format(rstrJPKReadErrorIndex, DocumentIndex, cls, msg));
        });
    TSource s;
    s.FirstLine = PMFirstLineOf(jpk);
    s.Kind = PM.GetDocumentType(DocumentIndex);
    int64_t id = 0;
    TDateTime when = 0;
    TPMDocumentType kind = TPMDocumentType::Unknown;
    // The kind read here is dropped; the kind comes from GetDocumentType and the sign time from
    // the id and date-time.
    PM.GetIndexItemParams(DocumentIndex, id, when, kind);
    s.SignTime = SignTimeOfStoredDocument(id, when);
    // These loaders capture by reference; they are called only inside CheckSource, before this
    // function returns.
    s.LoadPRN = [&]() {
        QByteArray b;
        PM.LoadBytes(TPMDataType::PRN, DocumentIndex, b);
        return b;
    };
    s.LoadMTD = [&]() {
        QByteArray b;
        // A document without metadata gives an empty part, so no CR LF is added to the digest.
        if (PM.MTDExists(DocumentIndex))
            PM.LoadBytes(TPMDataType::MTD, DocumentIndex, b);
        return b;
    };
    s.PrintoutErrorText = [id]() { return Format(rstrPrintoutReadErrorJPKId, id); };
    s.RaiseJPKError = [&](const QString& cls, const QString& msg) {
        throw EJPKFileReadError(Format(rstrJPKReadErrorIndex, DocumentIndex, cls, msg));
    };
    return CheckSource(s);
}

TJPKVerificationResult TOnlineECRVerification::VerifyPMFile(const QString& FileName)
{
    QByteArray jpk;
    auto raise = [&](const QString& cls, const QString& msg) {
        throw EJPKFileReadError(Format(rstrJPKReadErrorFile, FileName, cls, msg));
    };
    Wrapped(
        [&]() {
            jpk = ReadFile(FileName);
            if (jpk.isEmpty())
                throw EJPKNoLines(rstrJPKNoLines.Text());
            return 0;
        },
        raise);
    const QString name = QFileInfo(FileName).fileName();
    const QString prnFile = TPMInfo::GetPrintoutFileName(FileName);
    TSource s;
    s.FirstLine = PMFirstLineOf(jpk);
    // Kind and sign time come from the file name alone.
    s.Kind = PMInfo().GetTypeByFileName(name);
    s.SignTime = SignTimeOfFileName(name);
    s.LoadPRN = [&prnFile]() { return ReadFile(prnFile); };
    s.LoadMTD = [&FileName]() {
        const QString mtdFile = TPMInfo::GetMetaDataFileName(FileName);
        const QFileInfo info(mtdFile);
        // A missing or empty metadata file is no metadata.
        if (!info.isFile() || info.size() == 0)
            return QByteArray();
        QFile f(mtdFile);
        QByteArray b;
        if (f.open(QIODevice::ReadOnly))
            b = f.read(info.size());
        // A failed open leaves b empty, so it also raises, like a short read.
        if (b.size() < info.size())
            throw EMetaDataFileReadError(Format(rstrMetaDataReadErrorFile, mtdFile));
        return b;
    };
    s.PrintoutErrorText = [&prnFile]() { return Format(rstrPrintoutReadErrorFile, prnFile); };
    s.RaiseJPKError = raise;
    return CheckSource(s);
}

// ---------------------------------------------------------------------------
// TVirtualECRVerification

void TVirtualECRVerification::LoadJWS(const QByteArray& JWS, QByteArray& Digest, QByteArray& Signature)
{
    // Cleared so that a JWS without two dots gives an empty signature, read as "signature not
    // found".
    Digest.clear();
    Signature.clear();
    const qsizetype first = JWS.indexOf('.');
    const qsizetype second = first >= 0 ? JWS.indexOf('.', first + 1) : -1;
    if (second < 0)
        return;
    // For "h.p.s" the digest covers "h.p" and the signature is "s" decoded from Base64URL.
    Digest = Sha256Of({QByteArrayView(JWS).first(second)});
    Signature = TConverter::Base64BytesToBytes(TConverter::Base64URLToBase64(JWS.mid(second + 1)));
}

QByteArray TVirtualECRVerification::SignedValues(const QByteArray& JPK, TPMDocumentType Kind, QByteArray* SignatureHex)
{
    const std::unique_ptr<TJSONValue> root = TPM::ParseJPKObject(PMFirstLine(JPK));
    QString nip, nrUnik;
    // Without the podmiot1 object, NIP and nrUnik are empty.
    if (const TJSONValue* podmiot = FindJSONObject(*root, QStringLiteral("podmiot1"))) {
        nip = VerifiedValueText(podmiot->Member(QByteArrayLiteral("NIP")));
        nrUnik = VerifiedValueText(podmiot->Member(QByteArrayLiteral("nrUnik")));
    }
    const TJSONValue* content = FindJSONArray(*root, QStringLiteral("content"));
    // A JPK without the content array raises EJPKContentMissing.
    if (!content)
        throw EJPKContentMissing(rstrJPKContentMissing.Text());

    std::vector<const char*> keys;
    // Kinds not listed, receipts included, have no extra values: only NIP and nrUnik enter the
    // text.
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
    // Every content element with an object under the kind's content name is read, and each
    // overwrites values and rsa, so the last such element wins.
    for (const TJSONValue& el : content->Items()) {
        if (!el.IsObject())
            continue;
        for (size_t i = 0; i < el.Count(); ++i) {
            if (el.Keys()[i] != contentName || !el.Items()[i].IsObject())
                continue;
            const TJSONValue& body = el.Items()[i];
            for (size_t k = 0; k < keys.size(); ++k) {
                const QByteArray key(keys[k]);
                // A dotted key reads one nested level: "podsum.sumaBrutto" is the member
                // sumaBrutto of the object podsum.
                const qsizetype dot = key.indexOf('.');
                const TJSONValue* v = nullptr;
                if (dot < 0) {
                    v = body.Member(key);
                } else if (const TJSONValue* sub = body.Member(key.left(dot)); sub && sub->IsObject()) {
                    v = sub->Member(key.mid(dot + 1));
                }
                // A missing value gives empty text and adds nothing to the join.
                values[static_cast<qsizetype>(k)] = VerifiedValueText(v);
            }
            const TJSONValue* podpis = body.Member(QByteArrayLiteral("podpis"));
            rsa =
                podpis && podpis->IsObject() ? VerifiedValueText(podpis->Member(QByteArrayLiteral("RSA"))) : QString();
        }
    }
    // No separators: NIP "123", nrUnik "ab1", nrDok "7" and zak "x" give "123AB17X".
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
    Digest = Sha256Of({text});
    // An empty RSA value gives an empty signature, so the check ends as "signature not found".
    Signature = HexPairsToBytes(hex);
}

TJPKVerificationResult TVirtualECRVerification::Verify(const QString& DocumentFileName, TPMDocumentType Kind,
                                                       const QByteArray& Data)
{
    // Unknown documents and events carry no signature.
    if (Kind == TPMDocumentType::Unknown || Kind == TPMDocumentType::Event)
        return TJPKVerificationResult::jvrSignatureNotFound;
    QByteArray digest, signature;
    // The JWS path is not wrapped, so its errors reach the caller as they are; the JPK path is
    // reported as a read error of this file.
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
    // The sign time is read from the document file name.
    return VerifyWithCertificates(DocumentFileName,
                                  [&](EVP_PKEY* key) { return VerifyDigest(key, digest, signature); });
}

TJPKVerificationResult TVirtualECRVerification::VerifyStored(const TStoredDocument& Document)
{
    const TPMDocumentType kind = Document.Kind;
    if (kind == TPMDocumentType::Unknown || kind == TPMDocumentType::Event)
        return TJPKVerificationResult::jvrSignatureNotFound;
    QByteArray digest, signature;
    if (kind == TPMDocumentType::Receipt)
        LoadJWS(Document.JWS, digest, signature);
    else
        Wrapped(
            [&]() {
                LoadJPK(Document.JPK, kind, digest, signature);
                return 0;
            },
            [&](const QString& cls, const QString& msg) {
                throw EJPKFileReadError(
                    Format(rstrJPKReadErrorFile, Document.FileName ? Document.FileName() : QString(), cls, msg));
            });
    if (signature.isEmpty())
        return TJPKVerificationResult::jvrSignatureNotFound;
    // The sign time comes from the stored document itself.
    return VerifyWithCertificates(Document.SignTime,
                                  [&](EVP_PKEY* key) { return VerifyDigest(key, digest, signature); });
}

TJPKVerificationResult TVirtualECRVerification::VerifyPMData(const TPM& PM, int64_t DocumentIndex)
{
    if (PM.StorageType() == TPMStorageType::SeparateFiles)
        return VerifyPMFile(PM.StorageFolderName() + PM.GetFileName(DocumentIndex));
    // Here the kind comes from the index, not from a file name.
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
    // The sign time is read from the stored document's file name.
    return VerifyWithCertificates(PM.GetFileName(DocumentIndex),
                                  [&](EVP_PKEY* key) { return VerifyDigest(key, digest, signature); });
}

TJPKVerificationResult TVirtualECRVerification::VerifyPMFile(const QString& FileName)
{
    const QString name = QFileInfo(FileName).fileName();
    int64_t id = 0;
    TDateTime when = 0;
    TPMDocumentType kind = TPMDocumentType::Unknown;
    // Kind is parsed from the file name; receipts are checked from their JWS file.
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
