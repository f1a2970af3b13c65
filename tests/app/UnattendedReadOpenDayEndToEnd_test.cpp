// The command line's unattended read of a device whose last documents belong
// to the day still open: the device tells the daily reports it has closed,
// and the documents of the open day follow the last of them. Through the main
// window's creation, as the program runs it, against a test device on
// loopback TCP:
// - "Device.Info" counts the closed daily reports only, after a whole read and
//   after reads that find nothing new; a read that finds nothing new leaves
//   the file as the whole read wrote it (same inode, same time);
// - the stored starting point of the next incremental read is the open day
//   (closed reports + 1), or the first daily report of which the store may
//   lack documents when that is lower: one the device gave nothing for, or
//   one with documents dropped as damaged;
// - documents the device adds to the open day after a read are read by the
//   next incremental one, which ends with the folder a whole read leaves.
#include "app/CommunicationChannel.h"
#include "app/ReadCommandsHost.h"
#include "app/gui/MainForm.h"
#include "app/gui/MainFormReadCommands.h"
#include "common/Folders.h"
#include "common/Logger.h"
#include "device_model/DeviceInfo.h"
#include "support/DeviceDocumentsAsStored.h"
#include "support/PMStoreContents.h"
#include "support/TempFolderTest.h"
#include "support/TestApp.h"
#include "support/TestDeviceInfo.h"
#include "support/TestDeviceProtectedMemory.h"
#include "support/TestDeviceServer.h"
#include "support/UserFoldersScope.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSettings>

#include <sys/stat.h>

#include <set>

namespace {

class TNoViewers : public IViewerOpener {
public:
    void ShowFiscalMemoryViewer(const TDeviceInfo&) override {}
    void ShowProtectedMemoryViewer(const TDeviceInfo&) override {}
};

const QString Unique = QStringLiteral("ABC1234567890");
using TDoc = TTestDeviceProtectedMemory::TDocument;

// The device's documents 1..Count by daily report: five a day in days 1..10,
// documents 51..62 in day 11, then ten a day (63..72 in day 12, 73.. in 13).
// Days in Empty hold nothing: their documents belong to the day before.
QList<TDoc> Documents(int Count, const std::set<int32_t>& Empty = {})
{
    QList<TDoc> docs = TTestDeviceProtectedMemory::MakeDocuments(Count, Unique, 5);
    for (TDoc& d : docs) {
        const int64_t id = d.JPKId;
        d.DailyReport = id <= 50 ? int32_t((id - 1) / 5 + 1) : id <= 62 ? 11 : int32_t((id - 63) / 10 + 12);
        while (Empty.count(d.DailyReport))
            --d.DailyReport;
    }
    return docs;
}

// Documents as a short text: their ids (runs as "first-last") and a digest
// of everything stored of them.
QString Described(const QList<TStoredDocument>& Docs)
{
    QStringList runs;
    QCryptographicHash digest(QCryptographicHash::Sha1);
    for (qsizetype k = 0; k < Docs.size(); ++k) {
        const TStoredDocument& d = Docs[k];
        digest.addData(QByteArray::number(d.Id) + ':' + QByteArray::number(d.Type) + ':' + d.JPK + ':' + d.JWS + ':' +
                       d.PRN + ':' + d.MTD + '\n');
        if (k > 0 && Docs[k - 1].Id + 1 == d.Id)
            continue;
        qsizetype last = k;
        while (last + 1 < Docs.size() && Docs[last + 1].Id == Docs[last].Id + 1)
            ++last;
        runs << (last == k ? QString::number(d.Id) : QString("%1-%2").arg(d.Id).arg(Docs[last].Id));
    }
    return "ids " + runs.join(", ") + ", digest " + QString::fromLatin1(digest.result().toHex().left(12));
}

// The documents as the store keeps them, described.
QString AsStored(const QList<TDoc>& Docs)
{
    return Described(DeviceDocumentsAsStored(Docs));
}

// A file as the file system tells it apart: inode and modification time.
struct TFileIdentity {
    ino_t Inode = 0;
    int64_t Seconds = -1;
    int64_t Nanoseconds = -1;
    bool operator==(const TFileIdentity&) const = default;
};

TFileIdentity IdentityOf(const QString& File)
{
    struct stat st {};
    if (::stat(QFile::encodeName(File).constData(), &st) != 0)
        return {};
    return {st.st_ino, int64_t(st.st_mtim.tv_sec), int64_t(st.st_mtim.tv_nsec)};
}

std::ostream& operator<<(std::ostream& Out, const TFileIdentity& Id)
{
    return Out << "inode " << Id.Inode << ", modified " << Id.Seconds << "." << Id.Nanoseconds;
}

class UnattendedReadOpenDay : public TTempFolderTest {
protected:
    void SetUp() override
    {
        TestApp();
        Port = Server.ServeOnLoopback();
        PM.Install(*Device);
        AppServices::InstallCommunicationChannel();
        InstallDeviceReadCommands();
        AppServices::SetViewerOpener(std::make_shared<TNoViewers>());
    }
    void TearDown() override
    {
        AppServices::SetViewerOpener(nullptr);
        AppServices::SetDeviceChannelFactory(nullptr);
        TMainForm::SetCommandLineProcessor(nullptr);
        TMainForm::SetReadFromFileHandler(nullptr);
        AppServices::SetLogger(nullptr);
    }
    // The device holds Docs and tells Closed daily reports and the last of
    // Docs; the documents of Damaged come damaged in the stream.
    void Serve(const QList<TDoc>& Docs, int Closed, const QList<int64_t>& Damaged = {})
    {
        PM.DamagedInStream = Damaged;
        PM.SetDocuments(Docs);
        Info.DailyReports = Closed;
        Info.FirstPMReport = 1;
        Info.LastJPKID = Docs.last().JPKId;
        AddInfoHandlers(*Device, PrinterInfoAnswers(Info));
    }
    // The time-outs only guard against a hang: every request is answered.
    QString Config(const QString& Storage) const
    {
        return QStringLiteral("PortName=TCP/IP;Host=127.0.0.1;Port=%1;ConnectionTimeout=60000;TCPIPTimeout=60000;"
                              "TCPIPDetectionTimeout=300;CheckUpdates=0;StorageFolderName=%2;")
            .arg(Port)
            .arg(Storage);
    }
    // The program started with the unattended read into Storage (the test's
    // folder unless given): incremental, or (Incremental false) a whole read
    // that replaces the stored documents. Its exit code.
    int UnattendedRead(bool Incremental, const QString& Storage = QString())
    {
        QStringList arguments{"UpdateReadPM=1", "ConfigString=" + Config(Storage.isEmpty() ? Tmp.path() : Storage)};
        if (Incremental)
            arguments.insert(1, "PMReadMethod=new");
        auto form = std::make_unique<TMainForm>(arguments);
        EXPECT_TRUE(form->Terminated());
        return form->ExitCode();
    }
    int StoredNumber() const
    {
        QSettings s(GetIniFileName(), QSettings::IniFormat);
        return s.value("MainForm/ScheduleFromDailyReportNumber", -1).toInt();
    }
    QString DeviceFolder(const QString& Storage = QString()) const
    {
        return (Storage.isEmpty() ? Tmp.path() : Storage) + "/" + Unique;
    }
    // The documents stored of the device, described.
    QString StoredPM(const QString& Storage = QString()) const
    {
        return Described(StoredDocumentsById(DeviceFolder(Storage) + "/PMData/"));
    }
    // The counters of the device's "Device.Info".
    QString Counters(const QString& Storage = QString()) const
    {
        TDeviceInfo info;
        info.LoadFrom(DeviceFolder(Storage));
        return QString("%1 daily reports, last JPK id %2").arg(info.LiczbaRaportowDobowych()).arg(info.OstatniJPKID());
    }
    QString InfoFile() const { return DeviceFolder() + "/Device.Info"; }

    TUserFoldersScope Folders{Tmp.path()};
    std::shared_ptr<TTestDevice> Device = std::make_shared<TTestDevice>();
    TTestPrinterInfo Info;
    TTestDeviceProtectedMemory PM;
    TTestDeviceServer Server{Device};
    int Port = 0;
};

// A whole read, Param reads that find nothing new, the device adding two
// documents to the open day 11 and a read, the device closing days 11 and 12
// with documents up to 80 (day 13 open) and a read.
class UnattendedReadOpenDayGrowing : public UnattendedReadOpenDay, public ::testing::WithParamInterface<int> {};

TEST_P(UnattendedReadOpenDayGrowing, TheNextReadsTakeWhatTheDeviceAddsToTheOpenDay)
{
    Serve(Documents(60), 10);
    ASSERT_EQ(UnattendedRead(false), 0);
    ASSERT_EQ(StoredPM(), AsStored(Documents(60)));
    EXPECT_EQ(Counters(), "10 daily reports, last JPK id 60");
    EXPECT_EQ(StoredNumber(), 11);
    const QByteArray wholeInfo = TempFolder::ReadFile(InfoFile());
    const TFileIdentity wholeFile = IdentityOf(InfoFile());

    for (int run = 1; run <= GetParam(); ++run) {
        SCOPED_TRACE("read finding nothing new no. " + std::to_string(run));
        ASSERT_EQ(UnattendedRead(true), 0);
        EXPECT_TRUE(TempFolder::ReadFile(InfoFile()) == wholeInfo) << Counters().toStdString();
        EXPECT_EQ(IdentityOf(InfoFile()), wholeFile);
        EXPECT_EQ(StoredNumber(), 11);
    }

    Serve(Documents(62), 10);
    ASSERT_EQ(UnattendedRead(true), 0);
    EXPECT_EQ(StoredPM(), AsStored(Documents(62)));
    EXPECT_EQ(Counters(), "10 daily reports, last JPK id 62");
    EXPECT_EQ(StoredNumber(), 11);

    Serve(Documents(80), 12);
    ASSERT_EQ(UnattendedRead(true), 0);
    EXPECT_EQ(StoredPM(), AsStored(Documents(80)));
    EXPECT_EQ(Counters(), "12 daily reports, last JPK id 80");
    EXPECT_EQ(StoredNumber(), 13);

    // What one whole read of the device leaves in a storage folder of its own.
    const QString whole = P("whole");
    ASSERT_TRUE(QDir().mkpath(whole));
    ASSERT_EQ(UnattendedRead(false, whole), 0);
    EXPECT_EQ(StoredPM(), StoredPM(whole));
    EXPECT_EQ(Counters(), Counters(whole));
}

INSTANTIATE_TEST_SUITE_P(ReadsFindingNothingNew, UnattendedReadOpenDayGrowing, ::testing::Values(1, 2),
                         [](const auto& Info) {
                             return Info.param == 1 ? "OneReadFindingNothingNew" : "TwoReadsFindingNothingNew";
                         });

// The stored starting point after a read that passed over daily reports the
// device gave nothing for or dropped documents as damaged.
struct TStartCase {
    const char* Name;
    // The read: a whole one of documents 1..60 (day 11 open, 10 closed), or
    // one adding to that store documents up to 80 (day 13 open, 12 closed).
    bool Incremental;
    std::set<int32_t> Empty;
    QList<int64_t> Damaged;
    int Expected;
};

const TStartCase StartCases[] = {
    {"NoDataForReport4", false, {4}, {}, 4},
    {"DamagedInReport6", false, {}, {28}, 6},
    {"NoDataForReports4And7", false, {4, 7}, {}, 4},
    {"NoDataForReport7DamagedInReport4", false, {7}, {18}, 4},
    {"NoDataForReport12", true, {12}, {}, 12},
    {"DamagedInTheEarlierOpenDay11", true, {}, {61}, 11},
    {"NoDataForReport12DamagedInReport13", true, {12}, {75}, 12},
};

void PrintTo(const TStartCase& Case, std::ostream* Out)
{
    *Out << Case.Name;
}

class UnattendedReadOpenDayStart : public UnattendedReadOpenDay, public ::testing::WithParamInterface<TStartCase> {};

TEST_P(UnattendedReadOpenDayStart, TheStoredStartIsTheFirstReportNotWhollyStored)
{
    const TStartCase& c = GetParam();
    const int count = c.Incremental ? 80 : 60;
    if (c.Incremental) {
        Serve(Documents(60), 10);
        ASSERT_EQ(UnattendedRead(false), 0);
        ASSERT_EQ(StoredNumber(), 11);
    }
    Serve(Documents(count, c.Empty), c.Incremental ? 12 : 10, c.Damaged);
    ASSERT_EQ(UnattendedRead(c.Incremental), 0);
    // The read stored every document but the damaged ones.
    QList<TDoc> kept = Documents(count);
    kept.removeIf([&c](const TDoc& d) { return c.Damaged.contains(d.JPKId); });
    ASSERT_EQ(StoredPM(), AsStored(kept));
    EXPECT_EQ(StoredNumber(), c.Expected);
}

INSTANTIATE_TEST_SUITE_P(Reads, UnattendedReadOpenDayStart, ::testing::ValuesIn(StartCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

} // namespace
