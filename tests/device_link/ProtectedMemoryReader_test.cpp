// The protected-memory reader against a test device that serves documents in
// both modes and certificates: the stored documents compared part by part
// with what the device served; the requests as the device saw them; faults,
// retransmission bounds, cancels and hang-ups leave a readable store with
// whole documents only, and a read that replaces the earlier data replaces
// them only when it is complete.
#include "common/CodePages.h"
#include "common/Conversions.h"
#include "common/ProgressInfo.h"
#include "device_link/ProtectedMemoryReader.h"
#include "device_link/ProtectedMemoryReaderParameters.h"
#include "device_model/DeviceInfo.h"
#include "protected_memory/PM.h"
#include "protected_memory/PMInfo.h"
#include "support/DeviceDocumentsAsStored.h"
#include "support/EnglishScope.h"
#include "support/LogFileScope.h"
#include "support/PMStoreContents.h"
#include "support/TempFolderTest.h"
#include "support/TestDeviceChannel.h"
#include "support/TestDeviceProtectedMemory.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <chrono>
#include <random>
#include <thread>

namespace {

const QString Unique = QStringLiteral("ABC1234567890");
using TDoc = TTestDeviceProtectedMemory::TDocument;

QList<TStoredDocument> Expected(const QList<TDoc>& Docs, const std::function<bool(const TDoc&)>& Pass = {})
{
    return DeviceDocumentsAsStored(Docs, Pass);
}

// The documents with their daily reports renumbered: report n becomes
// Held[n].
QList<TDoc> Renumbered(QList<TDoc> Docs, const QMap<int32_t, int32_t>& Held)
{
    for (TDoc& d : Docs)
        d.DailyReport = Held.value(d.DailyReport);
    return Docs;
}

class PMReader : public TTempFolderTest {
protected:
    void SetUp() override
    {
        Info.SetNumerUnikatowy(Unique);
        Info.SetTypUrzadzenia(TTypUrzadzenia::TypDrukarka);
        Info.SetRodzajProtokolu(TRodzajProtokolu::ProtokolVLT);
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
    QString PMFolder() const { return Tmp.path() + "/" + Unique + "/PMData/"; }
    QList<TStoredDocument> Stored() const { return StoredDocumentsById(PMFolder()); }

    // Name and content digest of every file below the protected-memory folder.
    QStringList Snapshot() const
    {
        QStringList out;
        for (const QString& rel : TempFolder::Tree(PMFolder()))
            out << rel + " " +
                       QCryptographicHash::hash(TempFolder::ReadFile(PMFolder() + rel), QCryptographicHash::Sha256)
                           .toHex();
        return out;
    }

    bool Read(TProtectedMemoryReaderParameters& P, const QString& Backup = QString())
    {
        TProtectedMemoryReader reader(&Link.Channel, &Info, &P, Backup, false);
        reader.CertificateTimeout = CertificateTimeout;
        const bool ok = reader.Execute();
        Count = reader.JPKCount();
        return ok;
    }
    // Serves Docs and lets Reader read them, the program log going to
    // LogName() meanwhile.
    bool ServeAndReadLogged(const QList<TDoc>& Docs, TProtectedMemoryReader& Reader)
    {
        Serve(Docs);
        TLogFileScope log(LogName());
        return Reader.Execute();
    }
    QString LogName() const { return Tmp.path() + "/read.log"; }
    TProtectedMemoryReaderParameters Params(bool Stream)
    {
        TProtectedMemoryReaderParameters p(&Info);
        p.StreamMode = Stream;
        return p;
    }

    // Both time-outs only guard against a hang where a test waits for none:
    // a busy machine never turns a slow answer into a retry.
    TTestDeviceChannel Link{0, 60000};
    TTestDeviceProtectedMemory PM;
    TDeviceInfo Info{"StorageFolderName=" + Tmp.path() + ";"};
    int32_t Count = 0;
    int32_t CertificateTimeout = 60000;
};

TEST_F(PMReader, StreamModeStoresEveryDocumentOfEveryReport)
{
    auto p = Params(true);
    ASSERT_TRUE(Read(p));
    EXPECT_EQ(Stored(), Expected(PM.Documents()));
    EXPECT_EQ(Count, 6); // one per parsed report
    const QList<QByteArray> requests = Link.Device->Requests();
    EXPECT_EQ(requests.first(), "0@PMF1/");
    EXPECT_TRUE(requests.contains("1@PMF1/"));
    EXPECT_TRUE(requests.contains("0@PMF6/"));
    EXPECT_TRUE(requests.contains("0@PMF7/")); // the end: a report without data
    EXPECT_FALSE(requests.contains("0@PMF8/"));
    EXPECT_TRUE(QFileInfo::exists(Tmp.path() + "/" + Unique + "/Device.Info"));
}

TEST_F(PMReader, StreamModeWithAnUpperLimit)
{
    auto p = Params(true);
    p.FromDailyReportNumber = 2;
    p.ToDailyReportNumber = 3;
    ASSERT_TRUE(Read(p));
    EXPECT_EQ(Stored(), Expected(PM.Documents(), [](const TDoc& d) { return d.DailyReport == 2 || d.DailyReport == 3; }));
    EXPECT_FALSE(Link.Device->Requests().contains("0@PMF4/"));
}

TEST_F(PMReader, ReportsTheDeviceDoesNotHoldAreAskedForAFewTimesOnly)
{
    QList<TDoc> docs = TTestDeviceProtectedMemory::MakeDocuments(40, Unique, 20);
    for (TDoc& d : docs)
        d.DailyReport += 2; // reports 3 and 4
    Serve(docs);
    auto p = Params(true);
    ASSERT_TRUE(Read(p));
    EXPECT_EQ(Stored(), Expected(docs));
    EXPECT_EQ(Link.Device->Requests().count("0@PMF1/"), TProtectedMemoryReader::MaxEmptyDailyReportAnswers);
}

TEST_F(PMReader, ReportsPassedOverAreTold)
{
    // The device holds reports 1, 3, 4, 7, 8 and 9: reports 2, 5 and 6,
    // below its count, give no data and are passed over; the read tells
    // which, in its message and in the log.
    const QList<TDoc> all = PM.Documents();
    const QList<TDoc> docs = Renumbered(all, {{1, 1}, {2, 3}, {3, 4}, {4, 7}, {5, 8}, {6, 9}});
    auto p = Params(true);
    TProtectedMemoryReader reader(&Link.Channel, &Info, &p, QString(), false);
    ASSERT_TRUE(ServeAndReadLogged(docs, reader));
    EXPECT_EQ(Stored(), Expected(docs));
    EXPECT_EQ(reader.PassedOverReports(), QList<int32_t>({2, 5, 6}));
    const QString message = QString::fromUtf8("Urządzenie nie wydało danych raportów dobowych o numerach: 2, 5-6 "
                                              "(razem 3); zostały one pominięte.");
    EXPECT_EQ(reader.PassedOverMessage(), message);
    EXPECT_TRUE(TempFolder::ReadFile(LogName()).contains("2, 5-6 (razem 3)"));
    {
        TEnglishScope english(P("user"));
        EXPECT_EQ(reader.PassedOverMessage(),
                  "The device gave no data for the daily reports numbered 2, 5-6 (3 in all); they were passed over.");
    }

    // A read that passes nothing over tells nothing.
    Serve(all);
    TProtectedMemoryReader whole(&Link.Channel, &Info, &p, QString(), false);
    ASSERT_TRUE(whole.Execute());
    EXPECT_TRUE(whole.PassedOverReports().isEmpty());
    EXPECT_TRUE(whole.PassedOverMessage().isEmpty());
}

TEST_F(PMReader, DocumentsDroppedAsDamagedAreTold)
{
    // Reports 1-7 without 4 (passed over); documents 24 (no printout: its
    // JPK record is damaged) and 25 of report 2, 41 and 43 of report 3 and
    // 110 of report 7 come with a wrong Adler-32. The read stores the rest
    // and goes on; its end tells the five documents and their reports, in
    // its message and in the log, after the report passed over.
    const QList<TDoc> all = PM.Documents();
    const QList<TDoc> docs = Renumbered(all, {{1, 1}, {2, 2}, {3, 3}, {4, 5}, {5, 6}, {6, 7}});
    const QList<int64_t> damaged{24, 25, 41, 43, 110};
    ASSERT_TRUE(docs[23].PRN.isEmpty());
    PM.DamagedInStream = damaged;
    auto p = Params(true);
    TProtectedMemoryReader reader(&Link.Channel, &Info, &p, QString(), false);
    ASSERT_TRUE(ServeAndReadLogged(docs, reader));
    EXPECT_EQ(Stored(), Expected(docs, [&](const TDoc& d) { return !damaged.contains(d.JPKId); }));
    EXPECT_EQ(reader.DroppedInReports(), QList<int32_t>({2, 3, 7}));
    const QString passedOver = QString::fromUtf8(
        "Urządzenie nie wydało danych raportów dobowych o numerach: 4 (razem 1); zostały one pominięte.");
    const QString dropped =
        QString::fromUtf8("Część danych odebranych z urządzenia była uszkodzona i została pominięta. "
                          "Pominięte dokumenty: 5, w raportach dobowych o numerach: 2-3, 7.");
    EXPECT_EQ(reader.DroppedMessage(), dropped);
    EXPECT_EQ(reader.LeftOutMessage(), passedOver + "\r\n" + dropped);
    const QString log = CodePages::Win1250ToText(TempFolder::ReadFile(LogName()));
    EXPECT_TRUE(log.contains("Warning: " + dropped)) << log.toStdString();
    EXPECT_TRUE(log.contains(QString::fromUtf8("Dokument JPKID = 110 nie został zapisany")));
    {
        TEnglishScope english(P("user"));
        EXPECT_EQ(reader.DroppedMessage(), "Part of the data received from the device was damaged and was skipped. "
                                           "Documents skipped: 5, in the daily reports numbered 2-3, 7.");
    }

    // Damage alone is told alone; a whole read tells nothing.
    Serve(all);
    TProtectedMemoryReader onlyDamaged(&Link.Channel, &Info, &p, QString(), false);
    ASSERT_TRUE(onlyDamaged.Execute());
    EXPECT_EQ(onlyDamaged.LeftOutMessage(),
              QString::fromUtf8("Część danych odebranych z urządzenia była uszkodzona i została pominięta. "
                                "Pominięte dokumenty: 5, w raportach dobowych o numerach: 2-3, 6."));
    PM.DamagedInStream.clear();
    Serve(all);
    TProtectedMemoryReader whole(&Link.Channel, &Info, &p, QString(), false);
    ASSERT_TRUE(whole.Execute());
    EXPECT_TRUE(whole.DroppedInReports().isEmpty());
    EXPECT_TRUE(whole.LeftOutMessage().isEmpty());
}

TEST_F(PMReader, ALongListOfReportsPassedOverIsCutShort)
{
    // Every other report of 1 to 60 is missing: 30 single numbers, of which
    // the message lists 20.
    QList<TDoc> docs = TTestDeviceProtectedMemory::MakeDocuments(60, Unique, 2);
    for (TDoc& d : docs)
        d.DailyReport *= 2; // reports 2, 4, ..., 60
    Serve(docs);
    auto p = Params(true);
    TProtectedMemoryReader reader(&Link.Channel, &Info, &p, QString(), false);
    ASSERT_TRUE(reader.Execute());
    EXPECT_EQ(Stored(), Expected(docs));
    QStringList listed;
    for (int32_t n = 1; n <= 39; n += 2)
        listed << QString::number(n);
    EXPECT_EQ(reader.PassedOverReports().size(), 30);
    EXPECT_EQ(reader.PassedOverMessage(),
              QString::fromUtf8("Urządzenie nie wydało danych raportów dobowych o numerach: %1, ... (razem 30); "
                                "zostały one pominięte.")
                  .arg(listed.join(", ")));
}

TEST_F(PMReader, DocumentModeRequestsAndContents)
{
    PM.DocumentPortionSize = 300; // parts of several portions
    auto p = Params(false);
    ASSERT_TRUE(Read(p));
    EXPECT_EQ(Stored(), Expected(PM.Documents()));
    EXPECT_GT(Count, 0);
    const QList<QByteArray> r = Link.Device->Requests();
    ASSERT_GE(r.size(), 4);
    EXPECT_EQ(r[0], "0@PMI1/0/0/255/");
    const qsizetype printout = r.indexOf("0@PMI1/0/1/255/");
    ASSERT_GT(printout, 0);
    for (qsizetype i = 1; i < printout; ++i)
        EXPECT_EQ(r[i], "1@PMI1/0/0/255/");
    EXPECT_LT(printout, r.indexOf("0@PMI1/0/2/255/"));
    EXPECT_LT(r.indexOf("0@PMI1/0/2/255/"), r.indexOf("0@PMI2/0/0/255/"));
    // The read ends at the device's last document.
    EXPECT_FALSE(r.contains("0@PMI121/0/0/255/"));
}

TEST_F(PMReader, DocumentModeWithoutAKnownLastIdEndsAtTheDevicesEnd)
{
    Info.SetOstatniJPKID(-1);
    auto p = Params(false);
    ASSERT_TRUE(Read(p));
    EXPECT_EQ(Stored(), Expected(PM.Documents()));
    EXPECT_EQ(Link.Device->Requests().last(), "0@PMK1/"); // no certificate
    EXPECT_TRUE(Link.Device->Requests().contains("0@PMI121/0/0/255/"));
}

TEST_F(PMReader, DocumentModeOfSomeKindsTakesTheIdsTheDeviceGives)
{
    auto p = Params(false);
    p.Documents = 2 | 32;
    p.FromJPKId = 10;
    p.ToJPKId = 100;
    ASSERT_TRUE(Read(p));
    EXPECT_EQ(Stored(), Expected(PM.Documents(), [](const TDoc& d) {
                  return (d.Type == 2 || d.Type == 32) && d.JPKId >= 10 && d.JPKId <= 100;
              }));
    const QList<QByteArray> r = Link.Device->Requests();
    EXPECT_EQ(r[0], "0@PMI10/0/0/34/");
    // Document 10 is a receipt: its printout is asked for by its own id, the
    // next JSON from the id after it.
    EXPECT_TRUE(r.contains("0@PMI10/0/1/34/"));
    EXPECT_TRUE(r.contains("0@PMI11/0/0/34/"));
    EXPECT_TRUE(r.contains("0@PMI14/0/1/34/"));
}

TEST_F(PMReader, DateTimeReadWithBounds)
{
    Info.SetFunkcjonalnosciUrzadzenia(TFunkcjonalnosciUrzadzenia({TFunkcjonalnoscUrzadzenia::MilisekundowyCzasPM}));
    auto p = Params(false);
    p.WithIDZ = false;
    p.UseFromDateAndTime = true;
    p.UseToDateAndTime = true;
    TDateTime from = 0, to = 0;
    ASSERT_TRUE(TryEncodeDate(2024, 3, 1, from));
    to = from;
    from += (8 * 60 + 30) / 1440.0; // 08:30
    to += (9 * 60 + 15) / 1440.0;   // 09:15
    p.FromDateAndTime = from;
    p.ToDateAndTime = to;
    ASSERT_TRUE(Read(p));
    const QList<TStoredDocument> stored = Stored();
    EXPECT_EQ(stored, Expected(PM.Documents(), [](const TDoc& d) {
                  return d.Time >= "2024-03-01 08:30:00.000" && d.Time <= "2024-03-01 09:15:00.000";
              }));
    ASSERT_FALSE(stored.isEmpty());
    EXPECT_EQ(Link.Device->Requests().first(), QByteArray("0@PMBD2024-03-01 08:30:00.000\r0/0/255/"));
}

TEST_F(PMReader, FaultsOfTheLineDoNotChangeTheResult)
{
    PM.DocumentPortionSize = 400;
    PM.StreamPortionSize = 3000;
    for (const bool stream : {true, false}) {
        SCOPED_TRACE(stream ? "stream" : "documents");
        TTestDeviceFaults faults;
        faults.Seed = stream ? 5 : 9;
        faults.DropFraction = 0.01;
        faults.CorruptFraction = 0.01;
        Link.Device->SetFaults(faults);
        // A dropped answer is noticed by the time-out; one that only comes
        // late is one more fault, which changes no result either.
        Link.Channel.SetTimeout(1000);
        auto p = Params(stream);
        ASSERT_TRUE(Read(p));
        EXPECT_EQ(Stored(), Expected(PM.Documents()));
    }
}

TEST_F(PMReader, LateAnswersAreNeverTakenForOthers)
{
    // Answers that come after the reader gave up waiting for them and asked
    // again: each portion is taken once, in its place.
    PM.DocumentPortionSize = 400;
    PM.StreamPortionSize = 3000;
    for (const bool stream : {true, false}) {
        SCOPED_TRACE(stream ? "stream" : "documents");
        TTestDeviceFaults faults;
        faults.Seed = stream ? 31 : 32;
        faults.DelayFraction = 0.02;
        faults.DelayMs = 450;
        Link.Device->SetFaults(faults);
        Link.Channel.SetTimeout(300); // the delayed answers come after it
        auto p = Params(stream);
        ASSERT_TRUE(Read(p));
        EXPECT_EQ(Stored(), Expected(PM.Documents()));
    }
}

TEST_F(PMReader, APortionWithABadAdlerRestartsItsPart)
{
    PM.DocumentPortionSize = 200;
    PM.BadAdlerPortions = {2, 40};
    auto p = Params(false);
    ASSERT_TRUE(Read(p));
    EXPECT_EQ(Stored(), Expected(PM.Documents()));
    // Document 1's three parts, one of them twice from its first portion.
    int firsts = 0;
    for (const QByteArray& r : Link.Device->Requests())
        firsts += r.startsWith("0@PMI1/0/");
    EXPECT_EQ(firsts, 4);
}

TEST_F(PMReader, CertificatesAreWrittenAsFiles)
{
    PM.AddCertificate({7, QByteArray(1500, 'c')});
    PM.AddCertificate({9, QByteArray("short")});
    auto p = Params(true);
    p.ToDailyReportNumber = 1;
    ASSERT_TRUE(Read(p));
    EXPECT_EQ(TempFolder::ReadFile(PMFolder() + "Certificates/7.crt"), QByteArray(1500, 'c'));
    EXPECT_EQ(TempFolder::ReadFile(PMFolder() + "Certificates/9.crt"), QByteArray("short"));
    const QList<QByteArray> r = Link.Device->Requests();
    EXPECT_TRUE(r.contains("0@PMK3/"));
    EXPECT_FALSE(r.contains("0@PMK4/"));
}

TEST_F(PMReader, ALostOrDamagedCertificateAnswerIsAskedForAgain)
{
    PM.AddCertificate({1, QByteArray("one")});
    PM.AddCertificate({2, QByteArray("two")});
    PM.AddCertificate({3, QByteArray("three")});
    PM.LostCertificateAnswers = {2};
    PM.DamagedCertificateAnswers = {3};
    // The lost answer is noticed by the time-out, which the answers that
    // come take a small part of.
    CertificateTimeout = 3000;
    auto p = Params(true);
    p.ToDailyReportNumber = 1;
    ASSERT_TRUE(Read(p));
    const QList<QByteArray> contents{"one", "two", "three"};
    for (int n = 1; n <= 3; ++n)
        EXPECT_EQ(TempFolder::ReadFile(PMFolder() + "Certificates/" + QString::number(n) + ".crt"), contents[n - 1]);
    const QList<QByteArray> r = Link.Device->Requests();
    EXPECT_EQ(r.count("0@PMK1/"), 1);
    EXPECT_EQ(r.count("0@PMK2/"), 2);
    EXPECT_EQ(r.count("0@PMK3/"), 2);
    EXPECT_EQ(r.count("0@PMK4/"), 1); // the end
}

TEST_F(PMReader, TheLogNeverChangesTheRead)
{
    PM.DocumentPortionSize = 500;
    auto p = Params(false);
    TProtectedMemoryReader reader(&Link.Channel, &Info, &p, QString(), false);
    reader.SetCreateLog(true);
    ASSERT_TRUE(reader.Execute());
    EXPECT_EQ(Stored(), Expected(PM.Documents()));
}

TEST_F(PMReader, BackupFileTakesTheDocumentsAndTheStoreStays)
{
    PM.AddCertificate({3, QByteArray("cert")});
    auto first = Params(true);
    first.ToDailyReportNumber = 1;
    ASSERT_TRUE(Read(first));
    const QStringList before = Snapshot();
    for (const bool stream : {true, false}) {
        SCOPED_TRACE(stream);
        PM.DocumentPortionSize = 300;
        const QString sdf = P(stream ? "stream.SDF" : "documents.SDF");
        auto p = Params(stream);
        p.ClearPreviousData = true;
        ASSERT_TRUE(Read(p, sdf));
        EXPECT_EQ(Snapshot(), before);
        const QByteArray lines = TempFolder::ReadFile(sdf);
        EXPECT_EQ(lines.count("\r\n"), [&] {
            int n = 0;
            for (const TDoc& d : PM.Documents())
                n += 1 + !d.PRN.isEmpty() + !d.MTD.isEmpty();
            return n;
        }());
    }
}

// A read that ends well without replacing stored documents, or the first
// read of a device, says when it stored no new document; a first read that
// fails, or is stopped, says that nothing was written, and leaves no device
// folder. Each in both languages, against the disk.
TEST_F(PMReader, AReadThatStoresNothingNewSaysSo)
{
    const QString device = Tmp.path() + "/" + Unique;
    const QList<TDoc> docs = PM.Documents();
    const struct {
        const char* Name;
        bool StoredBefore; // the first 20 documents
        bool Clear;
        QList<TDoc> Served;
        bool Stop; // the user stops the read at once
        int NewDocuments;
        const char* Pl;
        const char* En;
    } cases[] = {
        {"adding, all stored already", true, false, docs.mid(0, 20), false, 0, "Nie zapisano żadnego nowego dokumentu.",
         "No new document was stored."},
        {"adding, new ones", true, false, docs.mid(0, 40), false, 20, "", ""},
        {"first read, none served",
         false,
         false,
         {},
         false,
         0,
         "Nie zapisano żadnego nowego dokumentu.",
         "No new document was stored."},
        {"first read replacing, none served",
         false,
         true,
         {},
         false,
         0,
         "Nie zapisano żadnego nowego dokumentu.",
         "No new document was stored."},
        {"first read replacing, stopped", false, true, docs, true, 0,
         "Operacja została przerwana przez użytkownika. Nic nie zostało zapisane.",
         "The operation was interrupted by the user. Nothing has been written."},
    };
    for (const bool english : {false, true})
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << c.Name << (english ? " english" : ""));
            QDir(device).removeRecursively();
            Serve(docs);
            if (c.StoredBefore) {
                auto first = Params(true);
                first.ToDailyReportNumber = 1;
                ASSERT_TRUE(Read(first));
                ASSERT_EQ(Stored().size(), 20);
            }
            const QStringList before = TempFolder::Snapshot(device);
            Serve(c.Served);
            std::unique_ptr<TEnglishScope> language;
            if (english)
                language = std::make_unique<TEnglishScope>(P("user"));
            if (c.Stop) {
                Services.Progress->CancelRequests = {false, true};
                Services.Dialogs->ConfirmAnswers = {true};
            }
            auto p = Params(true);
            p.ClearPreviousData = c.Clear;
            TProtectedMemoryReader reader(&Link.Channel, &Info, &p, QString(), false);
            QString said;
            try {
                EXPECT_TRUE(reader.Execute());
                said = reader.LeftOutMessage();
                EXPECT_FALSE(c.Stop) << "not stopped";
            } catch (const Exception& e) {
                EXPECT_TRUE(c.Stop) << e.Message().toStdString();
                said = e.Message();
            }
            EXPECT_EQ(said, QString::fromUtf8(english ? c.En : c.Pl));
            // The disk: a stopped first read leaves no device folder; the
            // others hold what they say.
            if (c.Stop) {
                EXPECT_FALSE(QFileInfo::exists(device));
                EXPECT_EQ(TempFolder::Snapshot(device), before);
            } else {
                EXPECT_EQ(Stored().size(), (c.StoredBefore ? 20 : 0) + c.NewDocuments);
            }
        }
}

// What a failed read must leave.
class PMReaderFailure : public PMReader, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override
    {
        PMReader::SetUp();
        auto p = Params(true);
        p.ToDailyReportNumber = 1;
        ASSERT_TRUE(Read(p));
        Before = Snapshot();
        EarlierDocs = Stored();
        ASSERT_EQ(EarlierDocs.size(), 20);
    }
    // Clearing: the earlier store as it was. Keeping: the earlier documents
    // and whole documents of the read, nothing partial.
    void ExpectSound(bool Clear)
    {
        if (Clear) {
            EXPECT_EQ(Snapshot(), Before);
            EXPECT_EQ(QDir(Tmp.path() + "/" + Unique).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                      QStringList({"Device.Info", "PMData"}));
            return;
        }
        const QList<TStoredDocument> all = Expected(PM.Documents());
        const QList<TStoredDocument> stored = Stored();
        EXPECT_GE(stored.size(), EarlierDocs.size());
        for (const TStoredDocument& d : stored) {
            ASSERT_GE(d.Id, 1);
            ASSERT_LE(d.Id, all.size());
            EXPECT_EQ(d, all[d.Id - 1]);
        }
    }
    // The closing sentence of a failed read's message as the disk shows it:
    // the earlier documents as they were, or how many documents the store
    // holds beyond the StoredBefore it held before the read.
    QString StoreSentence(bool Clear, qsizetype StoredBefore, bool English = false) const
    {
        if (Clear)
            return English ? QStringLiteral("The documents stored before were left unchanged.")
                           : QString::fromUtf8("Dokumenty zapisane wcześniej pozostały bez zmian.");
        const qsizetype added = Stored().size() - StoredBefore;
        if (added > 0)
            return (English ? QStringLiteral("New documents stored up to this point: %1.")
                            : QString::fromUtf8("Nowe dokumenty zapisane do tego miejsca: %1."))
                .arg(added);
        return English ? QStringLiteral("No new document was stored.")
                       : QString::fromUtf8("Nie zapisano żadnego nowego dokumentu.");
    }
    // What a read fails with: the exception's class and message (empty when
    // it does not fail).
    QStringList ReadFailure(bool Stream, bool Clear)
    {
        auto p = Params(Stream);
        p.ClearPreviousData = Clear;
        try {
            Read(p);
        } catch (const Exception& e) {
            return {QString::fromLatin1(e.ClassName()), e.Message()};
        }
        return {};
    }
    QStringList Before;
    QList<TStoredDocument> EarlierDocs;
};

TEST_P(PMReaderFailure, TooManyRetransmissionsNameTheDocument)
{
    const bool clear = GetParam();
    // Every answer for the printout of document 30 is damaged.
    Link.Device->AddHandler("0@PMI30/0/1/", [](const QByteArray&) { return TTestDevice::TAnswer::RawData("@PMD1/2/"); });
    auto p = Params(false);
    p.ClearPreviousData = clear;
    try {
        Read(p);
        ADD_FAILURE() << "no failure";
    } catch (const EMaxRetransmissionsCountExceeded& e) {
        EXPECT_TRUE(e.Message().contains("JPKID = 30")) << e.Message().toStdString();
    }
    ExpectSound(clear);
    if (!clear) {
        EXPECT_EQ(Stored().size(), 20 + 9); // the read's documents 21 to 29
    }
}

TEST_P(PMReaderFailure, CancelAtRandomPoints)
{
    const bool clear = GetParam();
    for (const bool stream : {true, false})
        for (const int polls : stream ? std::vector<int>{1, 3} : std::vector<int>{3, 60}) {
            SCOPED_TRACE(testing::Message() << stream << " " << polls);
            Services.Progress->CancelRequests = std::deque<bool>(size_t(polls), false);
            Services.Progress->CancelRequests.push_back(true);
            Services.Dialogs->ConfirmAnswers = {true};
            // A stop says what it left, as a failed read does: the earlier
            // documents, or how many documents it added to them.
            const qsizetype before = Stored().size();
            const QStringList failure = ReadFailure(stream, clear);
            EXPECT_EQ(failure, QStringList({"EOperationCancelledByUser",
                                            QString::fromUtf8("Operacja została przerwana przez użytkownika. ") +
                                                StoreSentence(clear, before)}));
            EXPECT_EQ(ProgressInfoForm(), nullptr);
            ExpectSound(clear);
        }
}

TEST_P(PMReaderFailure, HangUpAtRandomPoints)
{
    const bool clear = GetParam();
    std::mt19937 random(clear ? 3 : 17);
    for (const bool stream : {true, false})
        for (int k = 0; k < 2; ++k) {
            SCOPED_TRACE(testing::Message() << stream << " " << k);
            TTestDeviceFaults faults;
            faults.HangUpAfterBytes = Link.Device->SentBytes() + std::uniform_int_distribution<int64_t>(100, 60000)(random);
            Link.Device->SetFaults(faults);
            const qsizetype before = Stored().size();
            const QStringList failure = ReadFailure(stream, clear);
            ASSERT_EQ(failure.size(), 2);
            // Whatever broke, the message ends with what became of the store.
            EXPECT_TRUE(failure[1].endsWith(StoreSentence(clear, before))) << failure[1].toStdString();
            EXPECT_FALSE(failure[1].contains("<ESC>")) << failure[1].toStdString();
            ExpectSound(clear);
            Link.Device->SetFaults({});
            Link.Channel.Open();
        }
}

TEST_P(PMReaderFailure, ACertificateThatNeverComesFailsTheRead)
{
    const bool clear = GetParam();
    PM.AddCertificate({1, QByteArray("one")});
    PM.AddCertificate({2, QByteArray("two")});
    Link.Device->AddHandler("0@PMK2/", [](const QByteArray&) { return TTestDevice::TAnswer::Done(); });
    CertificateTimeout = 50;
    auto p = Params(true);
    p.ClearPreviousData = clear;
    const qsizetype before = Stored().size();
    try {
        Read(p);
        ADD_FAILURE() << "no failure";
    } catch (const ECanNotReadFromDevice& e) {
        EXPECT_EQ(e.Message(), QString::fromUtf8("Odpowiedź po wysłaniu żądania certyfikatu nr 2 nie nadeszła w "
                                                 "wyznaczonym czasie (timeout). %1")
                                   .arg(StoreSentence(clear, before)));
    }
    // The last request may still be on its way to the device when the read
    // gives up: the count is awaited (a hang guard of a minute).
    const auto asked = [&] { return Link.Device->Requests().count("0@PMK2/"); };
    const auto guard = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (asked() < TProtectedMemoryReader::MaxPartAttempts && std::chrono::steady_clock::now() < guard)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(asked(), TProtectedMemoryReader::MaxPartAttempts);
    ExpectSound(clear);
}

TEST_P(PMReaderFailure, NoDocumentBeforeTheLastIdIsAnIncompleteReadThatNamesTheDevicesError)
{
    const bool clear = GetParam();
    // The device reports 200 as its last JPK id but answers "no document"
    // for 60, naming its error for "#n" or none.
    const QString where = QString::fromUtf8("Odczyt pamięci dokumentów jest niekompletny: urządzenie nie wydało "
                                            "dokumentu o JPKID 60 (status 9), choć jako ostatni podało JPKID 200. ");
    // A read that would have replaced the earlier data leaves the documents
    // and "Device.Info" as they were; a read that adds tells how many it
    // added (each message ends with StoreSentence).
    const struct {
        TTypUrzadzenia type;
        int32_t code;
        QString exception;
        QString message;
    } cases[] = {
        {TTypUrzadzenia::TypDrukarka, 0, "EDeviceReadIncomplete", where},
        {TTypUrzadzenia::TypDrukarka, 1502, "EFiscalPrinterError",
         where +
             QString::fromUtf8("Urządzenie zgłosiło błąd: \"Błąd weryfikacji pamięci chronionej (w kasach online) lub "
                               "bazy danych (w kasach wirtualnych) (1502)\". ")},
        {TTypUrzadzenia::TypKasaSprzetowa, 346, "ECashRegisterError",
         where + QString::fromUtf8("Urządzenie zgłosiło błąd: \"Błąd dostępu do pamięci chronionej (346)\". ")},
    };
    const QList<TDoc> docs = TTestDeviceProtectedMemory::MakeDocuments(200, Unique, 20);
    PM.SetDocuments(docs);
    Info.SetOstatniJPKID(200);
    PM.AddCertificate({1, QByteArray("one")});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        Info.SetTypUrzadzenia(c.type);
        PM.DocumentErrors = {{60, c.code}};
        const int before = int(Link.Device->Requests().size());
        if (!clear)
            QDir(PMFolder() + "Certificates").removeRecursively();
        const qsizetype storedBefore = Stored().size();
        const QByteArray infoBefore = TempFolder::ReadFile(Tmp.path() + "/" + Unique + "/Device.Info");
        const QStringList failure = ReadFailure(false, clear);
        EXPECT_EQ(failure, QStringList({c.exception, c.message + StoreSentence(clear, storedBefore)}));
        const QList<QByteArray> asked = Link.Device->Requests().mid(before);
        EXPECT_FALSE(asked.contains("0@PMI61/0/0/255/")); // the device's end holds
        EXPECT_EQ(asked.contains("#n"), c.code != 0);     // asked for its error only when it has one
        if (clear) {
            ExpectSound(true);
            EXPECT_EQ(TempFolder::ReadFile(Tmp.path() + "/" + Unique + "/Device.Info"), infoBefore);
        } else {
            EXPECT_EQ(Stored(), Expected(docs, [](const TDoc& d) { return d.JPKId < 60; }));
            // The certificates are read after an end the device does not explain.
            EXPECT_EQ(QFileInfo::exists(PMFolder() + "Certificates/1.crt"), c.code == 0);
        }
    }
}

TEST_P(PMReaderFailure, ADeviceErrorInStreamModeIsNamed)
{
    const bool clear = GetParam();
    // Daily report 2 is answered with status 9 at its second portion, or
    // report 4 at its first; the device gives its error number for "#n", or
    // none. Each message says where the read stopped, the device's words and
    // what became of the store.
    const QString second = QString::fromUtf8("Urządzenie przerwało przesyłanie raportu dobowego 2 po %1 b (status 9). ")
                               .arg(PM.StreamPortionSize);
    const QString first = QString::fromUtf8("Urządzenie przerwało przesyłanie raportu dobowego 4 po 0 b (status 9). ");
    // Each message ends with StoreSentence.
    const struct {
        int32_t report;
        int portion;
        int32_t code;
        const char* exception; // none: the read ends well
        QString message;
    } cases[] = {
        {2, 2, 23, "EFiscalPrinterError",
         second + QString::fromUtf8("Urządzenie zgłosiło błąd: \"Błąd liczby linii paragonu (23)\". ")},
        {2, 2, 0, "EDeviceReadIncomplete", second},
        {4, 1, 1502, "EFiscalPrinterError",
         first +
             QString::fromUtf8("Urządzenie zgłosiło błąd: \"Błąd weryfikacji pamięci chronionej (w kasach online) lub "
                               "bazy danych (w kasach wirtualnych) (1502)\". ")},
        // Nothing of a report and no error of the device: its reports end.
        {4, 1, 0, nullptr, {}},
    };
    ASSERT_GT(PM.DailyReportData(2).size(), PM.StreamPortionSize);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.report << " " << c.portion << " " << c.code);
        PM.DailyReportErrors = {{c.report, {c.portion, c.code}}};
        const int before = int(Link.Device->Requests().size());
        const qsizetype storedBefore = Stored().size();
        const QStringList failure = ReadFailure(true, clear);
        EXPECT_EQ(failure, c.exception ? QStringList({QString::fromLatin1(c.exception),
                                                      c.message + StoreSentence(clear, storedBefore)})
                                       : QStringList());
        const QList<QByteArray> asked = Link.Device->Requests().mid(before);
        EXPECT_EQ(asked.contains("#n"), c.code != 0); // asked for its error only when it has one
        EXPECT_FALSE(asked.contains("0@PMF" + QByteArray::number(c.report + 1) + "/"));
        if (clear && c.exception) {
            ExpectSound(true);
        } else {
            // The reports before the one broken off, none of its documents.
            const int32_t report = c.report;
            EXPECT_EQ(Stored(), Expected(PM.Documents(), [report](const TDoc& d) { return d.DailyReport < report; }));
        }
    }
}

TEST_P(PMReaderFailure, WhatBecameOfTheStoreIsToldInEnglish)
{
    const bool clear = GetParam();
    TEnglishScope english(P("user"));
    // The device's error at its first answer for daily report 4.
    PM.DailyReportErrors = {{4, {1, 1502}}};
    qsizetype before = Stored().size();
    QStringList failure = ReadFailure(true, clear);
    EXPECT_EQ(failure,
              QStringList({"EFiscalPrinterError",
                           "The device broke off sending daily report 4 after 0 B (status 9). The device reported an "
                           "error: \"Protected memory verification error (online tills) or database verification "
                           "error (virtual tills) (1502)\". " +
                               StoreSentence(clear, before, true)}));
    // The user's stop.
    PM.DailyReportErrors.clear();
    Services.Progress->CancelRequests = {false, false, true};
    Services.Dialogs->ConfirmAnswers = {true};
    before = Stored().size();
    failure = ReadFailure(true, clear);
    EXPECT_EQ(failure, QStringList({"EOperationCancelledByUser",
                                    "The operation was interrupted by the user. " + StoreSentence(clear, before, true)}));
}

TEST_P(PMReaderFailure, ACertificateTheDeviceFailsIsNamedAndNoCertificateIsLost)
{
    const bool clear = GetParam();
    // The store holds report 1 and certificates 1 and 2. The device fails
    // the request for certificate 1, then for 2, with its error 1502 (beyond
    // its last certificate it answers status 9 without an error: the normal
    // end). A read that replaces the store fails and keeps it as it was; one
    // that adds keeps what it read and every certificate, and says how many
    // documents it added, as the store on disk shows.
    PM.AddCertificate({1, QByteArray("one")});
    PM.AddCertificate({2, QByteArray("two")});
    auto first = Params(true);
    first.ClearPreviousData = true;
    first.ToDailyReportNumber = 1;
    ASSERT_TRUE(Read(first));
    Before = Snapshot();
    const QString error = QString::fromUtf8("Urządzenie zgłosiło błąd: \"Błąd weryfikacji pamięci chronionej (w "
                                            "kasach online) lub bazy danych (w kasach wirtualnych) (1502)\". ");
    for (const int failing : {1, 2}) {
        SCOPED_TRACE(failing);
        PM.CertificateErrors = {{failing, 1502}};
        const qsizetype before = Stored().size();
        const QStringList failure = ReadFailure(true, clear);
        EXPECT_EQ(failure,
                  QStringList({"EFiscalPrinterError",
                               QString::fromUtf8("Urządzenie nie wydało certyfikatu nr %1 (status 9). ").arg(failing) +
                                   error + StoreSentence(clear, before)}));
        ExpectSound(clear);
        if (!clear)
            EXPECT_EQ(Stored(), Expected(PM.Documents()));
        EXPECT_EQ(TempFolder::ReadFile(PMFolder() + "Certificates/1.crt"), "one");
        EXPECT_EQ(TempFolder::ReadFile(PMFolder() + "Certificates/2.crt"), "two");
    }
    // Without the device's error the certificates end where the device ends.
    PM.CertificateErrors.clear();
    auto p = Params(true);
    p.ClearPreviousData = clear;
    ASSERT_TRUE(Read(p));
    EXPECT_EQ(TempFolder::Tree(PMFolder() + "Certificates"), QStringList({"1.crt", "2.crt"}));
}

TEST_P(PMReaderFailure, AFailedReadThatKeepsItsPartTellsWhatItLeftOut)
{
    const bool clear = GetParam();
    // Report 2 gives no data (passed over), document 50 of report 3 is
    // damaged (dropped), then the device fails report 5 with its error. A
    // read that adds keeps reports 1, 3 and 4 but 50, and its message tells
    // the report passed over and the document dropped after what it stored;
    // one that replaces keeps nothing of the read and tells none of it.
    QList<TDoc> docs;
    for (const TDoc& d : PM.Documents())
        if (d.DailyReport != 2)
            docs.append(d);
    PM.DamagedInStream = {50};
    Serve(docs);
    PM.DailyReportErrors = {{5, {1, 23}}};
    const qsizetype before = Stored().size();
    const QStringList failure = ReadFailure(true, clear);
    ASSERT_EQ(failure.size(), 2);
    const QString told =
        QString::fromUtf8("Urządzenie przerwało przesyłanie raportu dobowego 5 po 0 b (status 9). Urządzenie "
                          "zgłosiło błąd: \"Błąd liczby linii paragonu (23)\". ") +
        StoreSentence(clear, before);
    const QString leftOut =
        QString::fromUtf8("Urządzenie nie wydało danych raportów dobowych o numerach: 2 (razem 1); zostały one "
                          "pominięte.\r\nCzęść danych odebranych z urządzenia była uszkodzona i została pominięta. "
                          "Pominięte dokumenty: 1, w raportach dobowych o numerach: 3.");
    EXPECT_EQ(failure[1], clear ? told : told + "\r\n" + leftOut);
    if (clear) {
        ExpectSound(true);
    } else {
        EXPECT_EQ(Stored(), Expected(docs, [](const TDoc& d) { return d.DailyReport < 5 && d.JPKId != 50; }));
        EXPECT_EQ(Stored().size() - before, 39); // reports 3 and 4 but one document
    }
}

INSTANTIATE_TEST_SUITE_P(ClearingOrKeeping, PMReaderFailure, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Clearing" : "Keeping"; });

TEST_F(PMReader, UnusableUniqueNumbersTouchNothing)
{
    for (const QString& bad : {QString("AB/12"), QString(".."), QString("???")}) {
        Info.SetNumerUnikatowy(bad);
        auto p = Params(true);
        EXPECT_THROW(Read(p), EInvalidUniqueNumber);
        EXPECT_TRUE(TempFolder::Tree(Tmp.path()).isEmpty());
        EXPECT_TRUE(Link.Device->Requests().isEmpty());
    }
}

TEST_F(PMReader, AReplacingReadTellsTheEarlierDocumentsItNoLongerHolds)
{
    // The store holds all 120 documents. A read that replaces it gets fewer:
    // report 2 passed over, or the device's reports ending (status 9 without
    // an error) at report 4. The read replaces the store and its end tells
    // how many earlier documents the new store does not hold, as the disk
    // shows; a read that gets them all tells nothing of the kind.
    const QList<TDoc> all = PM.Documents();
    auto whole = Params(true);
    ASSERT_TRUE(Read(whole));
    ASSERT_EQ(Stored().size(), 120);
    QList<TDoc> withoutReport2;
    for (const TDoc& d : all)
        if (d.DailyReport != 2)
            withoutReport2.append(d);
    const struct {
        QList<TDoc> served;
        int32_t endsAt; // the report answered with status 9 and no error (0: none)
        qsizetype dropped;
        QString passedOver;
    } cases[] = {
        {withoutReport2, 0, 20,
         QString::fromUtf8("Urządzenie nie wydało danych raportów dobowych o numerach: 2 (razem 1); zostały one "
                           "pominięte.\r\n")},
        {all, 4, 60, {}},
        {all, 0, 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dropped);
        Serve(all);
        ASSERT_TRUE(Read(whole));
        QSet<int64_t> earlier;
        for (const TStoredDocument& d : Stored())
            earlier.insert(d.Id);
        Serve(c.served);
        PM.DailyReportErrors.clear();
        if (c.endsAt)
            PM.DailyReportErrors = {{c.endsAt, {1, 0}}};
        auto p = Params(true);
        p.ClearPreviousData = true;
        TProtectedMemoryReader reader(&Link.Channel, &Info, &p, QString(), false);
        ASSERT_TRUE(reader.Execute());
        qsizetype gone = earlier.size();
        for (const TStoredDocument& d : Stored())
            gone -= earlier.contains(d.Id);
        EXPECT_EQ(gone, c.dropped);
        EXPECT_EQ(reader.LeftOutMessage(),
                  gone ? c.passedOver +
                             QString::fromUtf8("Dokumenty zapisane wcześniej, których nie ma w nowych danych: %1.")
                                 .arg(gone)
                       : QString());
    }
    TEnglishScope english(P("user"));
    Serve(all);
    PM.DailyReportErrors = {{4, {1, 0}}};
    auto p = Params(true);
    p.ClearPreviousData = true;
    TProtectedMemoryReader reader(&Link.Channel, &Info, &p, QString(), false);
    ASSERT_TRUE(reader.Execute());
    EXPECT_EQ(reader.LeftOutMessage(), "Documents stored before that the new data do not hold: 60.");
}

TEST_F(PMReader, AFailedWriteNamesTheRequestInWords)
{
    // A channel the device has left: the write of each request fails, and
    // the message names the request as a user reads it.
    TCommunication closed;
    auto p = Params(true);
    TProtectedMemoryReader reader(&closed, &Info, &p, QString(), false);
    const struct {
        QByteArray payload;
        QString message;
    } cases[] = {
        {"0@PMK3/", QString::fromUtf8("Nie powiódł się zapis żądania certyfikatu nr 3 do urządzenia")},
        {"1@PMF12/", QString::fromUtf8("Nie powiódł się zapis żądania danych raportu dobowego nr 12 do urządzenia")},
        {"0;11@PMF7/", QString::fromUtf8("Nie powiódł się zapis żądania danych raportu dobowego nr 7 do urządzenia")},
        {"1@PMI45/0/1/255/", QString::fromUtf8("Nie powiódł się zapis żądania dokumentu o JPKID 45 do urządzenia")},
        {"0@PMBD2024-05-06 07:08:09.010\r0/0/255/",
         QString::fromUtf8("Nie powiódł się zapis żądania dokumentu od chwili 2024-05-06 07:08:09.010 do urządzenia")},
        {"#n", QString::fromUtf8("Nie powiódł się zapis zapytania o błąd ostatniej komendy do urządzenia")},
        // A request the reader has no words for keeps its bytes.
        {"L", QString::fromUtf8("Nie powiódł się zapis <ESC>PL%1<ESC>\\ do urządzenia")
                  .arg(QString::fromLatin1(TFiscalPrinterDataReader::ComputePacketChecksum("L")))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.payload.toStdString());
        try {
            reader.SendCommand(c.payload);
            ADD_FAILURE() << "no failure";
        } catch (const ECanNotWriteToDevice& e) {
            EXPECT_EQ(e.Message(), c.message);
        }
    }
    TEnglishScope english(P("user"));
    try {
        reader.SendCommand("0@PMK3/");
        ADD_FAILURE() << "no failure";
    } catch (const ECanNotWriteToDevice& e) {
        EXPECT_EQ(e.Message(), "Writing the request for certificate no. 3 to the device failed");
    }
}

} // namespace
