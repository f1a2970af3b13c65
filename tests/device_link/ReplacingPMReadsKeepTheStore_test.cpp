// A protected-memory read from the test device that replaces the earlier
// documents changes nothing in the storage folder when it fails, or when it
// would leave an empty store where documents were: every file of the device
// folder stays byte for byte, "Device.Info" included, and a device read for
// the first time gets no folder. The failure says what became of the store.
#include "device_link/ProtectedMemoryReader.h"
#include "device_link/ProtectedMemoryReaderParameters.h"
#include "device_model/DeviceInfo.h"
#include "support/PMStoreContents.h"
#include "support/TempFolderTest.h"
#include "support/TestDeviceChannel.h"
#include "support/TestDeviceProtectedMemory.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

const QString Unique = QStringLiteral("ABC1234567890");
using TDoc = TTestDeviceProtectedMemory::TDocument;

class ReplacingPMRead : public TTempFolderTest {
protected:
    void SetUp() override
    {
        Info.SetNumerUnikatowy(Unique);
        Info.SetTypUrzadzenia(TTypUrzadzenia::TypDrukarka);
        Info.SetRodzajProtokolu(TRodzajProtokolu::ProtokolVLT);
        Info.SetNazwaUrzadzenia("Drukarka A");
        Serve(TTestDeviceProtectedMemory::MakeDocuments(120, Unique, 20));
        PM.Install(*Link.Device);
    }
    void Serve(const QList<TDoc>& Docs)
    {
        PM.SetDocuments(Docs);
        Info.SetLiczbaRaportowDobowych(PM.DailyReportCount());
        Info.SetPierwszyRaportDobowyWPamieciChronionej(1);
        Info.SetOstatniJPKID(Docs.isEmpty() ? 0 : Docs.last().JPKId);
    }
    QString Storage() const { return Tmp.path() + "/storage"; }
    QString PMFolder() const { return Storage() + "/" + Unique + "/PMData/"; }
    // Reads every document, replacing the earlier ones (or adding to them);
    // the exception's class and message, empty when the read ends well.
    QStringList ReadReplacing(bool Stream, bool Clear = true)
    {
        TProtectedMemoryReaderParameters p(&Info);
        p.StreamMode = Stream;
        p.ClearPreviousData = Clear;
        TProtectedMemoryReader reader(&Link.Channel, &Info, &p, QString(), false);
        reader.CertificateTimeout = 200;
        try {
            reader.Execute();
        } catch (const Exception& e) {
            return {QString::fromLatin1(e.ClassName()), e.Message()};
        }
        return {};
    }

    // The time-out only guards against a hang: a busy machine never turns a
    // slow answer into a retry.
    TTestDeviceChannel Link{0, 60000};
    TTestDeviceProtectedMemory PM;
    TDeviceInfo Info{"StorageFolderName=" + Tmp.path() + "/storage;"};
};

TEST_F(ReplacingPMRead, AFailedOrEmptyReadChangesNothing)
{
    const QString kept = QString::fromUtf8(" Dokumenty zapisane wcześniej pozostały bez zmian.");
    const QString nothing =
        QString::fromUtf8("Odczyt nie przyniósł żadnego dokumentu, a zastąpiłby dokumenty zapisane wcześniej (%1).");
    const QString endedEarly =
        QString::fromUtf8("Odczyt pamięci dokumentów jest niekompletny: urządzenie nie wydało "
                          "dokumentu o JPKID 60 (status 9), choć jako ostatni podało JPKID 120.");
    const QString brokenOff =
        QString::fromUtf8("Urządzenie przerwało przesyłanie raportu dobowego 3 po 0 b (status 9). "
                          "Urządzenie zgłosiło błąd: \"Błąd weryfikacji pamięci chronionej (w "
                          "kasach online) lub bazy danych (w kasach wirtualnych) (1502)\".");
    const struct {
        const char* Name;
        bool Stream;
        std::function<void(TTestDeviceProtectedMemory&, TDeviceInfo&)> Fault;
        const char* Exception;
        QString Message;    // "%1": the documents stored before, as the disk holds them; of a first
                            // read, its closing sentence says that nothing was written
        bool AlsoFirstRead; // a read of a device with no folder fails as well
        bool Clear = true;
        bool OverStored = true;
    } cases[] = {
        {"document_60_not_given", false,
         [](TTestDeviceProtectedMemory& pm, TDeviceInfo&) {
             pm.DocumentErrors = {{60, 0}};
         },
         "EDeviceReadIncomplete", endedEarly + kept, true},
        {"report_3_broken_off_with_an_error", true,
         [](TTestDeviceProtectedMemory& pm, TDeviceInfo&) {
             pm.DailyReportErrors = {{3, {1, 1502}}};
         },
         "EFiscalPrinterError", brokenOff + kept, true},
        {"every_report_empty", true,
         [](TTestDeviceProtectedMemory& pm, TDeviceInfo& info) {
             pm.SetDocuments({});
             info.SetLiczbaRaportowDobowych(6);
         },
         "EDeviceReadIncomplete", nothing + kept, false},
        {"status_9_at_the_first_answer", true,
         [](TTestDeviceProtectedMemory& pm, TDeviceInfo&) {
             pm.DailyReportErrors = {{1, {1, 0}}};
         },
         "EDeviceReadIncomplete", nothing + kept, false},
        // The first read of a device that adds, and fails before its first
        // document, makes no folder either.
        {"adding_first_read_without_a_document", false,
         [](TTestDeviceProtectedMemory& pm, TDeviceInfo&) {
             pm.DocumentErrors = {{1, 0}};
         },
         "EDeviceReadIncomplete",
         QString::fromUtf8("Odczyt pamięci dokumentów jest niekompletny: urządzenie nie wydało dokumentu o JPKID 1 "
                           "(status 9), choć jako ostatni podało JPKID 120. Nie zapisano żadnego nowego dokumentu."),
         true, false, false},
    };
    const QList<TDoc> all = PM.Documents();
    for (const auto& c : cases) {
        for (const bool stored : {true, false}) {
            if ((!stored && !c.AlsoFirstRead) || (stored && !c.OverStored))
                continue;
            SCOPED_TRACE(std::string(c.Name) + (stored ? " over a stored device" : " as a first read"));
            QDir(Storage()).removeRecursively();
            QDir().mkpath(Storage());
            TempFolder::WriteFile(Storage() + "/other.txt", "the user's file");
            PM.DocumentErrors.clear();
            PM.DailyReportErrors.clear();
            Serve(all);
            Info.SetNazwaUrzadzenia("Drukarka A");
            if (stored)
                ASSERT_EQ(ReadReplacing(true), QStringList());
            const qsizetype earlier = StoredDocumentsById(PMFolder()).size();
            ASSERT_EQ(earlier, stored ? 120 : 0);
            const QStringList before = TempFolder::Snapshot(Storage());

            // What the device says now differs from what "Device.Info" holds.
            Info.SetNazwaUrzadzenia("Drukarka B");
            Info.SetNumerNIP("5250001090");
            c.Fault(PM, Info);
            QString message = QString(c.Message).replace("%1", QString::number(earlier));
            if (!stored)
                message.replace(kept, QString::fromUtf8(" Nic nie zostało zapisane."));
            EXPECT_EQ(ReadReplacing(c.Stream, c.Clear), QStringList({c.Exception, message}));
            EXPECT_EQ(TempFolder::Snapshot(Storage()), before);
        }
    }
}

} // namespace
