// A protected-memory read whose device falls silent: once every attempt of
// the portion, part or certificate has waited in vain, the read names the
// request that no answer came to, in words, and ends with what the disk
// holds; answers that keep coming damaged (their frame or their checksum)
// are still told as retransmissions, whatever the request.
// The channel's clock moves only once the device is silent, so every wait
// for it times out at once and no outcome hangs on real time.
#include "device_link/ProtectedMemoryReader.h"
#include "device_link/ProtectedMemoryReaderParameters.h"
#include "device_model/DeviceInfo.h"
#include "support/EnglishScope.h"
#include "support/ManualReaderClock.h"
#include "support/PMStoreContents.h"
#include "support/PMStreamBuilder.h"
#include "support/TempFolderTest.h"
#include "support/TestDeviceChannel.h"
#include "support/TestDeviceProtectedMemory.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

const QString SilentUnique = QStringLiteral("SIL1234567890");
// More than any time-out of the read: each reading of a silent device's
// clock passes it.
constexpr int64_t PastEveryTimeout = 3600000;

// How the device meets the request a case is about.
enum TAnswering {
    Silence,      // never answered
    DamagedFrame, // answered, each time in a frame whose start is damaged
    DamagedCRC,   // answered, each time with wrong checksum digits
};

// Answer, damaged as Answering says.
TTestDevice::TAnswer Damaged(TAnswering Answering, const QByteArray& Answer)
{
    if (Answering == DamagedFrame)
        return TTestDevice::TAnswer::InBrokenFrame(Answer);
    QByteArray sum = TTestDevice::Checksum(Answer);
    sum[0] = sum[0] == '0' ? '1' : '0';
    return TTestDevice::TAnswer::RawData(Answer + sum);
}

class PMSilentDevice : public TTempFolderTest {
protected:
    void SetUp() override
    {
        Info.SetNumerUnikatowy(SilentUnique);
        Info.SetTypUrzadzenia(TTypUrzadzenia::TypDrukarka);
        Info.SetRodzajProtokolu(TRodzajProtokolu::ProtokolVLT);
        const QList<TTestDeviceProtectedMemory::TDocument> docs =
            TTestDeviceProtectedMemory::MakeDocuments(60, SilentUnique, 20);
        PM.SetDocuments(docs);
        PM.AddCertificate({1, QByteArray("one")});
        PM.AddCertificate({2, QByteArray("two")});
        Info.SetLiczbaRaportowDobowych(PM.DailyReportCount());
        Info.SetPierwszyRaportDobowyWPamieciChronionej(1);
        Info.SetOstatniJPKID(docs.last().JPKId);
        PM.Install(*Link.Device);
    }
    QString Device() const { return Tmp.path() + "/" + SilentUnique; }
    qsizetype StoredCount() const { return StoredDocumentsById(Device() + "/PMData/").size(); }

    // The channel's time-out is a hang guard: the clock moves only when the
    // device has fallen silent.
    TTestDeviceChannel Link{0, 60000};
    TTestDeviceProtectedMemory PM;
    TDeviceInfo Info{"StorageFolderName=" + Tmp.path() + ";"};
};

TEST_F(PMSilentDevice, ASilentDeviceIsNamedByTheRequestItLeftUnanswered)
{
    // The answers that come damaged, as the device would give them whole.
    const QByteArray certificateAnswer =
        "@PMC1/3/2024-01-01/" +
        PMStreamBuilder::Base64URL(TTestDeviceProtectedMemory::CertificateRecord({2, QByteArray("two")})) + '\r';
    const QByteArray documentAnswer =
        "@PMD1/1/2/0/1\r\r" + PMStreamBuilder::Base64URL(PMStreamBuilder::Zlib(QByteArray("{}"))) + '\r';
    const char* const certificateRetransmissions =
        "Nie powiodło się odebranie poprawnych danych certyfikatu nr 2. Ilość retransmisji: 18.";
    const char* const certificateRetransmissionsEn =
        "Valid data of certificate no. 2 could not be received. Retransmissions: 18.";
    const char* const documentRetransmissions =
        "Nie powiodło się odebranie poprawnych danych dokumentu (dane JSON, JPKID = 1). Ilość retransmisji: 18.";
    const char* const documentRetransmissionsEn =
        "Failed to receive valid data of the document (JSON data, JPKID = 1). Retransmissions: 18.";
    const struct {
        const char* Name;
        bool Stream;
        QByteArray Request; // asked for again and again, never answered well
        TAnswering Answering;
        QByteArray Answer; // what comes damaged
        const char* Pl;
        const char* En;
        int AddedWhenAdding; // documents a read that adds keeps
    } cases[] = {
        {"daily report", true, "0@PMF1/", Silence, "",
         "Odpowiedź po wysłaniu żądania danych raportu dobowego nr 1 nie nadeszła w wyznaczonym czasie (timeout).",
         "No answer came in time after sending the request for the data of daily report no. 1 (timeout).", 0},
        {"document", false, "0@PMI1/0/0/255/", Silence, "",
         "Odpowiedź po wysłaniu żądania dokumentu o JPKID 1 nie nadeszła w wyznaczonym czasie (timeout).",
         "No answer came in time after sending the request for the document with JPKID 1 (timeout).", 0},
        {"certificate", true, "0@PMK2/", Silence, "",
         "Odpowiedź po wysłaniu żądania certyfikatu nr 2 nie nadeszła w wyznaczonym czasie (timeout).",
         "No answer came in time after sending the request for certificate no. 2 (timeout).", 40},
        {"damaged daily report", true, "0@PMF1/", DamagedCRC, "@PMR0/",
         "Nie powiodło się odebranie poprawnych danych. Ilość retransmisji: 9.",
         "Could not receive valid data. Retransmissions: 9.", 0},
        {"document in a damaged frame", false, "0@PMI1/0/0/255/", DamagedFrame, documentAnswer, documentRetransmissions,
         documentRetransmissionsEn, 0},
        {"document with a wrong checksum", false, "0@PMI1/0/0/255/", DamagedCRC, documentAnswer,
         documentRetransmissions, documentRetransmissionsEn, 0},
        {"certificate in a damaged frame", true, "0@PMK2/", DamagedFrame, certificateAnswer, certificateRetransmissions,
         certificateRetransmissionsEn, 40},
        {"certificate with a wrong checksum", true, "0@PMK2/", DamagedCRC, certificateAnswer,
         certificateRetransmissions, certificateRetransmissionsEn, 40},
    };
    // The device's first read, and a read over the 20 documents of a read
    // before, replacing them or adding to them.
    enum TDisk { FirstRead, Replacing, Adding };
    const int damagedAnswers = 0; // owner of the handler of damaged answers
    for (const bool english : {false, true})
        for (const TDisk disk : {FirstRead, Replacing, Adding})
            for (const auto& c : cases) {
                SCOPED_TRACE(testing::Message() << c.Name << ", disk " << disk << (english ? ", english" : ""));
                QDir(Device()).removeRecursively();
                Link.Device->SetFaults({});
                Link.Device->SetSilentInputHook(nullptr);
                Link.Device->RemoveHandlersOf(&damagedAnswers);
                auto clock = std::make_shared<TManualReaderClock>();
                Link.Channel.SetClock(clock);
                Link.Channel.Open(); // a new connection
                if (disk != FirstRead) {
                    TProtectedMemoryReaderParameters first(&Info);
                    first.StreamMode = true;
                    first.ToDailyReportNumber = 1;
                    TProtectedMemoryReader reader(&Link.Channel, &Info, &first, QString(), false);
                    ASSERT_TRUE(reader.Execute());
                    ASSERT_EQ(StoredCount(), 20);
                }
                const QStringList before = TempFolder::Snapshot(Device());
                std::unique_ptr<TEnglishScope> language;
                if (english)
                    language = std::make_unique<TEnglishScope>(P("user"));
                if (c.Answering != Silence) {
                    const TTestDevice::TAnswer damaged = Damaged(c.Answering, c.Answer);
                    Link.Device->AddHandler(
                        c.Request, [damaged](const QByteArray&) { return damaged; }, &damagedAnswers);
                } else {
                    TTestDeviceFaults faults;
                    faults.SilentPrefix = c.Request;
                    Link.Device->SetFaults(faults);
                    Link.Device->SetSilentInputHook(
                        [clock](int, const QByteArray&) { clock->AdvanceOnEveryRead(PastEveryTimeout); });
                }
                const qsizetype asked = Link.Device->Requests().size();

                TProtectedMemoryReaderParameters p(&Info);
                p.StreamMode = c.Stream;
                p.ClearPreviousData = disk != Adding;
                TProtectedMemoryReader reader(&Link.Channel, &Info, &p, QString(), false);
                QString message;
                QString kind;
                try {
                    reader.Execute();
                    ADD_FAILURE() << "no failure";
                } catch (const Exception& e) {
                    message = e.Message();
                    kind = QString::fromLatin1(e.ClassName());
                }

                // The disk: nothing at all after a first read, the earlier
                // store byte for byte after a replacing read, the earlier
                // documents and whole new ones after a read that adds.
                QString fate;
                switch (disk) {
                case FirstRead:
                    EXPECT_FALSE(QFileInfo::exists(Device()));
                    fate = english ? "Nothing has been written." : QString::fromUtf8("Nic nie zostało zapisane.");
                    break;
                case Replacing:
                    EXPECT_EQ(TempFolder::Snapshot(Device()), before);
                    fate = english ? "The documents stored before were left unchanged."
                                   : QString::fromUtf8("Dokumenty zapisane wcześniej pozostały bez zmian.");
                    break;
                case Adding:
                    EXPECT_EQ(StoredCount(), 20 + c.AddedWhenAdding);
                    if (c.AddedWhenAdding > 0)
                        fate = (english ? QStringLiteral("New documents stored up to this point: %1.")
                                        : QString::fromUtf8("Nowe dokumenty zapisane do tego miejsca: %1."))
                                   .arg(c.AddedWhenAdding);
                    else
                        fate = english ? "No new document was stored."
                                       : QString::fromUtf8("Nie zapisano żadnego nowego dokumentu.");
                    break;
                }
                EXPECT_EQ(message, QString::fromUtf8(english ? c.En : c.Pl) + " " + fate);
                EXPECT_EQ(kind, QString::fromLatin1(c.Answering != Silence ? "EMaxRetransmissionsCountExceeded"
                                                                           : "ECanNotReadFromDevice"));
                // A damaged answer is asked for again, as often as a
                // portion, part or certificate is tried.
                const QList<QByteArray> sent = Link.Device->Requests().mid(asked);
                if (c.Answering != Silence)
                    EXPECT_EQ(sent.count(c.Request), 18);
                else
                    EXPECT_TRUE(sent.contains(c.Request));
            }
}

} // namespace
