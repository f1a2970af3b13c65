// The fiscal-memory reader against a test device that serves a chip image
// built by the image builder: stream mode and record mode end to end, the
// stored records compared with the records the image was built from; faults,
// device errors, hang-ups and cancels leave the earlier store as it was.
#include "common/ProgressInfo.h"
#include "device_link/FiscalPrinterFMReader.h"
#include "device_model/DeviceInfo.h"
#include "device_model/FMRecordStore.h"
#include "device_model/FMRecordIndex.h"
#include "device_model/FMRecordCatalogue.h"
#include "device_model/FMChipImage.h"
#include "device_model/FiscalMemoryFilterParameters.h"
#include "support/FMRecordBuilder.h"
#include "support/EnglishScope.h"
#include "support/FMStoreContents.h"
#include "support/TempFolderTest.h"
#include "support/TestDeviceChannel.h"
#include "support/TestDeviceFiscalMemory.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>

namespace {

// The unique number names the device folder under the temporary folder, and FMFolder and every
// folder check below build their paths from it.
const QString Unique = QStringLiteral("ABC1234567890");

using TStored = TStoredRecord;

// The channel's time-out where no test waits for one: only a guard against a
// hang, so that a busy machine never turns a slow answer into a retry.
constexpr int HangGuardMs = 60000;

// The fixture joins a temporary folder, a channel to a test device, a fiscal-memory image that the
// device serves, and device information whose storage folder points into the temporary folder.
class FMReader : public TTempFolderTest {
protected:
    void SetUp() override
    {
        // The device is set up as a fiscal-mode printer using the VLT protocol, with the memory
        // size the image file is later compared against; one test switches to non-fiscal mode
        // afterwards.
        Info.SetNumerUnikatowy(Unique);
        Info.SetTypUrzadzenia(TTypUrzadzenia::TypDrukarka);
        Info.SetRozmiarPamieciFiskalnej(0x3E00000);
        Info.SetTrybDzialania(TTrybDzialania::TrybFiskalny);
        Info.SetRodzajProtokolu(TRodzajProtokolu::ProtokolVLT);
    }

    // Records of every kind, Rounds times, dated on successive days of
    // January 2024; a hidden one now and then.
    void Fill(int Rounds, bool WithHidden = true)
    {
        // The day runs 1 to 28 and wraps, since day % 28 + 1 turns 28 into 1. It carries across
        // rounds, so the dates go on from where the previous round stopped.
        int day = 1;
        const QList<int> ids = KindsServedAlike();
        for (int r = 0; r < Rounds; ++r)
            for (int k = 0; k < ids.size(); ++k) {
                const QByteArray date = QStringLiteral("2024-01-%1").arg(day, 2, 10, QLatin1Char('0')).toLatin1();
                // With WithHidden, the kinds at positions 3, 10, 17 and so on of each round are
                // hidden, so every round has some records that must not be stored.
                FM.Add(ids[k], FMRecordBuilder::MinimalRecord(ids[k]), date, WithHidden && k % 7 == 3);
                day = day % 28 + 1;
            }
        // The device's record count is the number of the last record added, or 0 for an empty
        // image; record-mode tests use it as the end of the range.
        Info.SetLiczbaRekordow(FM.Records().isEmpty() ? 0 : FM.Records().last().Number);
    }

    // The image's records as the store must hold them (hidden ones are never stored).
    QList<TStored> Expected(const std::function<bool(const TTestDeviceFiscalMemory::TRecord&)>& Pass = {}) const
    {
        QList<TStored> out;
        for (const auto& r : FM.Records())
            if (!r.Hidden && (!Pass || Pass(r)))
                out.append({r.Number, r.Id, r.Data});
        return out;
    }

    QString FMFolder() const { return Tmp.path() + "/" + Unique + "/FMData/"; }

    // "FM.bin" holds the image as served and zeros up to the memory's size.
    void ExpectImageFile() const
    {
        // The image file has the fixed small-image size whatever was served: the served bytes
        // first, then zero bytes to the end.
        const QByteArray bin = TempFolder::ReadFile(FMFolder() + "Bin/FM.bin");
        const QByteArray served = FM.ImageBytes();
        ASSERT_EQ(bin.size(), TFiscalMemory::SmallImageSize);
        EXPECT_EQ(bin.left(served.size()), served);
        EXPECT_EQ(bin.mid(served.size()).count('\0'), bin.size() - served.size());
    }

    QList<TStored> Stored() const { return StoredRecords(FMFolder()); }

    // Name and content digest of every file below the fiscal-memory folder.
    QStringList Snapshot() const
    {
        QStringList out;
        // Hashing every file's content, not just listing names, means that a rewrite with
        // different bytes also counts as a change.
        for (const QString& rel : TempFolder::Tree(FMFolder()))
            out << rel + " " +
                       QCryptographicHash::hash(TempFolder::ReadFile(FMFolder() + rel), QCryptographicHash::Sha256)
                           .toHex();
        return out;
    }

    // The long time-out only guards against a hang; tests that need a time-out set their own on
    // Link.Channel.
    TTestDeviceChannel Link{0, HangGuardMs};
    TTestDeviceFiscalMemory FM;
    // The storage folder setting makes the reader write under Tmp, at <Tmp>/<Unique>/Device.Info
    // and <Tmp>/<Unique>/FMData/.
    TDeviceInfo Info{"StorageFolderName=" + Tmp.path() + ";"};
};

TEST_F(FMReader, StreamModeStoresTheImageRecords)
{
    Fill(2);
    // With 1024-byte portions the image needs more than one portion, so continuation requests
    // ("1…") are sent as well.
    FM.PortionSize = 1024;
    FM.Install(*Link.Device);
    TFiscalPrinterFMReader reader(&Link.Channel, &Info);
    ASSERT_TRUE(reader.Execute());
    EXPECT_EQ(Stored(), Expected());
    // TCP form of the requests: first portion "0…", the others "1…".
    const QList<QByteArray> requests = Link.Device->Requests();
    ASSERT_FALSE(requests.isEmpty());
    EXPECT_EQ(requests.first(), "0@FMH");
    EXPECT_TRUE(requests.contains("1@FMH"));
    EXPECT_TRUE(requests.contains("0@FMF"));
    // Every header portion is requested before the first request of the "FMF" phase.
    EXPECT_LT(requests.indexOf("1@FMH"), requests.indexOf("0@FMF"));
    // The image file holds the image, every byte as built.
    ExpectImageFile();
    EXPECT_TRUE(QFileInfo::exists(Tmp.path() + "/" + Unique + "/Device.Info"));
    // ReadInStreamMode counts the bytes received in stream mode, which must equal the whole served
    // image.
    EXPECT_EQ(reader.ReadInStreamMode, FM.ImageBytes().size());
    // Nothing of the working folder is left.
    EXPECT_EQ(QDir(Tmp.path() + "/" + Unique).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList({"Device.Info", "FMData"}));
}

TEST_F(FMReader, RecordModeByNumbers)
{
    Fill(2);
    FM.Install(*Link.Device);
    // Records 1 to the device's count; giving int32_t bounds selects the by-number request of
    // record mode.
    TFiscalPrinterFMReader reader(&Link.Channel, &Info, int32_t(1), Info.LiczbaRekordow());
    ASSERT_TRUE(reader.Execute());
    EXPECT_EQ(Stored(), Expected());
    const QList<QByteArray> requests = Link.Device->Requests();
    const QByteArray range = "11$o1/" + QByteArray::number(Info.LiczbaRekordow()) + "/";
    ASSERT_TRUE(requests.contains(range));
    // FM.Records() includes hidden records, so every record is requested, hidden ones too, and one
    // extra request gets the end answer.
    EXPECT_EQ(requests.count("12;1$o"), FM.Records().size() + 1); // each record and the end answer
}

TEST_F(FMReader, RecordModeByDatesAndIdsKeepsTheDeviceNumbers)
{
    Fill(3);
    FM.Install(*Link.Device);
    TFiscalMemoryReaderParameters p;
    p.UseFromDateAndTime = p.UseToDateAndTime = true;
    p.FromDateAndTime = 45292;    // 2024-01-01
    p.ToDateAndTime = 45292 + 9;  // 2024-01-10
    // Kinds 0 and 5 of the served list, combined into one type mask by OR, give one "13$o" request
    // per identifier.
    const int idA = KindsServedAlike()[0], idB = KindsServedAlike()[5];
    p.RecordTypes = FMInfo().GetInt64TypeByID(idA) | FMInfo().GetInt64TypeByID(idB);
    TFiscalPrinterFMReader reader(&Link.Channel, &Info, p);
    ASSERT_TRUE(reader.Execute());
    const QList<TStored> expected = Expected([&](const auto& r) {
        return (r.Id == idA || r.Id == idB) && r.Date >= "2024-01-01" && r.Date <= "2024-01-10";
    });
    ASSERT_FALSE(expected.isEmpty());
    QList<TStored> stored = Stored();
    // The stored records are sorted by number before the comparison, so the order in which the two
    // per-kind requests stored them does not matter.
    std::sort(stored.begin(), stored.end(), [](auto& a, auto& b) { return a.Number < b.Number; });
    EXPECT_EQ(stored, expected);
    const QList<QByteArray> requests = Link.Device->Requests();
    // The dates-and-type request carries the from and to dates, each ended by CR, and then the
    // identifier followed by "/".
    EXPECT_TRUE(requests.contains("13$o2024-01-01\r2024-01-10\r" + QByteArray::number(FMInfo().GetIdentifiers(p.RecordTypes)[0]) + "/"));
    EXPECT_TRUE(requests.contains("13$o2024-01-01\r2024-01-10\r" + QByteArray::number(FMInfo().GetIdentifiers(p.RecordTypes)[1]) + "/"));
}

TEST_F(FMReader, StoredRecordsAreKeptAndDuplicatesSkipped)
{
    // No hidden records here, so the first read of records 1 to 5 stores exactly five.
    Fill(1, false);
    FM.Install(*Link.Device);
    {
        TFiscalPrinterFMReader first(&Link.Channel, &Info, int32_t(1), int32_t(5));
        ASSERT_TRUE(first.Execute());
    }
    ASSERT_EQ(Stored().size(), 5);
    TFiscalPrinterFMReader second(&Link.Channel, &Info, int32_t(3), Info.LiczbaRekordow());
    // The second read keeps the stored records, and records 3 to 5, which it reads again, must not
    // appear twice.
    second.ClearPreviousData = false;
    ASSERT_TRUE(second.Execute());
    EXPECT_EQ(Stored(), Expected());
}

TEST_F(FMReader, FaultsOfTheLineDoNotChangeTheResult)
{
    Fill(2);
    FM.PortionSize = 2048;
    FM.Install(*Link.Device);
    // A dropped answer is noticed by the time-out; one that only comes late
    // is one more fault, which changes no result either.
    Link.Channel.SetTimeout(2000);
    for (const bool stream : {false, true}) {
        SCOPED_TRACE(stream ? "stream" : "records");
        TTestDeviceFaults faults;
        // Fixed seeds make the pattern of dropped and corrupted answers the same on every run,
        // separately for each mode.
        faults.Seed = stream ? 7 : 11;
        faults.DropFraction = 0.01;
        faults.CorruptFraction = 0.01;
        Link.Device->SetFaults(faults);
        std::unique_ptr<TFiscalPrinterFMReader> reader =
            stream ? std::make_unique<TFiscalPrinterFMReader>(&Link.Channel, &Info)
                   : std::make_unique<TFiscalPrinterFMReader>(&Link.Channel, &Info, int32_t(1), Info.LiczbaRekordow());
        ASSERT_TRUE(reader->Execute());
        EXPECT_EQ(Stored(), Expected());
        if (stream)
            ExpectImageFile();
    }
}

TEST_F(FMReader, BadAdlerRestartsThePhase)
{
    Fill(1);
    FM.PortionSize = 512;
    // Portion 1 arrives with a bad checksum, which restarts the header phase from its first
    // request, so "0@FMH" is sent twice.
    FM.BadAdlerPortions = {1};
    FM.Install(*Link.Device);
    TFiscalPrinterFMReader reader(&Link.Channel, &Info);
    ASSERT_TRUE(reader.Execute());
    EXPECT_EQ(Stored(), Expected());
    ExpectImageFile();
    EXPECT_EQ(Link.Device->Requests().count("0@FMH"), 2);
}

TEST_F(FMReader, LastPortionOfANonFiscalDeviceIsNotInverted)
{
    Fill(1);
    // In non-fiscal mode the device sends its last portion as it is, and the stored result must
    // still match.
    FM.LastPortionPlain = true;
    FM.Install(*Link.Device);
    Info.SetTrybDzialania(TTrybDzialania::TrybNiefiskalny);
    TFiscalPrinterFMReader reader(&Link.Channel, &Info);
    ASSERT_TRUE(reader.Execute());
    EXPECT_EQ(Stored(), Expected());
    ExpectImageFile();
}

// What a failed read must leave: the store of an earlier read, unchanged.
class FMReaderFailure : public FMReader {
protected:
    // Each failure test starts from a store of records 1 to 10 written by a successful read, and
    // takes a snapshot of it for ExpectUnchanged.
    void SetUp() override
    {
        FMReader::SetUp();
        Fill(2);
        FM.PortionSize = 1024;
        FM.Install(*Link.Device);
        TFiscalPrinterFMReader first(&Link.Channel, &Info, int32_t(1), int32_t(10));
        ASSERT_TRUE(first.Execute());
        Before = Snapshot();
        ASSERT_EQ(Stored(), Expected([](const auto& r) { return r.Number <= 10; }));
    }
    void ExpectUnchanged()
    {
        EXPECT_EQ(Snapshot(), Before);
        // Besides the unchanged files, no working folder may be left beside Device.Info and
        // FMData.
        EXPECT_EQ(QDir(Tmp.path() + "/" + Unique).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList({"Device.Info", "FMData"}));
    }
    QStringList Before;
};

TEST_F(FMReaderFailure, DeviceErrorAtTheRangeRequest)
{
    // The device refuses the range: its error, after where the read stopped,
    // and that the earlier records stayed, whether the read would have
    // replaced them or added to them.
    const QString error = QString::fromUtf8("Urządzenie zgłosiło błąd: \"Błąd daty (7)\". ") +
                          QString::fromUtf8("Rekordy zapisane wcześniej pozostały bez zmian.");
    const struct {
        const char* name;
        QByteArray prefix;
        // Builds the reader under test: int32_t bounds select the by-number request, double bounds
        // the by-date request.
        std::function<std::unique_ptr<TFiscalPrinterFMReader>()> make;
        QString message;
    } cases[] = {
        {"numbers", "11$o",
         [&] { return std::make_unique<TFiscalPrinterFMReader>(&Link.Channel, &Info, int32_t(3), int32_t(40)); },
         QString::fromUtf8("Odczyt danych fiskalnych zatrzymał się: urządzenie odrzuciło żądanie rekordów od nr 3 do "
                           "nr 40. ") +
             error},
        {"dates", "10$o",
         [&] { return std::make_unique<TFiscalPrinterFMReader>(&Link.Channel, &Info, 45292.0, 45322.0); },
         QString::fromUtf8("Odczyt danych fiskalnych zatrzymał się: urządzenie odrzuciło żądanie rekordów z dni od "
                           "2024-01-01 do 2024-01-31. ") +
             error},
    };
    for (const auto& c : cases)
        for (const bool clear : {true, false}) {
            SCOPED_TRACE(testing::Message() << c.name << " " << clear);
            TTestDeviceFaults faults;
            // Every request beginning with the prefix gets an error answer with code 7, which the
            // message quotes as the device's error.
            faults.FailPrefix = c.prefix;
            faults.FailCode = 7;
            Link.Device->SetFaults(faults);
            // Only requests sent after this point count, so those of the fixture's first read and
            // of earlier cases are not checked.
            const qsizetype before = Link.Device->Requests().size();
            const std::unique_ptr<TFiscalPrinterFMReader> reader = c.make();
            reader->ClearPreviousData = clear;
            try {
                reader->Execute();
                ADD_FAILURE() << "no failure";
            } catch (const Exception& e) {
                EXPECT_EQ(QString::fromLatin1(e.ClassName()), QStringLiteral("EFiscalPrinterError"));
                EXPECT_EQ(e.Message(), c.message);
            }
            // After the refused range the reader must not go on to request records.
            EXPECT_FALSE(Link.Device->Requests().mid(before).contains("12;1$o"));
            ExpectUnchanged();
        }
}

TEST_F(FMReaderFailure, StatusNineNamesTheDevicesErrorAndSavesNothing)
{
    // The device's own error from the printers' table, or where it broke off
    // when it names none.
    const QString where = QString::fromUtf8("Urządzenie przerwało przesyłanie danych fiskalnych po 1024 b z ") +
                          QString::number(FM.ImageBytes().size()) + QString::fromUtf8(" b. ");
    // "Device.Info" is written anew before the read: what stays as it was is
    // the records.
    const QString fate = QString::fromUtf8("Rekordy zapisane wcześniej pozostały bez zmian.");
    const struct {
        int32_t code;
        QString message;
    } cases[] = {
        {23, where + QString::fromUtf8("Urządzenie zgłosiło błąd: \"Błąd liczby linii paragonu (23)\". ") + fate},
        {0, where + fate},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        const int64_t requestsBefore = Link.Device->Requests().size();
        // PortionsSent counts across every read this device served, so the offset is taken from
        // it: +1 makes the failure fall on the second portion of this read, after 1024 bytes.
        FM.Status9AtPortion = FM.PortionsSent() + 1;
        FM.Status9ErrorCode = c.code;
        TFiscalPrinterFMReader reader(&Link.Channel, &Info);
        try {
            reader.Execute();
            ADD_FAILURE() << "no failure";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), c.message);
            // A nonzero code is the device's own error and raises EFiscalPrinterError; code 0
            // names no error and raises EDeviceReadIncomplete.
            EXPECT_EQ(QString::fromLatin1(e.ClassName()),
                      c.code ? QStringLiteral("EFiscalPrinterError") : QStringLiteral("EDeviceReadIncomplete"));
        }
        // A failure in the header phase must stop the read before the "0@FMF" phase begins.
        EXPECT_FALSE(Link.Device->Requests().mid(requestsBefore).contains("0@FMF"));
        ExpectUnchanged();
    }
}

TEST_F(FMReaderFailure, TheStreamsTotalIsTheOneKnownBeforeTheFailure)
{
    // The device's error answer gives a total of 0: the message gives the
    // total of the data answers before it, or none when none came.
    const QString fate = QString::fromUtf8(" b. Rekordy zapisane wcześniej pozostały bez zmian.");
    const struct {
        int portion; // of this read, 0: its first
        QString message;
    } cases[] = {
        {1, QString::fromUtf8("Urządzenie przerwało przesyłanie danych fiskalnych po 1024 b z ") +
                QString::number(FM.ImageBytes().size()) + fate},
        {0, QString::fromUtf8("Urządzenie przerwało przesyłanie danych fiskalnych po 0") + fate},
    };
    // The error answer reports a total of 0, so the message must take its total from the data
    // answers that came before it.
    FM.Status9Total = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.portion);
        FM.Status9AtPortion = FM.PortionsSent() + c.portion;
        TFiscalPrinterFMReader reader(&Link.Channel, &Info);
        try {
            reader.Execute();
            ADD_FAILURE() << "no failure";
        } catch (const EDeviceReadIncomplete& e) {
            EXPECT_EQ(e.Message(), c.message);
        }
        ExpectUnchanged();
    }
}

TEST_F(FMReaderFailure, ARecordOfNoKnownKindEndsTheReadAndIsTold)
{
    // A record of the device has an ID the catalogue does not know; two
    // known records follow it.
    const int known = KindsServedAlike()[0];
    // ID 999 is unknown to the catalogue; the two known records after it must not be stored.
    FM.Add(999, "0102");
    FM.Add(known, FMRecordBuilder::MinimalRecord(known));
    FM.Add(known, FMRecordBuilder::MinimalRecord(known));
    // The unknown record is the third from the end, since two records were added after it.
    const int unknownNumber = FM.Records()[FM.Records().size() - 3].Number;
    Info.SetLiczbaRekordow(FM.Records().last().Number);
    for (const bool clear : {true, false}) {
        SCOPED_TRACE(clear);
        TFiscalPrinterFMReader reader(&Link.Channel, &Info, int32_t(1), Info.LiczbaRekordow());
        reader.ClearPreviousData = clear;
        try {
            reader.Execute();
            ADD_FAILURE() << "no failure";
        } catch (const EDeviceReadIncomplete& e) {
            EXPECT_EQ(e.Message(),
                      QString::fromUtf8("Odczyt danych fiskalnych zakończył się przedwcześnie na rekordzie nr %1 "
                                        "o nieznanym identyfikatorze 999. ")
                              .arg(unknownNumber) +
                          QString::fromUtf8(clear ? "Rekordy zapisane wcześniej pozostały bez zmian."
                                                  : "Dane odczytane do tego miejsca zostały zapisane."));
        }
        if (clear) {
            ExpectUnchanged();
        } else {
            // When adding to the store, the records read before the unknown one are saved and
            // everything from it on is not.
            EXPECT_EQ(Stored(), Expected([&](const auto& r) { return r.Number < unknownNumber; }));
        }
    }
}

TEST_F(FMReaderFailure, AFailedExchangeNamesTheRequestInWordsAndWhatTheDiskKeeps)
{
    // A hang-up or an answer whose checksum is always wrong, in either
    // mode (the records-mode hang-up comes after the fifth record, so the
    // range is asked for again from the sixth): the message names the
    // request in words, never its bytes, and
    // ends with what became of the store, which the disk shows, whether the
    // read would have replaced the records or added to them.
    const auto damaged = [](const QByteArray& Payload) {
        // Control characters and a checksum that is never the right one.
        const QByteArray sum = TTestDevice::Checksum(Payload) == "00" ? "01" : "00";
        return [Payload, sum](const QByteArray&) { return TTestDevice::TAnswer::RawData(Payload + sum); };
    };
    const struct {
        const char* name;
        bool stream;
        std::function<void()> fault;
        QString message;
    } cases[] = {
        {"hang-up at the header phase", true,
         [&] {
             TTestDeviceFaults f;
             // SentBytes is cumulative, so the hang-up point is set relative to the bytes already
             // sent in earlier reads.
             f.HangUpAfterBytes = Link.Device->SentBytes() + 10;
             Link.Device->SetFaults(f);
         },
         QString::fromUtf8("Nie powiódł się zapis żądania nagłówków danych fiskalnych do urządzenia.")},
        {"hang-up in records mode", false,
         [&] {
             TTestDeviceFaults f;
             f.HangUpAfterBytes = Link.Device->SentBytes() + 3000;
             Link.Device->SetFaults(f);
         },
         QString::fromUtf8("Nie powiódł się zapis żądania rekordów o numerach od 6 do 25 do urządzenia.")},
        {"damaged header answer", true, [&] { Link.Device->AddHandler("0@FMH", damaged("@FMR0/4096/0/\x10g\r")); },
         QString::fromUtf8("Odpowiedź odebrana po wysłaniu żądania nagłówków danych fiskalnych ma nieprawidłową "
                           "sumę kontrolną.")},
        {"damaged record answer", false, [&] { Link.Device->AddHandler("12;1$o", damaged("40#X/3/1/\x10g\r")); },
         QString::fromUtf8("Odpowiedź odebrana po wysłaniu żądania kolejnego rekordu danych fiskalnych ma "
                           "nieprawidłową sumę kontrolną.")},
    };
    const QString kept = QString::fromUtf8(" Rekordy zapisane wcześniej pozostały bez zmian.");
    for (const auto& c : cases)
        for (const bool clear : {true, false}) {
            SCOPED_TRACE(testing::Message() << c.name << " " << clear);
            std::unique_ptr<TFiscalPrinterFMReader> reader =
                c.stream ? std::make_unique<TFiscalPrinterFMReader>(&Link.Channel, &Info)
                         : std::make_unique<TFiscalPrinterFMReader>(&Link.Channel, &Info, int32_t(1), int32_t(25));
            reader->ClearPreviousData = clear;
            c.fault();
            try {
                reader->Execute();
                ADD_FAILURE() << "no failure";
            } catch (const Exception& e) {
                EXPECT_EQ(e.Message(), c.message + kept);
                // The message may name control characters neither as their <…> names nor as the
                // raw bytes.
                for (const char* raw : {"<ESC>", "<DLE>", "<CR>", "\x1b", "\x10"})
                    EXPECT_FALSE(e.Message().contains(QString::fromLatin1(raw))) << raw;
            }
            ExpectUnchanged();
            // Clearing the faults, installing the image again (which replaces the damaged
            // handlers) and reopening the channel give the next case a clean device.
            Link.Device->SetFaults({});
            FM.Install(*Link.Device);
            Link.Channel.Open(); // a new connection
        }
}

TEST_F(FMReaderFailure, HangUpAtRandomPoints)
{
    for (const bool stream : {false, true})
        for (const uint32_t seed : {3u, 17u}) {
            SCOPED_TRACE(seed);
            std::mt19937 random(seed);
            TTestDeviceFaults faults;
            faults.HangUpAfterBytes =
                Link.Device->SentBytes() + std::uniform_int_distribution<int64_t>(10, stream ? 3000 : 1500)(random);
            Link.Device->SetFaults(faults);
            std::unique_ptr<TFiscalPrinterFMReader> reader =
                stream ? std::make_unique<TFiscalPrinterFMReader>(&Link.Channel, &Info)
                       : std::make_unique<TFiscalPrinterFMReader>(&Link.Channel, &Info, int32_t(1),
                                                                  Info.LiczbaRekordow());
            EXPECT_ANY_THROW(reader->Execute());
            ExpectUnchanged();
            Link.Device->SetFaults({});
            Link.Channel.Open(); // a new connection
        }
}

TEST_F(FMReaderFailure, CancelAtTheProgressWindow)
{
    // A stop leaves the earlier records, as a failure does, and says so.
    for (const bool stream : {false, true})
        for (const bool clear : {true, false}) {
            SCOPED_TRACE(testing::Message() << stream << " " << clear);
            // The third check of the progress window's cancel button reports a cancel, and the one
            // confirmation that follows is answered Yes.
            Services.Progress->CancelRequests = {false, false, true};
            Services.Dialogs->ConfirmAnswers = {true};
            std::unique_ptr<TFiscalPrinterFMReader> reader =
                stream
                    ? std::make_unique<TFiscalPrinterFMReader>(&Link.Channel, &Info)
                    : std::make_unique<TFiscalPrinterFMReader>(&Link.Channel, &Info, int32_t(1), Info.LiczbaRekordow());
            reader->ClearPreviousData = clear;
            try {
                reader->Execute();
                ADD_FAILURE() << "no failure";
            } catch (const EOperationCancelledByUser& e) {
                EXPECT_EQ(e.Message(), QString::fromUtf8("Operacja została przerwana przez użytkownika. Rekordy "
                                                         "zapisane wcześniej pozostały bez zmian."));
            }
            ExpectUnchanged();
            // A cancel must also close the progress window.
            EXPECT_EQ(ProgressInfoForm(), nullptr);
        }
}

TEST_F(FMReaderFailure, WhatBecameOfTheRecordsIsToldInEnglish)
{
    TEnglishScope english(P("user"));
    TTestDeviceFaults faults;
    faults.FailPrefix = "11$o";
    faults.FailCode = 7;
    Link.Device->SetFaults(faults);
    TFiscalPrinterFMReader reader(&Link.Channel, &Info, int32_t(1), int32_t(40));
    try {
        reader.Execute();
        ADD_FAILURE() << "no failure";
    } catch (const Exception& e) {
        // Only the part before the device's own error text is compared, and the end is checked
        // separately for the English account of the store.
        EXPECT_EQ(e.Message().left(e.Message().indexOf(QStringLiteral(" The device reported"))),
                  QStringLiteral("The fiscal data read stopped: the device refused the request for records no. 1 to "
                                 "no. 40."));
        EXPECT_TRUE(e.Message().endsWith(QStringLiteral(". The records stored before were left unchanged.")))
            << e.Message().toStdString();
    }
    ExpectUnchanged();
}

TEST_F(FMReader, ATimeOutNamesTheRequestAndWhatTheDiskKeeps)
{
    // The device falls silent at the first request of the read: no answer
    // ever comes, so the outcome does not hang on the channel's time-out,
    // which is the shortest that still gives the loopback a chance. Stream
    // mode asks again up to its limit and names the request of its last
    // attempt; record mode names the range request whose status never came.
    // Each in both languages, after an earlier read and as the device's
    // first read (nothing was stored, and nothing is).
    Fill(2);
    FM.PortionSize = 1024;
    const struct {
        const char* name;
        bool stream;
        QByteArray silentAt;
        QString pl, en;
    } cases[] = {
        {"stream", true, "0@FMH",
         QString::fromUtf8("Odpowiedź po wysłaniu żądania nagłówków danych fiskalnych nie nadeszła w wyznaczonym "
                           "czasie (timeout)."),
         "No answer came in time after sending the request for the fiscal data headers (timeout)."},
        {"records", false, "12;1$o",
         QString::fromUtf8("Odpowiedź po wysłaniu żądania rekordów o numerach od 1 do 25 nie nadeszła w "
                           "wyznaczonym czasie (timeout)."),
         "No answer came in time after sending the request for records no. 1 to no. 25 (timeout)."},
    };
    const QString device = Tmp.path() + "/" + Unique;
    for (const bool english : {false, true})
        for (const bool storedBefore : {true, false})
            for (const auto& c : cases) {
                SCOPED_TRACE(testing::Message()
                             << c.name << " stored before " << storedBefore << " english " << english);
                // Each case starts from no device folder, so the cases without an earlier read
                // really start from nothing.
                QDir(device).removeRecursively();
                Link.Device->SetFaults({});
                FM.Install(*Link.Device);
                Link.Channel.Open(); // a new connection
                // The long time-out covers the preparatory read; the 20 ms time-out is set only
                // after the faults are in place.
                Link.Channel.SetTimeout(HangGuardMs);
                if (storedBefore) {
                    TFiscalPrinterFMReader first(&Link.Channel, &Info, int32_t(1), int32_t(10));
                    ASSERT_TRUE(first.Execute());
                }
                const QStringList before = TempFolder::Snapshot(device);
                std::unique_ptr<TEnglishScope> language;
                if (english)
                    language = std::make_unique<TEnglishScope>(P("user"));
                TTestDeviceFaults faults;
                // Requests beginning with this prefix are never answered, so every wait ends by
                // the time-out.
                faults.SilentPrefix = c.silentAt;
                Link.Device->SetFaults(faults);
                Link.Channel.SetTimeout(20);
                std::unique_ptr<TFiscalPrinterFMReader> reader =
                    c.stream ? std::make_unique<TFiscalPrinterFMReader>(&Link.Channel, &Info)
                             : std::make_unique<TFiscalPrinterFMReader>(&Link.Channel, &Info, int32_t(1), int32_t(25));
                QString message;
                try {
                    reader->Execute();
                    ADD_FAILURE() << "no failure";
                } catch (const ECanNotReadFromDevice& e) {
                    message = e.Message();
                }
                const char* fate = english ? (storedBefore ? "The records stored before were left unchanged."
                                                           : "Nothing has been written.")
                                           : (storedBefore ? "Rekordy zapisane wcześniej pozostały bez zmian."
                                                           : "Nic nie zostało zapisane.");
                EXPECT_EQ(message, (english ? c.en : c.pl) + " " + QString::fromUtf8(fate));
                // The disk: the earlier store byte for byte, or no device
                // folder and no working folder at all.
                EXPECT_EQ(TempFolder::Snapshot(device), before);
                // Without an earlier read even the device folder must not exist, so Device.Info is
                // not written for a read that failed.
                EXPECT_EQ(QFileInfo::exists(device), storedBefore);
                QStringList left = QDir(Tmp.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
                // An entry named "user" is allowed in the temporary folder; nothing else may
                // remain besides the device folder.
                left.removeAll("user");
                EXPECT_EQ(left, storedBefore ? QStringList{Unique} : QStringList{});
            }
}

TEST_F(FMReader, UnusableUniqueNumbersTouchNothing)
{
    FM.Install(*Link.Device);
    for (const QString& bad : {QString("AB/12"), QString(".."), QString("???"), QString("")}) {
        SCOPED_TRACE(bad.toStdString());
        Info.SetNumerUnikatowy(bad);
        TFiscalPrinterFMReader reader(&Link.Channel, &Info);
        EXPECT_THROW(reader.Execute(), EInvalidUniqueNumber);
        EXPECT_TRUE(TempFolder::Tree(Tmp.path()).isEmpty());
        EXPECT_TRUE(Link.Device->Requests().isEmpty());
    }
}

TEST_F(FMReader, RequestsOfRecordMode)
{
    const struct {
        const char* name;
        std::function<std::unique_ptr<TFiscalPrinterFMReader>(TCommunication*, TDeviceInfo*)> make;
        QByteArray range;
    } cases[] = {
        {"numbers", [](auto c, auto i) { return std::make_unique<TFiscalPrinterFMReader>(c, i, int32_t(1), int32_t(100)); },
         "11$o1/100/"},
        {"dates", [](auto c, auto i) { return std::make_unique<TFiscalPrinterFMReader>(c, i, 45292.0, 45322.0); },
         "10$o2024-01-01\r2024-01-31\r"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // BuildRequest is tried with no channel; it only builds the packet for the current
        // PacketType.
        auto reader = c.make(nullptr, &Info);
        reader->PacketType = TPacketType::Range;
        EXPECT_EQ(reader->BuildRequest(), TPackets{c.range});
        reader->PacketType = TPacketType::Data;
        EXPECT_EQ(reader->BuildRequest(), TPackets{"12;1$o"});
        reader->PacketType = TPacketType::EndOfData;
        // The end-of-data step builds a single empty packet.
        EXPECT_EQ(reader->BuildRequest(), TPackets{""});
    }
}

} // namespace

namespace {

TEST_F(FMReader, SkippedUnknownAndHiddenAnswers)
{
    const int id = KindsServedAlike()[0];
    const QByteArray hex = FMRecordBuilder::MinimalRecord(id).toHex();
    const QByteArray idText = QByteArray::number(id);
    // The six answers are served in turn, and the last one repeats if more are requested.
    const QList<QByteArray> answers{
        "40#X0/" + idText + "/1/" + hex + "\r", "40#X0/32767/0/\r",
        "40;1#X0/" + idText + "/1/" + hex + "\r", "40;0#X0/" + idText + "/2/" + hex + "\r",
        "40#X0/999/3/\r", "40#X0/" + idText + "/4/" + hex + "\r",
    };
    auto next = std::make_shared<int>(0);
    // The range request is answered as done, so the reader goes straight on to the per-record
    // requests.
    Link.Device->AddHandler("11$o", [](const QByteArray&) { return TTestDevice::TAnswer::Done(); });
    Link.Device->AddHandler("12;1$o", [answers, next](const QByteArray&) {
        return TTestDevice::TAnswer::Data(answers[std::min<int>((*next)++, answers.size() - 1)]);
    });
    Info.SetLiczbaRekordow(4);
    TFiscalPrinterFMReader reader(&Link.Channel, &Info, int32_t(1), int32_t(4));
    reader.ClearPreviousData = false; // what was read before the unknown ID stays
    EXPECT_THROW(reader.Execute(), EDeviceReadIncomplete);
    const QList<TStored> stored = Stored();
    ASSERT_EQ(stored.size(), 2);
    EXPECT_EQ(stored[0].Number, 1);
    EXPECT_EQ(stored[1].Number, 2);
    // Of the answers, only records 1 and 2 are stored. The fifth answer, with ID 999, ends the
    // read, so the sixth is never requested and five requests are made.
    EXPECT_EQ(Link.Device->Requests().count("12;1$o"), 5); // the unknown ID ends the read
}

TEST_F(FMReader, NonHexRecordDataIsAConversionError)
{
    Link.Device->AddHandler("11$o", [](const QByteArray&) { return TTestDevice::TAnswer::Done(); });
    // "0G" is not hexadecimal, so converting the record data fails.
    Link.Device->AddHandler("12;1$o", [](const QByteArray&) { return TTestDevice::TAnswer::Data("40#X0/16/1/0G\r"); });
    TFiscalPrinterFMReader reader(&Link.Channel, &Info, int32_t(1), int32_t(4));
    EXPECT_ANY_THROW(reader.Execute());
    // The conversion error leaves no fiscal-memory folder, because nothing was stored before it.
    EXPECT_FALSE(QFileInfo::exists(FMFolder()));
}

} // namespace
