// The read path end to end: a stream-mode buffer as a device sends it ->
// stream parser -> document store (both kinds) -> filter -> signature check
// of every listed document against certificates in the device folder. The
// documents are signed by the openssl command line.
#include "common/Conversions.h"
#include "device_model/DeviceInfo.h"
#include "protected_memory/PM.h"
#include "protected_memory/PMFilter.h"
#include "protected_memory/PMParser.h"
#include "protected_memory/PMViewerParameters.h"
#include "protected_memory/Verification.h"
#include "support/OpenSSLTool.h"
#include "support/PMStreamBuilder.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace PMStreamBuilder;
using R = TJPKVerificationResult;

namespace {

// Builds a 60-byte printout record: a 6-byte header with bytes 0 to 3 left zero, byte 4 the text's
// length and byte 5 the kind, then the text cut or blank-padded to 54 bytes. For example,
// Record(3, "logo") gives length 4, kind 3, and "logo" followed by 50 blanks.
QByteArray Record(uint8_t kind, const QByteArray& text)
{
    QByteArray r(6, '\0');
    r[4] = char(text.size());
    r[5] = char(kind);
    return r + text.leftJustified(54, ' ', true);
}

// One signed document's three stream parts (JPK line, printout records, metadata) and the result
// its verification must give.
struct TSigned {
    int64_t Id;
    QByteArray JPK, PRN, MTD;
    R Expected;
};

TEST(PMReadPath, StreamBufferToVerifiedDocuments)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Pointing the storage folder at the temporary directory keeps the certificates and both
    // stores inside it, so they are removed with it.
    TDeviceInfo device(QStringLiteral("StorageFolderName=%1;").arg(dir.path()));
    device.SetNumerUnikatowy(QStringLiteral("ABC1234567890"));

    // Two data certificates in the device folder.
    const OpenSSLTool::TKey k2020 = OpenSSLTool::MakeCertificate(dir.path(), QStringLiteral("Data2020"));
    const OpenSSLTool::TKey k2022 = OpenSSLTool::MakeCertificate(dir.path(), QStringLiteral("Data2022"));
    ASSERT_TRUE(k2020.Valid() && k2022.Valid()) << "the openssl command line is needed";
    const QString certs = device.GetDeviceCertificatesFolder(true);
    // The certificate file names begin with the year, so the check at the end of the loop can tell
    // which certificate verified a document from the first four characters of its name.
    for (auto [name, key] : {std::pair{"2020-01-01 00·00·00.043", &k2020}, std::pair{"2022-01-01 00·00·00.053", &k2022}}) {
        QFile f(certs + QString::fromUtf8(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(key->CertificateDer);
    }

    // Documents as a device makes them: the signature covers the printout
    // records (without those of kinds 3 and 5), the JPK line without its
    // signature element, and the metadata.
    auto make = [&](int64_t id, const char* content, const char* date, const QByteArray& body,
                    const OpenSSLTool::TKey& key, bool tamper, R expected) {
        // The JPK line as it is signed, with no podpis element yet; the signature is inserted
        // afterwards, so it never covers itself.
        const QByteArray line = "{\"JPKID\":" + QByteArray::number(id) + ",\"naglowek\":{\"dataJPK\":\"" + date +
                                "\",\"nrUnik\":\"ABC1234567890\"},\"content\":[{\"" + content + "\":{" + body + "}}]}";
        const QByteArray r1 = Record(1, "DOKUMENT " + QByteArray::number(id)), r3 = Record(3, "logo");
        const QByteArray mtd = "{\"x\":1,\"id_transaction\":\"T" + QByteArray::number(id) + "\"}";
        // The signed bytes are record r1, the JPK line and the metadata, each line ending in CRLF.
        // The kind-3 record is left out, so verification must drop it from the stored printout.
        QByteArray signedData = r1 + line + "\r\n" + mtd + "\r\n";
        // Byte 10 falls in r1's text ("DOKUMENT" starts at byte 6, so byte 10 is the 'M'). The
        // signature then covers other bytes than those stored, and the check must fail.
        if (tamper)
            signedData[10] = 'X';
        const QByteArray sig = OpenSSLTool::Sign(key, signedData);
        QByteArray jpk = line;
        // Inserting before the last character, the closing brace, makes podpis the last member of
        // the top-level object, holding the signature as uppercase hex.
        jpk.insert(jpk.size() - 1, ",\"podpis\":{\"RSA\":\"" + sig.toHex().toUpper() + "\"}");
        return TSigned{id, jpk, r1 + r3, mtd, expected};
    };
    std::vector<TSigned> docs = {
        make(101, "paragon", "2021-06-01T10:00:00.000Z", "\"nrDok\":1,\"opis\":\"\xAF\xF3\xB3\xE6\",\"podsum\":{\"sumaBrutto\":1250}",
             k2020, false, R::jvrVerificationSuccess),
        make(102, "paragon", "2021-06-01T11:00:00.000Z", "\"nrDok\":2,\"podsum\":{\"sumaBrutto\":2147483648}", k2022, false,
             R::jvrVerificationSuccess), // the next certificate
        make(103, "faktura", "2023-02-01T09:00:00.000Z", "\"nrDok\":3,\"podsum\":{\"sumaBrutto\":4294967396}", k2022, false,
             R::jvrVerificationSuccess),
        make(104, "paragon", "2021-06-02T10:00:00.000Z", "\"nrDok\":4,\"podsum\":{\"sumaBrutto\":99}", k2020, true,
             R::jvrVerificationError), // signed over other data
        make(105, "rapDob", "2021-06-02T23:00:00.000Z", "\"nrDok\":5", k2020, false, R::jvrVerificationSuccess),
        make(106, "wydrNiefisk", "2021-06-03T08:00:00.000Z", "\"nrDok\":6", k2020, false, R::jvrVerificationSuccess),
    };
    // Each document goes into the stream as JPK, then printout, then metadata; only the metadata
    // is given the CRLF terminator.
    TBuilder b;
    for (const TSigned& d : docs)
        b.Add(JPKType, d.JPK).Add(PrintoutType, d.PRN).Add(MetadataType, d.MTD, TerminatorCRLF);
    // An event without a signature.
    b.Add(JPKType, "{\"JPKID\":107,\"naglowek\":{\"dataJPK\":\"2021-06-03T09:00:00Z\"},\"content\":[{\"zdarzenie\":{\"nrDok\":7}}]}");

    // The counter gives each storage kind its own subfolder, so the second parse starts from an
    // empty store.
    int n = 0;
    for (TPMStorageType kind : {TPMStorageType::IndexAndData, TPMStorageType::SeparateFiles}) {
        SCOPED_TRACE(int(kind));
        const QString folder = device.GetProtectedMemoryStorageFolder(true) + QString::number(++n) + u'/';
        TPM pm(kind, folder);
        TPMStreamModeParser parser(&pm, &device, QString(), b.Buffer(), false);
        parser.Parse(false, false);
        EXPECT_TRUE(parser.Skipped().IsEmpty());
        // Seven: the six signed documents plus the unsigned event 107.
        EXPECT_EQ(parser.JPKCount(), 7);

        // Everything listed; every signed document checked.
        TPMFilter::Filter(pm, TProtectedMemoryViewerParameters());
        ASSERT_EQ(pm.GetFilteredIndexCount(), 7);
        auto cache = std::make_shared<TCertificateKeyCache>();
        TOnlineECRVerification v(&device, 54);
        v.SetKeyCache(cache);
        for (int64_t i = 0; i < pm.GetFilteredIndexCount(); ++i) {
            const int64_t id = pm.GetJPKId(i);
            SCOPED_TRACE(id);
            const auto it = std::find_if(docs.begin(), docs.end(), [id](const TSigned& d) { return d.Id == id; });
            // A listed id not in docs (only 107) has no signature, so it must report
            // jvrSignatureNotFound.
            const R expected = it == docs.end() ? R::jvrSignatureNotFound : it->Expected;
            // The index-and-data store is read by filtered index; separate files are read from the
            // folder joined with the file name.
            const TVerificationOutcome o = kind == TPMStorageType::IndexAndData
                                               ? v.CheckPMData(pm, i)
                                               : v.CheckPMFile(pm.StorageFolderName() + pm.GetFileName(i));
            EXPECT_EQ(o.Result, expected) << o.Text().toStdString();
            if (expected == R::jvrVerificationSuccess) {
                // Documents 101, 105 and 106 were signed with the 2020 key, and 102 and 103 with
                // the 2022 key.
                EXPECT_EQ(o.CertificateFile.left(4), id == 101 || id >= 105 ? QStringLiteral("2020") : QStringLiteral("2022"));
            }
        }

        // Sale documents above 2^31 hundredths, then checked again.
        TProtectedMemoryViewerParameters big;
        // Amounts in hundredths: 102 holds exactly 2^31 = 2147483648, so the lower bound must be
        // inclusive. 103 holds 4294967396, above 2^32, so the amounts need 64 bits. 101 and 104
        // fall below the range.
        big.Documents = PMInfo().GetIntMaskForSale();
        big.FromTotalAmount = 2147483648;
        big.ToTotalAmount = int64_t(1) << 40;
        TPMFilter::Filter(pm, big);
        ASSERT_EQ(pm.GetFilteredIndexCount(), 2);
        EXPECT_EQ(pm.GetJPKId(0) + pm.GetJPKId(1), 102 + 103);
        // Both storage kinds are checked here through CheckPMData, using the indexes of the new
        // filter.
        for (int64_t i = 0; i < 2; ++i)
            EXPECT_TRUE(v.CheckPMData(pm, i).IsSuccess());
    }
}

} // namespace
