// Pairing of fiscal-memory records with protected-memory documents: the keys,
// the signs, the search by time, and both commands end to end over a device
// whose two memories agree, and over the same device with single faults.
#include "viewers/DocumentSign.h"
#include "viewers/FMPMPairing.h"
#include "viewers/FiscalMemoryViewerModel.h"
#include "viewers/PMViewerServices.h"
#include "viewers/ProtectedMemoryViewerModel.h"

#include "common/ConfigString.h"
#include "common/SettingsStore.h"
#include "device_model/FMRecordStore.h"
#include "protected_memory/PM.h"
#include "support/DataFolderScope.h"
#include "support/FMRecordBuilder.h"
#include "support/FMStoreBuilder.h"
#include "support/Python.h"
#include "support/TempFolderTest.h"
#include "support/TestApp.h"

#include <gtest/gtest.h>

using namespace FMRecordBuilder;

namespace {

int32_t Bit(TPMDocumentType t)
{
    return 1 << (Ord(t) - 1);
}

// The signature of entry n: 32 bytes for a sale document, 256 for a daily
// report; the fiscal memory keeps its first 20 or 256 bytes.
QByteArray Signature(int n, int size)
{
    QByteArray s(size, '\0');
    for (int i = 0; i < size; ++i)
        s[i] = static_cast<char>((n * 31 + i * 7) & 0xFF);
    return s;
}

double Time(int day, int hour, int minute = 0, int second = 0, int msec = 0)
{
    return FMStoreBuilder::DateTime(2024, 5, day, hour, minute, second, msec);
}

QString IsoTime(int day, int hour, int minute)
{
    return QStringLiteral("2024-05-%1T%2:%3:00Z")
        .arg(day, 2, 10, QLatin1Char('0'))
        .arg(hour, 2, 10, QLatin1Char('0'))
        .arg(minute, 2, 10, QLatin1Char('0'));
}

// One entry of a device: a record, a document or both.
struct TEntry {
    enum TKind { Receipt, Invoice, CancelledReceipt, DailyReport, FiscalReport } Kind;
    int N;          // signature seed, daily-report number
    int Day;
    int Hour;
    bool InFM = true;
    bool InPM = true;
};

class FMPMPairingTest : public TTempFolderTest {
protected:
    void SetUp() override
    {
        TestApp();
        Config = QStringLiteral("StorageFolderName=%1;CreateLog=0;").arg(P("store"));
        AppServices::SetConfigStringProvider([c = Config] { return c; });
        Info = std::make_unique<TDeviceInfo>(Config);
        Info->SetNumerUnikatowy(QStringLiteral("ABC12345678"));
        Info->SetTypUrzadzenia(TTypUrzadzenia::TypDrukarka);
        FMPMPairing::SetViewerChooser([this](const QString& caption, const QString&) {
            Chosen << caption;
            return FM.get();
        });
    }
    void TearDown() override
    {
        FMPMPairing::SetViewerChooser(nullptr);
        AppServices::SetConfigStringProvider(nullptr);
    }

    static QByteArray DailyJPK(int no, int day, const QByteArray& sign)
    {
        return QStringLiteral(R"({"naglowek":{"nrUnik":"ABC12345678"},"content":[{"rapDob":{"nrRap":%1,)"
                              R"("rozpSprzed":"%2","zakSprzed":"%3","stPTU":[{"id":"A","wart":2300},)"
                              R"({"id":"B","wart":800},{"id":"C","wart":500},{"id":"D","wart":0},{"id":"E","wart":"ZW"}],)"
                              R"("sprzedPar":{"sumaPod":230,"sumaBrutto":1230,"wartWgPTU":[{"idStPTU":"A","netto":1000,"vat":230}]},)"
                              R"("waluta":"PLN","liczbaPar":3,"zakRap":"%4","podpis":{"RSA":"%5"}}}]})")
            .arg(no)
            .arg(IsoTime(day, 8, 0), IsoTime(day, 22, 0), IsoTime(day, 23, 59), QString::fromLatin1(sign.toHex()))
            .toUtf8();
    }
    static QByteArray DailyRecord(int no, int day, const QByteArray& sign)
    {
        TDailyReportFields f;
        f.No = static_cast<uint16_t>(no);
        f.Date = FMDate(2024, 5, day, 23, 59);
        f.ReceiptSaleArray[0] = 1230;
        f.ReceiptSale = 1230;
        f.TaxArray[0] = 230;
        f.Tax = 230;
        f.NetsArray[0] = 1000;
        f.Netto = 1000;
        f.ReceiptCount = 3;
        f.FirstSaleDateTime = FMDate2(2024, 5, day, 8, 0, 0, 0);
        f.LastSaleDateTime = FMDate2(2024, 5, day, 22, 0, 0, 0);
        f.Sign = sign;
        return DailyReport(1, f);
    }

    void Write(const std::vector<TEntry>& entries)
    {
        TFM fm(TFMStorageType::IndexAndData, Info->GetFiscalMemoryStorageFolder(true));
        TPM pm(TPMStorageType::IndexAndData, Info->GetProtectedMemoryStorageFolder(true));
        int record = 0;
        int64_t jpkId = 0;
        for (const TEntry& e : entries) {
            const double t = Time(e.Day, e.Hour);
            const bool daily = e.Kind == TEntry::DailyReport;
            const QByteArray sign = Signature(e.N, daily ? 256 : 32);
            const QByteArray fmSign = FMSign.value(e.N, sign);
            if (e.InFM && e.Kind != TEntry::FiscalReport) {
                const int id = daily ? 1 : e.Kind == TEntry::Receipt ? 20 : e.Kind == TEntry::CancelledReceipt ? 21 : 22;
                const QByteArray data = daily ? DailyRecord(e.N, e.Day, fmSign)
                                              : FiscalPrintout(FMDate(2024, 5, e.Day, e.Hour), fmSign.left(20), 100);
                fm.Append(++record, t, id, true, true, false, data, false);
            }
            if (!e.InPM)
                continue;
            TPMDocumentType type = TPMDocumentType::Receipt;
            QByteArray jpk;
            QByteArray jws;
            switch (e.Kind) {
            case TEntry::DailyReport:
                type = TPMDocumentType::DailyReport;
                jpk = DailyJPK(e.N, e.Day, PMDaily.value(e.N, sign));
                break;
            case TEntry::FiscalReport:
                type = TPMDocumentType::FiscalReport;
                jpk = R"({"content":[{"rapFisk":{}}]})";
                break;
            default:
                type = e.Kind == TEntry::Receipt            ? TPMDocumentType::Receipt
                       : e.Kind == TEntry::CancelledReceipt ? TPMDocumentType::CancelledReceipt
                                                            : TPMDocumentType::Invoice;
                if (JWSOnly.contains(e.N)) {
                    jpk = R"({"content":[{"paragon":{"nrDok":1}}]})";
                    jws = "eyJhbGciOiJSUzI1NiJ9.e30." + sign.toBase64(QByteArray::Base64UrlEncoding |
                                                                        QByteArray::OmitTrailingEquals);
                } else {
                    jpk = R"({"content":[{"paragon":{"nrDok":1}}],"podpis":{"RSA":")" + sign.toHex() + R"("}})";
                }
            }
            pm.Append(++jpkId, t, Bit(type), jpk, jws, {}, {}, false);
        }
    }
    void Open(const std::vector<TEntry>& entries)
    {
        Write(entries);
        FM = std::make_unique<TFiscalMemoryViewerModel>();
        FM->SetDeviceInfo(*Info);
        PM = std::make_unique<TProtectedMemoryViewerModel>(ViewerStore, MainStore);
        PM->SetDeviceInfo(*Info);
    }
    std::vector<int64_t> MarkedDocuments() const
    {
        std::vector<int64_t> r;
        for (int64_t i = 0; i < PM->DocumentCount(); ++i)
            if (PM->GetDocumentChecked(i))
                r.push_back(i);
        return r;
    }
    std::vector<int64_t> MarkedRecords() const
    {
        std::vector<int64_t> r;
        for (int64_t i = 0; i < FM->ListedCount(); ++i)
            if (FM->GetRecordChecked(i))
                r.push_back(i);
        return r;
    }

    // A device of three days: a fiscal report (documents only), a receipt
    // before the first daily report, then receipts, an invoice and a
    // cancelled receipt between daily reports 1..3.
    static std::vector<TEntry> Device()
    {
        return {{TEntry::FiscalReport, 0, 1, 7, false, true}, {TEntry::Receipt, 10, 1, 9},
                {TEntry::DailyReport, 1, 1, 23},             {TEntry::Receipt, 11, 2, 9},
                {TEntry::Receipt, 12, 2, 10},                {TEntry::Invoice, 13, 2, 11},
                {TEntry::DailyReport, 2, 2, 23},             {TEntry::CancelledReceipt, 14, 3, 9},
                {TEntry::Receipt, 15, 3, 10},                {TEntry::DailyReport, 3, 3, 23}};
    }

    TDataFolderScope DataFolder;
    TRecordingServicesScope Services;
    QString Config;
    std::unique_ptr<TDeviceInfo> Info;
    TMemorySettingsStore ViewerStore;
    TMemorySettingsStore MainStore;
    std::unique_ptr<TFiscalMemoryViewerModel> FM;
    std::unique_ptr<TProtectedMemoryViewerModel> PM;
    QStringList Chosen;
    QHash<int, QByteArray> FMSign;  // a record's own sign where it differs
    QHash<int, QByteArray> PMDaily; // a daily report document's sign where it differs
    QSet<int> JWSOnly;              // receipts signed only in their JWS
};

TEST_F(FMPMPairingTest, KeysOfDocumentsAndRecords)
{
    Open(Device());
    TPairingDocuments docs(*PM->Store());
    TPairingRecords recs(*FM->Store());
    const std::vector<TReportKey> docKeys = {{0, -1}, {0, -1}, {1, -1}, {1, -1}, {1, -2},
                                             {1, -1}, {2, -1}, {2, -1}, {2, -1}, {3, -1}};
    const std::vector<TReportKey> recKeys = {{-1, -1}, {1, 0}, {1, -1}, {1, -2}, {1, -1},
                                             {2, 0},   {2, -1}, {2, -1}, {3, 0}};
    ASSERT_EQ(docs.Count(), 10);
    ASSERT_EQ(recs.Count(), 9);
    for (int64_t p = 1; p < docs.Count(); ++p)
        EXPECT_EQ(docs.Key(p), docKeys[size_t(p)]) << "document " << p;
    for (int64_t p = 0; p < recs.Count(); ++p)
        EXPECT_EQ(recs.Key(p), recKeys[size_t(p)]) << "record " << p;

    // The second receipt after report 1 pairs with the record at position 3.
    QByteArray sign;
    ASSERT_TRUE(recs.LoadSign(TPMDocumentType::Receipt, 1, -2, sign));
    EXPECT_EQ(sign, Signature(12, 32).left(20));
    ASSERT_TRUE(recs.LoadSign(TPMDocumentType::DailyReport, 2, -1, sign));
    EXPECT_EQ(sign, Signature(2, 256));
    EXPECT_FALSE(recs.LoadSign(TPMDocumentType::Receipt, 3, -1, sign));
}

TEST_F(FMPMPairingTest, SignsAndTheSearchByTime)
{
    EXPECT_TRUE(SignsAreTheSame("abc", "abcdef"));
    EXPECT_TRUE(SignsAreTheSame("abc", "abc"));
    EXPECT_FALSE(SignsAreTheSame("abc", "ab"));
    EXPECT_FALSE(SignsAreTheSame("", "abc"));
    EXPECT_FALSE(SignsAreTheSame("abc", "abd"));

    // A receipt without "RSA": the unpadded Base64URL signature of its JWS,
    // decoded here as Python decodes it.
    const QByteArray raw = Signature(5, 33);
    const QByteArray encoded = raw.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    const QByteArray python = TestPython::Run(QStringLiteral("import sys, base64\n"
                                                             "s = sys.argv[1]\n"
                                                             "print(base64.urlsafe_b64decode(s + '=' * (-len(s) % 4)).hex())"),
                                              {QString::fromLatin1(encoded)})
                                  .trimmed()
                                  .toLatin1();
    EXPECT_EQ(DocumentSignFromParts(TPMDocumentType::Receipt, R"({"content":[]})", "h.p." + encoded).toHex(), python);
    EXPECT_TRUE(DocumentSignFromParts(TPMDocumentType::Invoice, R"({"content":[]})", "h.p." + encoded).isEmpty());
    EXPECT_EQ(DocumentSignFromParts(TPMDocumentType::Invoice, R"({"podpis":{"RSA":"0aFF"}})", {}), QByteArray("\x0a\xff"));

    // Three receipts 2.9 s, 3 s and 1 s from the record's time; the search by
    // time takes the newest listed one within 3 whole seconds.
    {
        TPM pm(TPMStorageType::IndexAndData, Info->GetProtectedMemoryStorageFolder(true));
        const double t = Time(9, 12);
        const double second = 1.0 / 86400;
        pm.Append(1, t + 2.9 * second, Bit(TPMDocumentType::Receipt),
                  R"({"podpis":{"RSA":"01"}})", {}, {}, {}, false);
        pm.Append(2, t + 3.0 * second, Bit(TPMDocumentType::Receipt), R"({"podpis":{"RSA":"02"}})", {}, {}, {}, false);
        pm.Append(3, t - 1.0 * second, Bit(TPMDocumentType::Invoice), R"({"podpis":{"RSA":"03"}})", {}, {}, {}, false);
    }
    PM = std::make_unique<TProtectedMemoryViewerModel>(ViewerStore, MainStore);
    PM->SetDeviceInfo(*Info);
    TPairingDocuments docs(*PM->Store());
    QByteArray sign;
    // No daily report listed: the key search counts receipts after position 0.
    ASSERT_TRUE(docs.LoadJPKSign(Time(9, 12), 5, -1, TFMRecordType::Receipt, sign));
    EXPECT_EQ(sign, QByteArray("\x02")); // by key: the first receipt after position 0
    ASSERT_TRUE(docs.LoadJPKSign(Time(9, 12), 5, -3, TFMRecordType::Receipt, sign));
    EXPECT_EQ(sign, QByteArray("\x01")); // by time: 2.9 s away, 3 s is not near enough
    ASSERT_TRUE(docs.LoadJPKSign(Time(9, 12), 5, 0, TFMRecordType::Invoice, sign));
    EXPECT_EQ(sign, QByteArray("\x03"));
    EXPECT_FALSE(docs.LoadJPKSign(Time(9, 12, 0, 10), 5, -3, TFMRecordType::Receipt, sign));
}

TEST_F(FMPMPairingTest, AgreeingMemoriesPassBothCommands)
{
    JWSOnly = {11};
    Open(Device());
    FM->SetCheckAll(true); // a ticked box of the fiscal-memory viewer changes nothing
    FMPMPairing::CheckSigns(*PM);
    EXPECT_EQ(Services.Dialogs->Texts("Info"),
              QStringList{QStringLiteral("Nie wykryto niezgodności podpisów w danych dokumentów i fiskalnych.\r\n"
                                         "Ilość sprawdzonych podpisów: 18.")});
    EXPECT_TRUE(MarkedDocuments().empty());
    EXPECT_TRUE(MarkedRecords().empty());

    FM->SetCheckAll(true);
    FMPMPairing::CompareDailyReports(*PM);
    EXPECT_EQ(Services.Dialogs->Texts("Info").value(1),
              QStringLiteral("Nie wykryto niezgodności danych zapisów raportów dobowych\r\nw pamięci chronionej oraz "
                             "w pamięci fiskalnej.\r\nIlość sprawdzonych zapisów raportów dobowych: 6."));
    EXPECT_EQ(Chosen.size(), 2);
}

TEST_F(FMPMPairingTest, OneDifferentSignMarksItsDocumentAndItsRecord)
{
    QByteArray other = Signature(12, 32);
    other[19] = static_cast<char>(other[19] ^ 1);
    FMSign.insert(12, other);
    JWSOnly = {13}; // an invoice signed only in its JWS has no sign
    Open(Device());
    FMPMPairing::CheckSigns(*PM);
    ASSERT_EQ(Services.Dialogs->Texts("Warning").size(), 1);
    EXPECT_TRUE(Services.Dialogs->Texts("Warning")[0].contains(QStringLiteral("Ilość niezgodnych podpisów: 4.")))
        << Services.Dialogs->Texts("Warning")[0].toStdString();
    // Only the marked entries stay listed: the receipt and the invoice on
    // both sides.
    EXPECT_EQ(PM->DocumentCount(), 2);
    EXPECT_EQ(FM->ListedCount(), 2);
}

TEST_F(FMPMPairingTest, MissingAndDifferentDailyReports)
{
    std::vector<TEntry> entries = Device();
    entries[2].InFM = false; // report 1 only in the protected memory
    entries[9].InPM = false; // report 3 only in the fiscal memory
    QByteArray other = Signature(2, 256);
    other[100] = 0;
    PMDaily.insert(2, other); // report 2 differs
    Open(entries);
    FMPMPairing::CompareDailyReports(*PM);
    ASSERT_EQ(Services.Dialogs->Texts("Warning").size(), 1);
    // Documents 1 and 2 (each compared once), records 2 and 3 (the pair found
    // different is not compared again).
    EXPECT_TRUE(Services.Dialogs->Texts("Warning")[0].contains(QStringLiteral("Ilość sprawdzonych zapisów raportów: 3.")))
        << Services.Dialogs->Texts("Warning")[0].toStdString();
    EXPECT_TRUE(Services.Dialogs->Texts("Warning")[0].contains(QStringLiteral("Ilość niezgodnych zapisów raportów: 3.")));
    EXPECT_EQ(PM->DocumentCount(), 2);
    EXPECT_EQ(FM->ListedCount(), 2);
}

TEST_F(FMPMPairingTest, NothingToCheckAndNoViewerChosen)
{
    Open({});
    FMPMPairing::CheckSigns(*PM);
    FMPMPairing::CompareDailyReports(*PM);
    EXPECT_EQ(Services.Dialogs->Texts("Info"),
              QStringList(2, QStringLiteral("Brak dokumentów do sprawdzenia zgodności z danymi fiskalnymi.")));
    EXPECT_TRUE(Chosen.isEmpty());

    Open(Device());
    FMPMPairing::SetViewerChooser([](const QString&, const QString&) { return nullptr; });
    FMPMPairing::CheckSigns(*PM);
    EXPECT_EQ(Services.Dialogs->Calls.size(), 2u);

    // Another device's fiscal memory is used only after a confirmation.
    TFiscalMemoryViewerModel other;
    TDeviceInfo otherInfo(Config);
    otherInfo.SetNumerUnikatowy(QStringLiteral("XYZ00000001"));
    other.SetDeviceInfo(otherInfo);
    FMPMPairing::SetViewerChooser([&](const QString&, const QString&) { return &other; });
    FMPMPairing::CheckSigns(*PM);
    ASSERT_EQ(Services.Dialogs->Texts("Confirm").size(), 1);
    EXPECT_TRUE(Services.Dialogs->Texts("Confirm")[0].contains(QLatin1String("XYZ00000001")));
    EXPECT_EQ(Services.Dialogs->Calls.size(), 3u);
}

} // namespace
