// Signature checks against signatures made by the openssl command line: keys
// and certificates are generated per run; documents are stored in both store
// kinds and checked by position and by file, with and without a shared key
// cache. One changed byte of the JPK, the printout, the metadata, the
// signature or the certificate's key fails; the certificate in force and the
// next one are chosen by the document's date.
#include "support/OpenSSLTool.h"
#include "common/Conversions.h"
#include "device_model/records/DeviceCertificatesRecords.h"
#include "device_model/DeviceInfo.h"
#include "protected_memory/PM.h"
#include "protected_memory/PMFilter.h"
#include "protected_memory/PMViewerParameters.h"
#include "protected_memory/Verification.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <openssl/evp.h>

#include <cmath>

using R = TJPKVerificationResult;

namespace {

TDateTime Day(int y, int m, int d)
{
    TDateTime v = 0;
    EXPECT_TRUE(TryEncodeDate(y, m, d, v));
    return v + 0.5; // noon
}

// A printout record: 6-byte header with the used length (byte 4) and the
// record kind (byte 5), and a body of `width` bytes.
QByteArray Record(uint8_t kind, const QByteArray& text, int width)
{
    QByteArray r(6, '\0');
    r[4] = char(text.size());
    r[5] = char(kind);
    return r + text.leftJustified(width, ' ', true);
}

// The line with the signature element put in before its last brace.
QByteArray WithSignature(const QByteArray& line, const QByteArray& signature)
{
    QByteArray out = line;
    out.insert(out.lastIndexOf('}'), ",\"podpis\":{\"RSA\":\"" + signature.toHex().toUpper() + "\"}");
    return out;
}

struct TDocument {
    int64_t Id = 1;
    TDateTime When = 0;
    int32_t Type = 2;
    QByteArray JPK, JWS, PRN, MTD;
};

class VerificationTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        Dir = new QTemporaryDir;
        ASSERT_TRUE(Dir->isValid());
        Key2020 = OpenSSLTool::MakeCertificate(Dir->path(), QStringLiteral("Data2020"));
        Key2022 = OpenSSLTool::MakeCertificate(Dir->path(), QStringLiteral("Data2022"));
        ASSERT_TRUE(Key2020.Valid() && Key2022.Valid()) << "the openssl command line is needed";
        Certs = Dir->filePath(QStringLiteral("certs")) + u'/';
        ASSERT_TRUE(QDir().mkpath(Certs));
        TestFiles::WriteAll(Certs + QStringLiteral("2020-01-01 00·00·00.043"), Key2020.CertificateDer);
        TestFiles::WriteAll(Certs + QStringLiteral("2022-01-01 00·00·00.053"), Key2022.CertificateDer);
        // Files that are not data certificates.
        TestFiles::WriteAll(Certs + QStringLiteral("2021-01-01 00·00·00.043.tls.crt"), "x");
        TestFiles::WriteAll(Certs + QStringLiteral("2021-01-01 00·00·00.043.sgn.crt"), "x");
    }
    static void TearDownTestSuite()
    {
        delete Dir;
        Dir = nullptr;
    }

    static QString NewFolder()
    {
        static int n = 0;
        const QString f = Dir->filePath(QStringLiteral("store%1").arg(++n)) + u'/';
        EXPECT_TRUE(QDir().mkpath(f));
        return f;
    }

    // The documents stored and listed (default criteria) in a store of the kind.
    static std::unique_ptr<TPM> Store(TPMStorageType kind, const std::vector<TDocument>& docs)
    {
        auto pm = std::make_unique<TPM>(kind, NewFolder());
        for (const TDocument& d : docs)
            pm->Append(d.Id, d.When, d.Type, d.JPK, d.JWS, d.PRN, d.MTD, false);
        TProtectedMemoryViewerParameters all;
        TPMFilter::Filter(*pm, all);
        EXPECT_EQ(pm->GetFilteredIndexCount(), int64_t(docs.size()));
        return pm;
    }

    // Every way of checking one document must give the same result: by
    // position in an index-and-data and a separate-files store, by file, with
    // and without a shared key cache, and through the outcome form.
    template <class V, class... A>
    static R CheckAllWays(const TDocument& d, const QString& certs, A... args)
    {
        std::vector<R> results;
        std::vector<TVerificationOutcome> outcomes;
        for (TPMStorageType kind : {TPMStorageType::IndexAndData, TPMStorageType::SeparateFiles}) {
            auto pm = Store(kind, {d});
            for (bool shared : {false, true}) {
                V v(nullptr, certs, args...);
                if (shared)
                    v.SetKeyCache(std::make_shared<TCertificateKeyCache>());
                results.push_back(v.VerifyPMData(*pm, 0));
                if (kind == TPMStorageType::SeparateFiles)
                    results.push_back(v.VerifyPMFile(pm->StorageFolderName() + pm->GetFileName(0)));
                results.push_back(v.VerifyPMData(*pm, 0)); // again, with what a cache kept
                outcomes.push_back(v.CheckPMData(*pm, 0));
            }
        }
        for (size_t i = 1; i < results.size(); ++i)
            EXPECT_EQ(int(results[i]), int(results[0])) << "way " << i;
        for (const TVerificationOutcome& o : outcomes)
            EXPECT_EQ(int(o.Result), int(results[0]));
        return results[0];
    }

    // An online document whose signed data is printout part + JPK part +
    // metadata part as given here, signed by openssl.
    static TDocument Online(const OpenSSLTool::TKey& key, TDateTime when, int32_t type, const QByteArray& line,
                            const QByteArray& prn, const QByteArray& signedPrn, const QByteArray& mtd)
    {
        const QByteArray signedData = signedPrn + line + "\r\n" + (mtd.isEmpty() ? QByteArray() : mtd + "\r\n");
        const QByteArray sig = OpenSSLTool::Sign(key, signedData);
        EXPECT_EQ(sig.size(), 256);
        TDocument d;
        d.Id = 7;
        d.When = when;
        d.Type = type;
        d.JPK = WithSignature(line, sig) + "\r\nsecond line\r\n";
        d.PRN = prn;
        d.MTD = mtd;
        return d;
    }

    static TDocument SampleOnline(const OpenSSLTool::TKey& key, TDateTime when, int32_t type = 2)
    {
        const QByteArray r1 = Record(1, "PARAGON FISKALNY", 54), r2 = Record(2, "SUMA PLN 12,00", 54);
        const QByteArray r3 = Record(3, "logo", 54), r5 = Record(5, "qr", 54);
        return Online(key, when, type,
                      "{\"JPKID\":7,\"content\":[{\"paragon\":{\"nrDok\":5,\"opis\":\"\xAF\xF3\xB3\xE6\"}}]}",
                      r1 + r3 + r2 + r5, r1 + r2, "{\"id_transaction\":\"T-1\"}");
    }

    static inline QTemporaryDir* Dir = nullptr;
    static inline OpenSSLTool::TKey Key2020, Key2022;
    static inline QString Certs;
};

// ---------------------------------------------------------------------------
// Online documents

TEST_F(VerificationTest, OnlineDocumentSignedByOpenSSLVerifies)
{
    EXPECT_EQ(CheckAllWays<TOnlineECRVerification>(SampleOnline(Key2020, Day(2021, 6, 1)), Certs, 54),
              R::jvrVerificationSuccess);
}

TEST_F(VerificationTest, CertificateInForceThenTheNextOne)
{
    struct {
        TDateTime When;
        bool SignedWith2022;
        R Expected;
    } cases[] = {
        {Day(2021, 6, 1), false, R::jvrVerificationSuccess}, // the 2020 one in force
        {Day(2021, 6, 1), true, R::jvrVerificationSuccess},  // second attempt: the next one
        {Day(2019, 6, 1), false, R::jvrVerificationSuccess}, // before the first: the first one
        {Day(2019, 6, 1), true, R::jvrVerificationError},    // both attempts take the 2020 one
        {Day(2023, 6, 1), true, R::jvrVerificationSuccess},
        {Day(2023, 6, 1), false, R::jvrVerificationError},   // no later one: 2022 again
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(TConverter::DateTimeToStr(c.When, false, false).toStdString() + (c.SignedWith2022 ? " 2022" : " 2020"));
        EXPECT_EQ(CheckAllWays<TOnlineECRVerification>(SampleOnline(c.SignedWith2022 ? Key2022 : Key2020, c.When),
                                                       Certs, 54),
                  c.Expected);
    }
}

TEST_F(VerificationTest, OneChangedByteFails)
{
    const TDocument good = SampleOnline(Key2020, Day(2021, 6, 1));
    auto flip = [](QByteArray b, qsizetype at) {
        b[at] = char(b[at] ^ 0x01);
        return b;
    };
    struct {
        const char* What;
        TDocument Doc;
    } cases[] = {
        {"JPK value", [&] { TDocument d = good; d.JPK = flip(d.JPK, d.JPK.indexOf("nrDok") + 7); return d; }()},
        {"JPK member name", [&] { TDocument d = good; d.JPK = flip(d.JPK, 3); return d; }()},
        {"signature", [&] {
             TDocument d = good;
             const qsizetype at = d.JPK.indexOf("\"RSA\":\"") + 7 + 100;
             d.JPK[at] = d.JPK[at] == 'A' ? 'B' : 'A';
             return d;
         }()},
        {"printout text", [&] { TDocument d = good; d.PRN = flip(d.PRN, 10); return d; }()},
        {"printout header", [&] { TDocument d = good; d.PRN = flip(d.PRN, 4); return d; }()},
        {"metadata", [&] { TDocument d = good; d.MTD = flip(d.MTD, 3); return d; }()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        EXPECT_EQ(CheckAllWays<TOnlineECRVerification>(c.Doc, Certs, 54), R::jvrVerificationError);
    }
    // Records of kinds 3 and 5 are not signed: changing them changes nothing.
    TDocument skipped = good;
    skipped.PRN = flip(skipped.PRN, 60 + 8);
    EXPECT_EQ(CheckAllWays<TOnlineECRVerification>(skipped, Certs, 54), R::jvrVerificationSuccess);
}

TEST_F(VerificationTest, ChangedCertificateKeyFails)
{
    const QByteArray modulus = OpenSSLTool::Modulus(Key2020.CertificateDer, Dir->path());
    ASSERT_EQ(modulus.size(), 256);
    const qsizetype at = Key2020.CertificateDer.indexOf(modulus);
    ASSERT_GT(at, 0);
    QByteArray changed = Key2020.CertificateDer;
    changed[at + 128] = char(changed[at + 128] ^ 0x10);
    const QString certs = NewFolder();
    TestFiles::WriteAll(certs + QStringLiteral("2020-01-01 00·00·00.043"), changed);
    EXPECT_EQ(CheckAllWays<TOnlineECRVerification>(SampleOnline(Key2020, Day(2021, 6, 1)), certs, 54),
              R::jvrVerificationError);

    // A certificate that is no certificate: no key, no success, and the
    // outcome says why.
    const QString broken = NewFolder();
    TestFiles::WriteAll(broken + QStringLiteral("2020-01-01 00·00·00.043"), "not a certificate");
    TOnlineECRVerification v(nullptr, broken, 54);
    auto pm = Store(TPMStorageType::IndexAndData, {SampleOnline(Key2020, Day(2021, 6, 1))});
    const TVerificationOutcome o = v.CheckPMData(*pm, 0);
    EXPECT_EQ(o.Result, R::jvrVerificationError);
    EXPECT_EQ(o.CertificateFile, QStringLiteral("2020-01-01 00·00·00.043"));
    EXPECT_TRUE(o.Detail.contains(o.CertificateFile)) << o.Detail.toStdString();
}

TEST_F(VerificationTest, NoSignatureNoCertificate)
{
    TDocument unsigned_ = SampleOnline(Key2020, Day(2021, 6, 1));
    unsigned_.JPK = "{\"JPKID\":7,\"content\":[]}\r\n";
    // No signature element: no certificate is looked at (the folder is missing).
    EXPECT_EQ(CheckAllWays<TOnlineECRVerification>(unsigned_, Dir->filePath(QStringLiteral("missing")), 54),
              R::jvrSignatureNotFound);
    // An empty signature is none either.
    unsigned_.JPK = "{\"JPKID\":7,\"podpis\":{\"RSA\":\"\"}}\r\n";
    EXPECT_EQ(CheckAllWays<TOnlineECRVerification>(unsigned_, Certs, 54), R::jvrSignatureNotFound);

    // Signed, but the folder holds no data certificate.
    const QString other = NewFolder();
    TestFiles::WriteAll(other + QStringLiteral("2020-01-01 00·00·00.043.tls.crt"), Key2020.CertificateDer);
    EXPECT_EQ(CheckAllWays<TOnlineECRVerification>(SampleOnline(Key2020, Day(2021, 6, 1)), other, 54),
              R::jvrCertificateNotFound);
    EXPECT_EQ(CheckAllWays<TOnlineECRVerification>(SampleOnline(Key2020, Day(2021, 6, 1)), NewFolder(), 54),
              R::jvrCertificateNotFound);
}

TEST_F(VerificationTest, UnreadableDocumentIsAFailureNeverASuccess)
{
    TDocument noPrintout = SampleOnline(Key2020, Day(2021, 6, 1));
    noPrintout.PRN.clear();
    TDocument shortPrintout = SampleOnline(Key2020, Day(2021, 6, 1));
    shortPrintout.PRN.chop(1);
    TDocument badHex = SampleOnline(Key2020, Day(2021, 6, 1));
    badHex.JPK.replace(badHex.JPK.indexOf("\"RSA\":\"") + 7, 2, "ZZ");
    struct {
        const char* What;
        TDocument Doc;
        const char* ExceptionClass;
    } cases[] = {
        {"no printout", noPrintout, "EPrintoutFileReadError"},
        {"short printout", shortPrintout, "EPrintoutFileReadError"},
        {"signature not hexadecimal", badHex, "EJPKFileReadError"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        auto pm = Store(TPMStorageType::IndexAndData, {c.Doc});
        TOnlineECRVerification v(nullptr, Certs, 54);
        const TVerificationOutcome o = v.CheckPMData(*pm, 0);
        EXPECT_EQ(o.Result, R::jvrDataLoadError);
        EXPECT_FALSE(o.IsSuccess());
        EXPECT_FALSE(o.Detail.isEmpty());
        EXPECT_TRUE(o.Text().contains(o.Detail));
        try {
            v.VerifyPMData(*pm, 0);
            ADD_FAILURE() << "no exception";
        } catch (const Exception& e) {
            EXPECT_STREQ(e.ClassName(), c.ExceptionClass);
        }
    }
    // A printout file that is missing (separate files) is a failure too.
    auto pm = Store(TPMStorageType::SeparateFiles, {noPrintout});
    TOnlineECRVerification v(nullptr, Certs, 54);
    EXPECT_EQ(v.CheckPMFile(pm->StorageFolderName() + pm->GetFileName(0)).Result, R::jvrDataLoadError);
    // A JPK file that is missing.
    EXPECT_EQ(v.CheckPMFile(pm->StorageFolderName() + QStringLiteral("00000099 2021-01-01 00·00·00,000.PR")).Result,
              R::jvrDataLoadError);
}

TEST_F(VerificationTest, SecondCopyOfTheSignatureIsNotSigned)
{
    // The line carries the signature once more as a value: the object element
    // from its brace to the first comma after it is left out of the signed text.
    // The signature must be known before the line is built, so it is made
    // over the expected text first.
    const QByteArray r1 = Record(1, "WYDRUK", 54);
    const QByteArray signedLine = "{\"a\":\"b\":2}}";
    const QByteArray sig = OpenSSLTool::Sign(Key2020, r1 + signedLine + "\r\n");
    ASSERT_EQ(sig.size(), 256);
    const QByteArray hex = sig.toHex().toUpper();
    TDocument d;
    d.When = Day(2021, 6, 1);
    d.Type = 2;
    d.PRN = r1;
    d.JPK = "{\"a\":{\"kopia\":\"" + hex + "\",\"b\":2},\"podpis\":{\"RSA\":\"" + hex + "\"}}";
    EXPECT_EQ(CheckAllWays<TOnlineECRVerification>(d, Certs, 54), R::jvrVerificationSuccess);
}

TEST_F(VerificationTest, NonFiscalPrintoutOf82CharacterPrinterGetsASecondPass)
{
    // Second pass of an 82-character printer: the 59 characters from the quote
    // before the signature's copy are left out instead.
    struct {
        int32_t Type;
        int Width;
        R Expected;
    } cases[] = {
        {64, 82, R::jvrVerificationSuccess}, // non-fiscal printout, 82 characters
        {64, 54, R::jvrVerificationError},   // 54: the second pass repeats the first rule
        {2, 82, R::jvrVerificationError},    // only non-fiscal printouts get a second pass
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Type * 100 + c.Width);
        const QByteArray r1 = Record(1, "WYDRUK NIEFISKALNY", c.Width);
        const QByteArray sig = OpenSSLTool::Sign(Key2020, r1 + "{\"x\":1,\"y\":2}\r\n");
        ASSERT_EQ(sig.size(), 256);
        const QByteArray hex = sig.toHex().toUpper();
        const QByteArray segment = "\"" + hex.left(40) + QByteArray(18, 'Q'); // 59 characters
        ASSERT_EQ(segment.size(), 59);
        TDocument d;
        d.When = Day(2021, 6, 1);
        d.Type = c.Type;
        d.PRN = r1;
        d.JPK = "{\"x\":1," + segment + "\"y\":2,\"podpis\":{\"RSA\":\"" + hex + "\"}}";
        EXPECT_EQ(CheckAllWays<TOnlineECRVerification>(d, Certs, c.Width), c.Expected);
    }
}

// ---------------------------------------------------------------------------
// Software cash registers

TEST_F(VerificationTest, ReceiptJWSMadeByOpenSSLVerifies)
{
    const QByteArray header = OpenSSLTool::Base64URL("{\"alg\":\"RS256\",\"typ\":\"JWT\"}");
    const QByteArray payload = OpenSSLTool::Base64URL("{\"paragon\":{\"nrDok\":1,\"opis\":\"\xC5\xBB\"}}");
    const QByteArray sig = OpenSSLTool::Sign(Key2020, header + "." + payload);
    ASSERT_EQ(sig.size(), 256);
    TDocument d;
    d.When = Day(2021, 6, 1);
    d.Type = 2;
    d.JPK = "{\"paragon\":{\"nrDok\":1}}";
    d.JWS = header + "." + payload + "." + OpenSSLTool::Base64URL(sig);
    EXPECT_EQ(CheckAllWays<TVirtualECRVerification>(d, Certs), R::jvrVerificationSuccess);

    TDocument changed = d;
    changed.JWS[header.size() + 3] = char(changed.JWS[header.size() + 3] ^ 0x01);
    EXPECT_EQ(CheckAllWays<TVirtualECRVerification>(changed, Certs), R::jvrVerificationError);
    TDocument changedSig = d;
    changedSig.JWS[changedSig.JWS.size() - 10] = changedSig.JWS[changedSig.JWS.size() - 10] == 'A' ? 'B' : 'A';
    EXPECT_EQ(CheckAllWays<TVirtualECRVerification>(changedSig, Certs), R::jvrVerificationError);
    // Signed with the later certificate: found by the second attempt.
    TDocument later = d;
    later.JWS = header + "." + payload + "." + OpenSSLTool::Base64URL(OpenSSLTool::Sign(Key2022, header + "." + payload));
    EXPECT_EQ(CheckAllWays<TVirtualECRVerification>(later, Certs), R::jvrVerificationSuccess);

    TDocument onePoint = d;
    onePoint.JWS = header + "." + payload;
    EXPECT_EQ(CheckAllWays<TVirtualECRVerification>(onePoint, Dir->filePath(QStringLiteral("missing"))),
              R::jvrSignatureNotFound);
}

TEST_F(VerificationTest, SoftwareRegisterDocumentsSignedOverTheirValues)
{
    // The values joined in order, trimmed and with a-z upper-cased; the texts
    // signed here are written out by hand.
    struct {
        const char* What;
        int32_t Type;
        QByteArray Line; // with RSA_HEX where the signature goes
        QByteArray Signed;
    } cases[] = {
        {"daily report", 32,
         "{\"podmiot1\":{\"NIP\":\" 1234567890 \",\"nrUnik\":\"abc12345678\"},\"content\":[{\"rapDob\":{\"sprzedBrutto\":"
         "12345,\"podatekNal\":\"100\",\"zakRap\":\"\\tabcdef\",\"podpis\":{\"RSA\":\"RSA_HEX\"}}}]}",
         "1234567890ABC1234567812345100ABCDEF"},
        {"fiscal report", 1,
         "{\"podmiot1\":{\"NIP\":\"1234567890\",\"nrUnik\":\"ABC12345678\"},\"content\":[{\"rapFisk\":{\"dataFisk\":"
         "\"2021-01-01\",\"sumaZm\":3,\"serwID\":\"s\xE9rw\",\"podpis\":{\"RSA\":\"RSA_HEX\"}}}]}",
         "1234567890ABC123456782021-01-013S\xE9RW"},
        {"invoice", 8,
         "{\"content\":[{\"faktura\":{\"nrDok\":1,\"podsum\":{\"sumaBrutto\":9999},\"zakSprzed\":\"zz\",\"podpis\":"
         "{\"RSA\":\"00\"}}},{\"faktura\":{\"nrDok\":2,\"podsum\":{\"sumaBrutto\":2147483648},\"zakSprzed\":\"ab\","
         "\"podpis\":{\"RSA\":\"RSA_HEX\"}}}],\"podmiot1\":{\"NIP\":\"111\",\"nrUnik\":\"u\"}}",
         "111U22147483648AB"},
        {"non-fiscal printout", 64,
         "{\"podmiot1\":{\"NIP\":\"1\"},\"content\":[{\"wydrNiefisk\":{\"nrDok\":4,\"zak\":\"x\",\"podpis\":{\"RSA\":"
         "\"RSA_HEX\"}}}]}",
         "14X"},
        // Values that are no string or number are read as their JSON words;
        // objects and arrays give nothing.
        {"daily report of JSON words", 32,
         "{\"podmiot1\":{\"NIP\":\"1234567890\",\"nrUnik\":null},\"content\":[{\"rapDob\":{\"sprzedBrutto\":"
         "false,\"podatekNal\":-1.50e+2,\"zakRap\":true,\"podpis\":{\"RSA\":\"RSA_HEX\"}}}]}",
         "1234567890NULLFALSE-1.50E+2TRUE"},
        {"non-fiscal printout with true and null", 64,
         "{\"podmiot1\":{\"NIP\":\"1\",\"nrUnik\":[1]},\"content\":[{\"wydrNiefisk\":{\"nrDok\":true,\"zak\":"
         "{\"a\":1},\"podpis\":{\"RSA\":\"RSA_HEX\"}}}]}",
         "1TRUE"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        const QByteArray sig = OpenSSLTool::Sign(Key2020, c.Signed);
        ASSERT_EQ(sig.size(), 256);
        TDocument d;
        d.When = Day(2021, 6, 1);
        d.Type = c.Type;
        d.JPK = QByteArray(c.Line).replace("RSA_HEX", sig.toHex()) + "\r\n";
        EXPECT_EQ(TVirtualECRVerification::SignedValues(d.JPK, PMInfo().IntTypeToType(c.Type)), c.Signed);
        EXPECT_EQ(CheckAllWays<TVirtualECRVerification>(d, Certs), R::jvrVerificationSuccess);
        TDocument changed = d;
        changed.JPK.replace("\"NIP\":\"", "\"NIP\":\"9");
        EXPECT_EQ(CheckAllWays<TVirtualECRVerification>(changed, Certs), R::jvrVerificationError);
    }
}

TEST_F(VerificationTest, SoftwareRegisterKindsWithoutSignature)
{
    TDocument d;
    d.When = Day(2021, 6, 1);
    d.JPK = "{\"content\":[]}";
    for (int32_t type : {0, 128}) { // Unknown, Event: nothing is read
        d.Type = type;
        EXPECT_EQ(CheckAllWays<TVirtualECRVerification>(d, Dir->filePath(QStringLiteral("missing"))),
                  R::jvrSignatureNotFound);
    }
    // A JPK without "content" cannot be taken apart.
    d.Type = 32;
    d.JPK = "{\"podmiot1\":{}}";
    auto pm = Store(TPMStorageType::IndexAndData, {d});
    TVirtualECRVerification v(nullptr, Certs);
    EXPECT_EQ(v.CheckPMData(*pm, 0).Result, R::jvrDataLoadError);
    EXPECT_THROW(v.VerifyPMData(*pm, 0), EJPKFileReadError);
}

// ---------------------------------------------------------------------------
// Certificates

class CertificateChoice : public TVerification {
public:
    using TVerification::LoadCertificate;
    using TVerification::TVerification;
    TJPKVerificationResult VerifyPMData(const TPM&, int64_t) override { return R::jvrDataLoadError; }
    TJPKVerificationResult VerifyPMFile(const QString&) override { return R::jvrDataLoadError; }
};

TEST_F(VerificationTest, KeyCacheChoosesAsTheDeviceCertificates)
{
    CertificateChoice c(nullptr, Certs);
    TCertificateKeyCache cache;
    for (TDateTime when : {Day(2019, 1, 1), Day(2020, 1, 1) - 0.5, Day(2020, 1, 1) - 0.5 - 1.0 / 86400,
                           Day(2021, 1, 1), Day(2022, 1, 1) - 0.5, Day(2023, 1, 1)}) {
        for (bool next : {false, true}) {
            SCOPED_TRACE(TConverter::DateTimeToStr(when, false, false).toStdString() + (next ? " next" : ""));
            const QString doc = TPMInfo::MakePMDocFileName(1, when, 2);
            QByteArray bytes;
            ASSERT_TRUE(c.LoadCertificate(doc, bytes, next));
            const QString chosen = cache.ChooseDataCertificate(Certs, when, next);
            QFile f(Certs + chosen);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            EXPECT_EQ(f.readAll(), bytes);
        }
    }
    EXPECT_TRUE(cache.ChooseDataCertificate(Dir->filePath(QStringLiteral("missing")), Day(2021, 1, 1), false).isEmpty());
}

// The signature's digits are read sixteen at a time; any case, any length
// (an odd last digit ignored) must give the bytes an independent decoder
// gives, and a character that is no digit, wherever it stands, the
// conversion error.
TEST(VerificationSignatureDigits, ReadAsAnIndependentDecoderReadsThem)
{
    TOnlineECRVerification v(nullptr, QStringLiteral("/nonexistent/"), 54);
    const QByteArray digits = "0123456789abcdefABCDEF";
    for (int length : {0, 1, 2, 15, 16, 17, 31, 32, 33, 48, 510, 512, 513}) {
        QByteArray hex;
        for (int i = 0; i < length; ++i)
            hex += digits[(i * 7 + length) % digits.size()];
        const QByteArray line = "{\"a\":1,\"podpis\":{\"RSA\":\"" + hex + "\"}}";
        QByteArray part, signature;
        v.BuildJPKPart(line, false, part, signature);
        EXPECT_EQ(signature, QByteArray::fromHex(hex.left(length & ~1))) << length;
        EXPECT_EQ(part, "{\"a\":1}\r\n") << length;
        for (int at : {0, length / 2, length - 1}) {
            if (at < 0 || at >= (length & ~1))
                continue;
            for (char bad : {'g', 'G', ' ', '\x80', '\xFF', '/', ':', '@', '`'}) {
                QByteArray broken = line;
                broken[24 + at] = bad;
                EXPECT_ANY_THROW(v.BuildJPKPart(broken, false, part, signature)) << length << " " << at << " " << int(bad);
            }
        }
    }
}

// The signature element is cut out of the line by the plain rule: from its
// opening to the first quote after that opening which a closing brace
// follows; the signature's digits end at the first quote after the opening.
// Odd lines (quotes and braces in and around the element) are cut as the
// rule cuts them.
TEST(VerificationSignatureElement, CutByThePlainRule)
{
    const QByteArray opening = ",\"podpis\":{\"RSA\":\"";
    auto expected = [&](const QByteArray& line, QByteArray& part, QByteArray& signature) {
        part.clear();
        signature.clear();
        const qsizetype open = line.indexOf(opening);
        if (open < 0)
            return false;
        qsizetype close = -1;
        for (qsizetype i = open; i + 1 < line.size() && close < 0; ++i)
            if (line[i] == '"' && line[i + 1] == '}')
                close = i;
        if (close < 0)
            return false;
        const qsizetype start = open + opening.size();
        qsizetype end = line.indexOf('"', start);
        if (end < 0)
            end = line.size();
        signature = QByteArray::fromHex(line.mid(start, (end - start) & ~1));
        part = line.left(open) + line.mid(close + 2) + "\r\n";
        return true;
    };
    TOnlineECRVerification v(nullptr, QStringLiteral("/nonexistent/"), 54);
    for (const char* line : {
             "{\"a\":1,\"podpis\":{\"RSA\":\"ABCD\"}}",
             "{\"a\":1,\"podpis\":{\"RSA\":\"\"}}",           // no digits
             "{\"a\":1,\"podpis\":{\"RSA\":\"}\"x\"}}",        // a brace right after the opening
             "{\"a\":1,\"podpis\":{\"RSA\":\"AB\"x\"}}",       // a quote inside the element
             "{\"a\":1,\"podpis\":{\"RSA\":\"AB\",\"b\":\"C\"}}", // another member after it
             "{\"a\":1,\"podpis\":{\"RSA\":\"AB\"",            // never closed
             "{\"a\":1,\"podpis\":{\"RSA\":\"AB\"}",           // closed at the line's end
             "{\"a\":1,\"podpis\":{\"RSA\":\"",                 // the opening alone
             "{\"a\":1}",                                         // no element
         }) {
        SCOPED_TRACE(line);
        QByteArray part, signature, wantPart, wantSignature;
        bool threw = false;
        try {
            v.BuildJPKPart(line, false, part, signature);
        } catch (...) {
            threw = true;
        }
        if (!expected(line, wantPart, wantSignature)) {
            EXPECT_FALSE(threw);
            EXPECT_TRUE(part.isEmpty());
            continue;
        }
        const QByteArray digits = QByteArray(line).mid(QByteArray(line).indexOf(opening) + opening.size());
        if (!threw) {
            EXPECT_EQ(part, wantPart);
            EXPECT_EQ(signature, wantSignature);
        } else {
            // Only digits that are no hexadecimal number may raise.
            EXPECT_FALSE(QByteArray::fromHex(digits.left(digits.indexOf('"'))).toHex() ==
                         digits.left(digits.indexOf('"')).toLower());
        }
    }
}

// The sign time is read from the document file name without the catalogue's
// general parse, and for a stored document without making its name at all:
// both must give the catalogue's value to the bit.
TEST(VerificationSignTime, TheCataloguesDateOfTheFileName)
{
    auto catalogue = [](const QString& name) {
        int64_t id = 0;
        TDateTime when = 0;
        TPMDocumentType kind = TPMDocumentType::Unknown;
        PMInfo().ParsePMDocFileName(name, id, when, kind);
        return when;
    };
    const QString names[] = {
        QStringLiteral("00000001 2021-06-01 10·20·30.456.PAR"),
        QStringLiteral("/folder/with/it/00000001 2021-06-01 23·59·59.999.FAK"),
        QStringLiteral("00000001 2021-13-01 10·20·30.456.PAR"),  // no such month: the time alone
        QStringLiteral("00000001 2021-06-01 25·20·30.456.PAR"),  // no such hour: the date alone
        QStringLiteral("00000001 2021-06-0x 10·20·30.456.PAR"),  // a letter in the date
        QStringLiteral("00000001 2021-06-01 10·20·30.45"),       // too short for the milliseconds
        QStringLiteral("00000001 2021/06/01 10:20:30,456.PAR"),  // other separators are not read
        QStringLiteral("00000001 ٢٠٢١-06-01 10·20·30.456.PAR"), // digits of another script
        QStringLiteral("123456789 2021-06-01 10·20·30.456.PAR"), // a longer id shifts the fields
        QStringLiteral("00000001.PAR"),
        QString(),
    };
    for (const QString& name : names)
        EXPECT_EQ(TVerification::SignTimeOfFileName(name), catalogue(name)) << name.toStdString();

    TDateTime june = 0;
    ASSERT_TRUE(TryEncodeDate(2021, 6, 1, june));
    const TDateTime times[] = {june + 0.4301,
                               june + 1 - 0.4e-9,  // rounds to midnight of the next day
                               0,
                               -700.25,            // before the day zero
                               2958465.9999999,    // 9999-12-31, last millisecond
                               2958466.5,          // year 10000
                               -693594.5,          // year 1
                               std::nan(""),
                               1e300};
    const int64_t ids[] = {0, 1, 99999999, 100000000, -1};
    for (const int64_t id : ids)
        for (const TDateTime when : times)
            EXPECT_EQ(TVerification::SignTimeOfStoredDocument(id, when),
                      catalogue(TPMInfo::MakePMDocFileName(id, when, 2)))
                << id << " " << when;
}

TEST_F(VerificationTest, PublicKeyFromDer)
{
    const TEvpPkeyPtr key(TVerification::GetPublicKey(Key2020.CertificateDer)); // the caller's to free
    EXPECT_NE(key, nullptr);
    EXPECT_EQ(TEvpPkeyPtr(TVerification::GetPublicKey(QByteArray())), nullptr); // nothing, no crash
    EXPECT_EQ(TEvpPkeyPtr(TVerification::GetPublicKey(Key2020.CertificateDer.left(100))), nullptr);
    EXPECT_EQ(TVerification::CalculateSHA256("abc").toHex(),
              QByteArray("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
}

TEST_F(VerificationTest, CertificatesFolderOfTheDevice)
{
    TDeviceInfo info(QStringLiteral("StorageFolderName=%1;").arg(Dir->filePath(QStringLiteral("storage"))));
    info.SetNumerUnikatowy(QStringLiteral("ABC12345678"));
    TOnlineECRVerification v(&info, 54);
    EXPECT_EQ(v.CertificatesFolder(), info.GetDeviceCertificatesFolder(false));
    EXPECT_TRUE(v.CertificatesFolder().endsWith(QStringLiteral("/ABC12345678/FMData/Certificates/")))
        << v.CertificatesFolder().toStdString();
    EXPECT_EQ(v.LineCharCount(), 54);
}

TEST_F(VerificationTest, ResultTextsSayWhatWasChecked)
{
    // A success names the stored device certificate and claims nothing about
    // the certificate itself.
    EXPECT_TRUE(VerificationResultText(R::jvrVerificationSuccess).contains(QStringLiteral("zapisanego w folderze")));
    TVerificationOutcome o;
    EXPECT_FALSE(o.IsSuccess()); // nothing checked is no success
    o.Detail = QStringLiteral("przyczyna");
    EXPECT_TRUE(o.Text().contains(QStringLiteral("przyczyna")));
}

} // namespace
