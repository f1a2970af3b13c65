// Pairing of fiscal-memory records with protected-memory documents: the keys,
// the signs, the search by time, and both commands end to end over a device
// whose two memories agree, and over the same device with single faults.
#include "viewers/DocumentSign.h"
#include "viewers/FMPMPairing.h"
#include "viewers/FiscalMemoryViewerModel.h"
#include "viewers/PMViewerServices.h"
#include "viewers/ProtectedMemoryViewerModel.h"

#include "common/ConfigString.h"
#include "common/Logger.h"
#include "common/SettingsStore.h"
#include "device_model/FMRecordStore.h"
#include "protected_memory/PM.h"
#include "support/DataFolderScope.h"
#include "support/PairedMemories.h"
#include "support/Python.h"
#include "support/TempFolderTest.h"
#include "support/TestApp.h"

#include <gtest/gtest.h>

using namespace PairedMemories;

namespace {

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

    void Open(const std::vector<TEntry>& entries)
    {
        Write(*Info, entries, Changes);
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
    TOverrides Changes;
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
        pm.Append(1, t + 2.9 * second, TypeBit(TPMDocumentType::Receipt),
                  R"({"podpis":{"RSA":"01"}})", {}, {}, {}, false);
        pm.Append(2, t + 3.0 * second, TypeBit(TPMDocumentType::Receipt), R"({"podpis":{"RSA":"02"}})", {}, {}, {}, false);
        pm.Append(3, t - 1.0 * second, TypeBit(TPMDocumentType::Invoice), R"({"podpis":{"RSA":"03"}})", {}, {}, {}, false);
    }
    PM = std::make_unique<TProtectedMemoryViewerModel>(ViewerStore, MainStore);
    PM->SetDeviceInfo(*Info);
    TPairingDocuments docs(*PM->Store());
    QByteArray sign;
    // No daily report of that number: the key search counts receipts from
    // the first listed document on.
    ASSERT_TRUE(docs.LoadJPKSign(Time(9, 12), 5, -1, TFMRecordType::Receipt, sign));
    EXPECT_EQ(sign, QByteArray("\x01"));
    ASSERT_TRUE(docs.LoadJPKSign(Time(9, 12), 5, -2, TFMRecordType::Receipt, sign));
    EXPECT_EQ(sign, QByteArray("\x02")); // by key, however far in time
    ASSERT_TRUE(docs.LoadJPKSign(Time(9, 12), 5, -3, TFMRecordType::Receipt, sign));
    EXPECT_EQ(sign, QByteArray("\x01")); // by time: 2.9 s away, 3 s is not near enough
    ASSERT_TRUE(docs.LoadJPKSign(Time(9, 12), 5, 0, TFMRecordType::Invoice, sign));
    EXPECT_EQ(sign, QByteArray("\x03"));
    EXPECT_FALSE(docs.LoadJPKSign(Time(9, 12, 0, 10), 5, -3, TFMRecordType::Receipt, sign));
}

TEST_F(FMPMPairingTest, AgreeingMemoriesPassBothCommands)
{
    Changes.JWSOnly = {11};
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

TEST_F(FMPMPairingTest, AReceiptListedFirstPairsWithTheFirstRecord)
{
    std::vector<TEntry> entries = Device();
    entries.erase(entries.begin()); // no fiscal report: the list starts with a receipt
    Open(entries);
    FMPMPairing::CheckSigns(*PM);
    EXPECT_EQ(Services.Dialogs->Texts("Info"),
              QStringList{QStringLiteral("Nie wykryto niezgodności podpisów w danych dokumentów i fiskalnych.\r\n"
                                         "Ilość sprawdzonych podpisów: 18.")});
}

TEST_F(FMPMPairingTest, OneDifferentSignMarksItsDocumentAndItsRecord)
{
    QByteArray other = Signature(12, 32);
    other[19] = static_cast<char>(other[19] ^ 1);
    Changes.FMSign.insert(12, other);
    Changes.JWSOnly = {13}; // an invoice signed only in its JWS has no sign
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
    Changes.PMDaily.insert(2, other); // report 2 differs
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

TEST_F(FMPMPairingTest, TheResultBoxComesBeforeALogThatCannotBeOpened)
{
    const QString log = P("test.log");
    const auto old = AppServices::SetLogger(std::make_shared<TLogger>(log));
    Services.Desktop->OpenAnswer = false;
    std::vector<TEntry> entries = Device();
    entries[2].InFM = false;
    Open(entries);
    FMPMPairing::CompareDailyReports(*PM);
    AppServices::SetLogger(old);
    const QStringList boxes = Services.Dialogs->Texts("Warning");
    ASSERT_EQ(boxes.size(), 2);
    EXPECT_TRUE(boxes[0].startsWith(QStringLiteral("Wykryto niezgodność danych raportów dobowych")))
        << boxes[0].toStdString();
    EXPECT_TRUE(boxes[1].startsWith(QStringLiteral("Nie udało się otworzyć pliku \"test.log\".")))
        << boxes[1].toStdString();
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
