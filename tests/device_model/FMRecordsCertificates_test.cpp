// Device certificates, repository certificates, SSL certificate and key
// records. Certificates cut out of records are checked with OpenSSL against a
// self-signed certificate made by `openssl req -x509` (see the fixture's
// make_fixtures.sh).

#include "support/FMRecordBuilderMore.h"
#include "support/EnglishScope.h"
#include "support/FMRecordTest.h"
#include "support/NonRegularFiles.h"
#include "common/Conversions.h"
#include "common/Format.h"
#include "common/OpenSSLPtr.h"
#include "device_model/records/DeviceCertificatesRecords.h"
#include "device_model/FMCertificateCheck.h"
#include "device_model/records/CertificateRecords.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <memory>

#include <openssl/bio.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <gtest/gtest.h>

using namespace FMRecordBuilder;

namespace {

// The date written into every record built below; DateLine is the text line it produces.
const QByteArray Date = FMDate(2024, 5, 17, 10, 31, 2);
const QString DateLine = "  Data i czas: 2024-05-17 10:31:02\r\n";

using FMRecordTest::U;

// Reads a fixture from the source tree. An unreadable file gives an empty array, which the
// fixture's ASSERTs report.
QByteArray Fixture(const char* name)
{
    QFile f(QString(ORM_TEST_SOURCE_DIR) + "/support/fixtures/fm_certificates/" + name);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}

// The subject of a DER certificate as OpenSSL reads it; empty when it does not parse.
std::string DerSubject(const QByteArray& der)
{
    // d2i_X509 moves p past the bytes it consumed; TX509Ptr frees the parsed certificate when it
    // goes out of scope.
    const unsigned char* p = reinterpret_cast<const unsigned char*>(der.constData());
    const TX509Ptr x(d2i_X509(nullptr, &p, der.size()));
    if (!x)
        return std::string();
    // X509_NAME_oneline writes the "/C=../O=../CN=.." form into this buffer, truncating names
    // longer than 255 characters.
    char buf[256];
    X509_NAME_oneline(X509_get_subject_name(x.get()), buf, sizeof buf);
    return buf;
}

// Same as DerSubject, for the first PEM certificate in a memory BIO, with no password callback.
std::string PemSubject(const QByteArray& pem)
{
    const TBioPtr bio(BIO_new_mem_buf(pem.constData(), static_cast<int>(pem.size())));
    const TX509Ptr x(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr));
    if (!x)
        return std::string();
    char buf[256];
    X509_NAME_oneline(X509_get_subject_name(x.get()), buf, sizeof buf);
    return buf;
}

// Uses EXPECT rather than ASSERT, so a file that fails to open is reported while the caller
// continues and compares empty bytes.
QByteArray FileBytes(const QString& path)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    return f.readAll();
}

// Loads the DER data certificate and the PEM TLS certificate once per test.
class FMRecordsCertificatesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetDecimalSeparator(QLatin1Char('.'));
        Der = Fixture("data_cert.der");
        Pem = Fixture("tls_cert.pem");
        ASSERT_FALSE(Der.isEmpty());
        ASSERT_FALSE(Pem.isEmpty());
        // Checking the fixture's subject first means later subject mismatches point at the record
        // code, not at a broken fixture.
        ASSERT_EQ(DerSubject(Der), "/C=PL/O=Test Device/CN=Data Certificate");
    }
    QByteArray Der, Pem;
};

TEST_F(FMRecordsCertificatesTest, DeviceCertificatesBothLayouts)
{
    // Three bytes that OpenSSL does not accept as a certificate; their base64 is "MIIB".
    const QByteArray command("\x30\x82\x01", 3); // not a certificate
    // IDs 43 and 53 are the small and large layouts; both must cut out and show the three
    // certificates the same way.
    for (int id : {43, 53}) {
        SCOPED_TRACE(id);
        // The builder takes the data, command and TLS certificates in that order, each as bytes
        // with an optional size written into the record.
        auto r = TDeviceCertificates::Create(6, DeviceCertificates(id, Date, {Der}, {command}, {Pem}));
        EXPECT_EQ(r->Id(), id);
        // The data certificate comes out whole and exactly: OpenSSL reads it back.
        EXPECT_EQ(r->DataCertificate(), Der);
        EXPECT_EQ(DerSubject(r->DataCertificate()), "/C=PL/O=Test Device/CN=Data Certificate");
        EXPECT_EQ(PemSubject(r->TLSCertificate()), "/C=PL/O=Test Device/CN=TLS Certificate");
        EXPECT_EQ(r->CommandCertificate(), command);
        // The data certificate carries no date of its own; its date is the record's date.
        EXPECT_EQ(r->DataCertificateDateTime(), r->DateTime());
        // A certificate that does not parse is kept and shown, with its failure.
        EXPECT_EQ(r->ToString(),
                  DateLine + "  Certyfikat do podpisywania danych: " + QString::fromLatin1(Der.toBase64()) +
                      "\r\n  Rozmiar certyfikatu do podpisywania danych: " + QString::number(Der.size()) +
                      U("\r\n  Certyfikat urządzenia fiskalnego do szyfrowania wymienianych komend i danych: MIIB"
                        "\r\n  Rozmiar certyfikatu urządzenia fiskalnego do szyfrowania wymienianych komend i "
                        "danych: 3\r\n"
                        "  Błąd: certyfikat nie jest poprawnym certyfikatem X.509.\r\n"
                        "  Certyfikat urządzenia fiskalnego do TLS z serwerem CPD i z chmurą Azure: ") +
                      QString::fromLatin1(Pem.toBase64()) +
                      U("\r\n  Rozmiar certyfikatu urządzenia fiskalnego do TLS z serwerem CPD i z chmurą Azure: ") +
                      QString::number(Pem.size()) + "\r\n");
        // CertificateErrors returns just the error lines, with the same indent they have in the
        // text.
        EXPECT_EQ(r->CertificateErrors(), QStringList{U("  Błąd: certyfikat nie jest poprawnym certyfikatem X.509.")});
    }
    // The data certificate must be DER: the signature checks read it so.
    auto pemData = TDeviceCertificates::Create(1, DeviceCertificates(43, Date, {Pem}, {}, {}));
    EXPECT_EQ(pemData->CertificateErrors().size(), 1);
    // A DER certificate in the command slot passes, and an empty TLS slot adds no error.
    auto sound = TDeviceCertificates::Create(1, DeviceCertificates(53, Date, {Der}, {Der}, {}));
    EXPECT_TRUE(sound->CertificateErrors().isEmpty());
}

TEST_F(FMRecordsCertificatesTest, DeviceCertificateSizeBeyondItsFieldIsCutAndShown)
{
    for (auto [id, width] : {std::pair{43, 2042}, std::pair{53, 8168}}) {
        SCOPED_TRACE(id);
        // Sizes 65535 and 0xFFFFFFFF are above the widths 2042 and 8168. Each certificate is cut
        // to its field: the data certificate is Der followed by zero filler, the command
        // certificate is all zeros.
        auto r = TDeviceCertificates::Create(1, DeviceCertificates(id, Date, {Der, 65535u}, {{}, 0xFFFFFFFFu}, {}));
        EXPECT_EQ(r->DataCertificate().size(), width);
        EXPECT_EQ(r->DataCertificate().left(Der.size()), Der);
        EXPECT_EQ(r->CommandCertificate(), QByteArray(width, '\0'));
        const QString text = r->ToString();
        // Each oversize is reported with the size written in the record and the field width, the
        // 32-bit maximum printed unsigned.
        EXPECT_TRUE(text.contains(U("  Błąd: rozmiar w rekordzie (65535) przekracza pole certyfikatu (%1 bajtów).\r\n")
                                      .arg(width)));
        EXPECT_TRUE(text.contains(
            U("  Błąd: rozmiar w rekordzie (4294967295) przekracza pole certyfikatu (%1 bajtów).\r\n").arg(width)));
    }
}

TEST_F(FMRecordsCertificatesTest, DeviceCertificatesSizesAndEmptyRecord)
{
    try {
        // 6153 is one byte over the small layout; the message lists both allowed sizes, 6152 and
        // 24524.
        TDeviceCertificates::Create(1, QByteArray(6153, '\0'));
        FAIL();
    } catch (const EInvalidBinaryDataSize& e) {
        EXPECT_EQ(e.Message(), U("Nieprawidłowy rozmiar danych dla obiektu TDeviceCertificates. Wymagana ilość bajtów "
                                 "to 6152 albo 24524, wstawiana ilość bajtów: 6153."));
    }
    // A later bad write keeps the certificates.
    auto r = TDeviceCertificates::Create(1, DeviceCertificates(43, Date, {Der}, {}, {}));
    EXPECT_THROW(r->SetBinaryDataValue(QByteArray(10, '\0')), EInvalidBinaryDataSize);
    EXPECT_EQ(r->DataCertificate(), Der);

    // Create with no arguments gives ID 0, index 0 and empty certificates, but ToString still
    // prints every label with an empty value and size 0.
    auto empty = TDeviceCertificates::Create();
    EXPECT_EQ(empty->Id(), 0);
    EXPECT_EQ(empty->Index(), 0);
    EXPECT_TRUE(empty->DataCertificate().isEmpty());
    EXPECT_TRUE(empty->CommandCertificate().isEmpty());
    EXPECT_TRUE(empty->TLSCertificate().isEmpty());
    EXPECT_TRUE(empty->ToString().contains("  Rozmiar certyfikatu do podpisywania danych: 0\r\n"));
    EXPECT_TRUE(empty->ToString().contains(U("  Certyfikat do podpisywania danych: \r\n")));
}

TEST_F(FMRecordsCertificatesTest, CertificateFilesAreWrittenIntoTheTwoFolders)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    // The data folder is given without a trailing '/', the other folder with one; files must land
    // in both.
    const QString certs = tmp.filePath("Certificates");
    const QString others = certs + "/OtherCertificates/"; // with a trailing delimiter
    ASSERT_TRUE(QDir().mkpath(others));
    auto r = TDeviceCertificates::Create(1, DeviceCertificates(53, Date, {Der}, {}, {Pem}));
    // The file name is the record date with '·' in place of ':', then the ID as three digits.
    EXPECT_EQ(r->DataCertificateFileName(), U("2024-05-17 10·31·02.053"));
    // Writes the data certificate into the first folder, and the command (.sgn.crt) and TLS
    // (.tls.crt) certificates into the second. The empty command certificate still gets an empty
    // file.
    r->SaveToFolders(certs, others);
    EXPECT_EQ(QDir(certs).entryList(QDir::Files), QStringList{U("2024-05-17 10·31·02.053")});
    EXPECT_EQ(QDir(others).entryList(QDir::Files, QDir::Name),
              (QStringList{U("2024-05-17 10·31·02.053.sgn.crt"), U("2024-05-17 10·31·02.053.tls.crt")}));
    EXPECT_EQ(FileBytes(certs + U("/2024-05-17 10·31·02.053")), Der);
    EXPECT_EQ(DerSubject(FileBytes(certs + U("/2024-05-17 10·31·02.053"))), "/C=PL/O=Test Device/CN=Data Certificate");
    EXPECT_EQ(FileBytes(others + U("2024-05-17 10·31·02.053.sgn.crt")), QByteArray()); // empty certificate
    EXPECT_EQ(FileBytes(others + U("2024-05-17 10·31·02.053.tls.crt")), Pem);
    // Saving again overwrites.
    auto r2 = TDeviceCertificates::Create(1, DeviceCertificates(53, Date, {"X"}, {}, {}));
    r2->SaveDataCertificateToFolder(certs);
    EXPECT_EQ(FileBytes(certs + U("/2024-05-17 10·31·02.053")), "X");
    // A folder that cannot be written is a clear error.
    EXPECT_THROW(r->SaveDataCertificateToFolder(tmp.filePath("missing/folder")), ECertificateFileError);
}

// Builds a TDateTime from parts, left at 0 if encoding fails; the tests here pass only valid
// dates.
TDateTime At(int y, int mo, int d, int h, int mi, int s, int ms = 0)
{
    TDateTime v = 0;
    TryEncodeDateTime(TDateTimeParts{y, mo, d, h, mi, s, ms}, v);
    return v;
}

// Loading picks the certificate in force at a signing date.
TEST_F(FMRecordsCertificatesTest, LoadPicksTheCertificateInForce)
{
    QTemporaryDir tmp;
    const QString dir = tmp.path() + "/";
    auto write = [&](const QString& name, const QByteArray& bytes) {
        QFile f(dir + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    // Only t1, t2 and t3 are data certificate candidates. The .sgn.crt and .tls.crt files belong
    // to the other loads, and the upper-case ending and the letter O in place of a digit are
    // ignored. No case picks "cmd", "tls", "caps" or "other" although their dates fall in range.
    write(U("2024-01-01 00·00·00.043"), "t1");
    write(U("2024-03-01 12·00·00.053"), "t2");
    write(U("2024-06-01 00·00·00.053"), "t3");
    write(U("2024-02-01 00·00·00.043.sgn.crt"), "cmd"); // no data-certificate candidate
    write(U("2024-02-15 00·00·00.043.tls.crt"), "tls");
    write(U("2024-02-20 00·00·00.053.SGN.CRT"), "caps"); // endings compare with case
    write(U("2024-02-21 00·00·00.O43"), "other");

    struct Case {
        TDateTime Sign;
        bool Next;
        const char* Expected;
    };
    // With Next false the latest certificate dated at or before the date wins, or the earliest
    // when none is. With Next true the first one dated later wins, or the latest when none is.
    // Example: 12:00:00.999 on 1 March gives t2 (milliseconds ignored), and t3 with Next.
    const Case cases[] = {
        {At(2023, 12, 31, 23, 59, 59), false, "t1"}, // before every certificate: the earliest
        {At(2023, 12, 31, 23, 59, 59), true, "t1"},
        {At(2024, 1, 1, 0, 0, 0), false, "t1"}, // dated exactly at the signing second
        {At(2024, 2, 10, 8, 0, 0), false, "t1"},
        {At(2024, 2, 10, 8, 0, 0), true, "t2"},
        {At(2024, 3, 1, 12, 0, 0, 999), false, "t2"}, // milliseconds play no part
        {At(2024, 3, 1, 12, 0, 0, 999), true, "t3"},
        {At(2024, 7, 1, 0, 0, 0), false, "t3"}, // after every certificate
        {At(2024, 7, 1, 0, 0, 0), true, "t3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Expected);
        auto r = TDeviceCertificates::Create();
        EXPECT_TRUE(r->LoadDataCertificateFromFolder(dir, c.Sign, c.Next));
        // Only the data certificate changes; the ID stays 0 and the command slot stays empty.
        EXPECT_EQ(r->DataCertificate(), QByteArray(c.Expected));
        // Only that certificate changes.
        EXPECT_EQ(r->Id(), 0);
        EXPECT_TRUE(r->CommandCertificate().isEmpty());
    }
    auto r = TDeviceCertificates::Create();
    // The only .sgn.crt file is dated after the signing date, so it is still taken as the
    // earliest. The TLS load takes the latest, and the data slot stays untouched.
    EXPECT_TRUE(r->LoadCommandCertificateFromFolder(dir, At(2024, 1, 1, 0, 0, 0)));
    EXPECT_EQ(r->CommandCertificate(), "cmd");
    EXPECT_TRUE(r->LoadTLSCertificateFromFolder(dir, At(2025, 1, 1, 0, 0, 0)));
    EXPECT_EQ(r->TLSCertificate(), "tls");
    EXPECT_TRUE(r->DataCertificate().isEmpty());

    QTemporaryDir emptyDir;
    auto e = TDeviceCertificates::Create();
    // An empty folder and a missing folder both return false and leave the certificate empty.
    EXPECT_FALSE(e->LoadDataCertificateFromFolder(emptyDir.path(), At(2024, 1, 1, 0, 0, 0), false));
    EXPECT_FALSE(e->LoadDataCertificateFromFolder(emptyDir.filePath("none"), At(2024, 1, 1, 0, 0, 0), false));
    EXPECT_TRUE(e->DataCertificate().isEmpty());

    // A saved empty certificate loads back as True and empty.
    QTemporaryDir saved;
    // Saving an empty certificate writes an empty file, and loading it returns true and replaces
    // "old" with nothing. Finding an empty file therefore differs from finding none.
    auto z = TDeviceCertificates::Create(1, DeviceCertificates(43, Date, {}, {}, {}));
    z->SaveDataCertificateToFolder(saved.path());
    auto back = TDeviceCertificates::Create(1, DeviceCertificates(43, Date, {"old"}, {}, {}));
    EXPECT_TRUE(back->LoadDataCertificateFromFolder(saved.path(), At(2024, 6, 1, 0, 0, 0), false));
    EXPECT_TRUE(back->DataCertificate().isEmpty());
}

// A certificate file that is a link to a pipe with no writer or to a device
// is refused at once, naming it and why, in both languages, whether it is
// read by name or chosen from its folder; nothing waits on the pipe (should
// a read wait, the guard lets it go and the test fails).
TEST_F(FMRecordsCertificatesTest, ACertificateFileThatIsNoRegularFileIsRefusedAtOnce)
{
    QTemporaryDir tmp;
    // The links are named like data certificates: a signing date of 15 January picks the fifo
    // link, and 1 March picks the /dev/zero link.
    const TNonRegularFiles specials(tmp.path());
    const QString fifoLink = tmp.path() + U("/2024-01-01 00·00·00.043");
    const QString zeroLink = tmp.path() + U("/2024-02-01 00·00·00.053");
    ASSERT_TRUE(QFile::link(specials.Fifo, fifoLink));
    ASSERT_TRUE(QFile::link("/dev/zero", zeroLink));
    const struct {
        const char* Kind;
        QString File;
        TDateTime Sign; // the date that chooses it in its folder
    } cases[] = {
        {"link to a fifo", fifoLink, At(2024, 1, 15, 0, 0, 0)},
        {"link to /dev/zero", zeroLink, At(2024, 3, 1, 0, 0, 0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Kind);
        for (const bool english : {false, true}) {
            SCOPED_TRACE(english ? "English" : "Polish");
            // TEnglishScope switches messages to English for its lifetime; the Polish pass leaves
            // the pointer empty, and the scope ends with each iteration.
            std::unique_ptr<TEnglishScope> scope;
            if (english)
                scope = std::make_unique<TEnglishScope>(tmp.path() + "/english");
            const QString expected = english ? "Cannot read the certificate file " + c.File +
                                                   ": it is not a regular file but a device, a pipe or a socket."
                                             : "Nie można odczytać pliku certyfikatu " + c.File +
                                                   ": to nie jest zwykły plik, lecz urządzenie, potok lub gniazdo.";
            // Reading the file by name and choosing it from its folder must both throw
            // ECertificateFileError with the same message.
            specials.WithoutWaiting([&] {
                try {
                    ReadCertificateFile(c.File);
                    ADD_FAILURE() << "read";
                } catch (const ECertificateFileError& e) {
                    EXPECT_EQ(e.Message(), expected);
                }
                auto r = TDeviceCertificates::Create();
                try {
                    r->LoadDataCertificateFromFolder(tmp.path(), c.Sign, false);
                    ADD_FAILURE() << "read from the folder";
                } catch (const ECertificateFileError& e) {
                    EXPECT_EQ(e.Message(), expected);
                }
            });
        }
    }
}

TEST_F(FMRecordsCertificatesTest, RepositoryCertificatesInHex)
{
    // Three bytes that are not a valid certificate; in the upper-case hex text they read 3082AB.
    const QByteArray small("\x30\x82\xAB", 3);
    for (int id : {44, 52}) {
        SCOPED_TRACE(id);
        // The builder takes the Azure TLS, CPD TLS, CPD command and EventHub certificates in that
        // order. Repository certificates are shown in upper-case hex, not base64. Only the command
        // certificate is reported, so the PEM one passes and the empty EventHub field adds no
        // error.
        auto r = TRepositoryCertificates::Create(2, RepositoryCertificates(id, Date, {Der}, {Pem}, {small}, {}));
        EXPECT_EQ(r->Id(), id);
        EXPECT_EQ(DerSubject(r->Data().AzureTLSCertificate), "/C=PL/O=Test Device/CN=Data Certificate");
        EXPECT_EQ(PemSubject(r->Data().CPDTLSCertificate), "/C=PL/O=Test Device/CN=TLS Certificate");
        EXPECT_EQ(r->ToString(),
                  DateLine + U("  Certyfikat Azure WebApi do TLS z urządzeniem fiskalnym: ") +
                      QString::fromLatin1(Der.toHex().toUpper()) +
                      U("\r\n  Rozmiar certyfikatu Azure WebApi do TLS z urządzeniem fiskalnym: ") +
                      QString::number(Der.size()) + U("\r\n  Certyfikat Serwera CPD do TLS z urządzeniem fiskalnym: ") +
                      QString::fromLatin1(Pem.toHex().toUpper()) +
                      U("\r\n  Rozmiar certyfikatu Serwera CPD do TLS z urządzeniem fiskalnym: ") +
                      QString::number(Pem.size()) +
                      U("\r\n  Certyfikat serwera CPD do szyfrowania wymienianych komend i danych: 3082AB"
                        "\r\n  Rozmiar certyfikatu serwera CPD do szyfrowania wymienianych komend i danych: 3"
                        "\r\n  Błąd: certyfikat nie jest poprawnym certyfikatem X.509."
                        "\r\n  Certyfikat CA usługi EventHub na chmurze Azure do komunikacji TLS: "
                        "\r\n  Rozmiar certyfikatu CA usługi EventHub na chmurze Azure do komunikacji TLS: 0\r\n"));
    }
    // Size 3000 is above the 2042-byte field, so the certificate is cut. That gives two errors:
    // the oversize line, and the cut zero-filled bytes failing as X.509.
    auto cut = TRepositoryCertificates::Create(1, RepositoryCertificates(44, Date, {}, {}, {}, {Der, 3000u}));
    EXPECT_EQ(cut->Data().EventHubTLSCertificate.size(), 2042);
    EXPECT_EQ(cut->CertificateErrors().size(), 2); // cut, and then no certificate
    // 8201 matches neither repository layout.
    EXPECT_THROW(TRepositoryCertificates::Create(1, QByteArray(8201, '\0')), EInvalidBinaryDataSize);
}

TEST_F(FMRecordsCertificatesTest, SSLCertificateSizeIsSixteenBits)
{
    for (auto [id, width] : {std::pair{49, 2048}, std::pair{51, 8192}}) {
        SCOPED_TRACE(id);
        // The two filler bytes after the size are no part of it.
        auto r = TSSLCertificate::Create(1, SSLCertificate(id, Date, {Der}, 0xFFFF));
        EXPECT_EQ(r->Id(), id);
        EXPECT_EQ(r->Data().SSLCertificate, Der);
        EXPECT_TRUE(r->CertificateErrors().isEmpty());
        EXPECT_EQ(r->ToString(), DateLine + "  Certyfikat: " + QString::fromLatin1(Der.toHex().toUpper()) +
                                     "\r\n  Rozmiar certyfikatu: " + QString::number(Der.size()) + "\r\n");
        // A size above the field is cut to the field and shown.
        auto cut = TSSLCertificate::Create(1, SSLCertificate(id, Date, {Pem, 65535u}));
        EXPECT_EQ(cut->Data().SSLCertificate.size(), width);
        EXPECT_TRUE(cut->ToString().endsWith(
            U("  Rozmiar certyfikatu: %1\r\n"
              "  Błąd: rozmiar w rekordzie (65535) przekracza pole certyfikatu (%1 bajtów).\r\n")
                .arg(width)));
        // The PEM certificate with its zero filler after it still parses.
        EXPECT_EQ(cut->CertificateErrors().size(), 1);
    }
    // An empty SSL certificate shows an empty value, size 0 and no error line.
    auto empty = TSSLCertificate::Create(1, SSLCertificate(49, Date, {}));
    EXPECT_EQ(empty->ToString(), DateLine + "  Certyfikat: \r\n  Rozmiar certyfikatu: 0\r\n");
    try {
        // 2061 is one byte over the small layout; the allowed sizes are 2060 and 8204.
        TSSLCertificate::Create(1, QByteArray(2061, '\0'));
        FAIL();
    } catch (const EInvalidBinaryDataSize& e) {
        EXPECT_EQ(e.Message(), U("Nieprawidłowy rozmiar danych dla obiektu TSSLCertificate. Wymagana ilość bajtów "
                                 "to 2060 albo 8204, wstawiana ilość bajtów: 2061."));
    }
}

TEST_F(FMRecordsCertificatesTest, KeyChangeKeptAsGiven)
{
    const QByteArray key = QByteArray::fromHex("0102030405FEFF");
    for (auto [id, width] : {std::pair{32, 2048}, std::pair{54, 8192}}) {
        SCOPED_TRACE(id);
        // The key is kept as given and shown in base64; key type 3000000000 is above the signed
        // 32-bit range and prints unsigned.
        auto r = TKeyChange::Create(1, KeyChange(id, Date, {key}, 3000000000u));
        EXPECT_EQ(r->Id(), id);
        EXPECT_EQ(r->Data().Data, key);
        EXPECT_EQ(r->Data().KeyType, 3000000000u);
        EXPECT_EQ(r->ToString(), DateLine + "  Dane: AQIDBAX+/w==\r\n  Rodzaj klucza: 3000000000\r\n");
        // Size 70000 is above the field, so KeySizeCut reports the cut and the data is cut to 2048
        // or 8192 bytes.
        auto cut = TKeyChange::Create(1, KeyChange(id, Date, {key, 70000u}, 1));
        EXPECT_TRUE(cut->KeySizeCut());
        EXPECT_EQ(cut->Data().Data.size(), width);
    }
    try {
        // 2063 is one byte under the small layout; the allowed sizes are 2064 and 8208.
        TKeyChange::Create(1, QByteArray(2063, '\0'));
        FAIL();
    } catch (const EInvalidBinaryDataSize& e) {
        EXPECT_EQ(e.Message(), U("Nieprawidłowy rozmiar danych dla obiektu TKeyChange. Wymagana ilość bajtów to "
                                 "2064 albo 8208, wstawiana ilość bajtów: 2063."));
    }
}

TEST_F(FMRecordsCertificatesTest, IdAndSizeDisagreeThroughTheFactory)
{
    // The layout copy follows the size, the normalised form the ID.
    auto r = GetFMObject(TFMRecordType::SSLCertificate49, 1, SSLCertificate(51, Date, {Der}), true, true, false);
    // The ID follows the requested kind 49, but the bytes are in the ID 51 layout, so the
    // normalised certificate stays empty.
    EXPECT_EQ(r->Id(), 49);
    EXPECT_TRUE(static_cast<TSSLCertificate*>(r.get())->Data().SSLCertificate.isEmpty());
}

TEST_F(FMRecordsCertificatesTest, CertificateChecks)
{
    // The DER check needs the whole buffer to be exactly one certificate: one trailing byte, one
    // missing byte, an empty buffer or PEM text all fail.
    EXPECT_TRUE(IsX509CertificateDer(Der));
    EXPECT_FALSE(IsX509CertificateDer(Der + '\0')); // trailing bytes
    EXPECT_FALSE(IsX509CertificateDer(Der.left(Der.size() - 1)));
    EXPECT_FALSE(IsX509CertificateDer(QByteArray()));
    EXPECT_FALSE(IsX509CertificateDer(Pem));
    EXPECT_TRUE(IsX509CertificateDerOrPem(Pem));
    // The DER-or-PEM check accepts PEM followed by zero bytes, but not a PEM text cut in half.
    EXPECT_TRUE(IsX509CertificateDerOrPem(Pem + QByteArray(100, '\0')));
    EXPECT_FALSE(IsX509CertificateDerOrPem(Pem.left(Pem.size() / 2)));
}

} // namespace
