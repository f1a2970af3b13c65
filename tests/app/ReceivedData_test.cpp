// Opening data received by e-mail: hostile archives made by python3's zipfile
// are refused with the stored data left as it was and nothing written
// outside; the zip's own name chooses nothing; a "Device.Info" that cannot
// name a folder touches nothing; open viewers of the device are asked to
// close first; all data sent and opened into another storage folder gives
// the same tree, byte for byte.
#include "app/DataOpening.h"

#include "FakeViewers.h"
#include "app/EMailDataTransfer.h"
#include "app/FormStorage.h"
#include "common/Common.h"
#include "common/SettingsStore.h"
#include "common/Zip.h"
#include "support/DataFolderScope.h"
#include "support/Python.h"
#include "support/TempFolderTest.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

namespace {

using TempFolder::ReadFile;
using TempFolder::Snapshot;
using TempFolder::Tree;
using TempFolder::WriteFile;

// A well-formed unique number; the device's folder in storage bears this name.
const QString Unique = QStringLiteral("ABC1234567890");

// sys.argv[1] is a JSON list of [zip file, entries]; each entry is
// "name=content"; a name starting with "@" is a link entry to its content;
// "DI:<number>" gives a "Device.Info" of that unique number.
const char* const MakeZipsScript = R"(
import sys, zipfile, json
for path, entries in json.loads(sys.argv[1]):
    with zipfile.ZipFile(path, 'w', zipfile.ZIP_DEFLATED) as z:
        for entry in entries:
            if entry.startswith('DI:'):
                z.writestr('Device.Info', '[DeviceInfo]\r\nNumerUnikatowy=' + entry[3:] + '\r\n')
                continue
            name, _, content = entry.partition('=')
            if name.startswith('@'):
                i = zipfile.ZipInfo(name[1:])
                i.create_system = 3
                i.external_attr = (0o120777 << 16)
                z.writestr(i, content)
            else:
                z.writestr(zipfile.ZipInfo(name), content)
)";

// Each test starts from a storage folder that already holds one device's earlier fiscal-memory and
// protected-memory data. Host records the viewer calls as strings such as "OpenFM <folder>" and
// "Enable", and Storage holds the remembered folders.
class ReceivedDataTest : public TTempFolderTest {
protected:
    void SetUp() override
    {
        // The provider captures this and reads Config on every call, so a test can switch the
        // storage folder mid-test by assigning Config.
        Config = "StorageFolderName=" + P("storage") + ";";
        AppServices::SetConfigStringProvider([this] { return Config; });
        // Ends with a slash, so Device + "FMData/" forms the paths the host calls are compared
        // with.
        Device = P("storage/" + Unique + "/");
        // Earlier data of the device.
        WriteFile(Device + "Device.Info", "[DeviceInfo]\r\nNumerUnikatowy=" + Unique.toUtf8() + "\r\n");
        // Earlier data, used to show that a refused archive leaves it in place and an accepted one
        // replaces it.
        WriteFile(Device + "FMData/old.rec", "old record");
        WriteFile(Device + "PMData/old.JPK", "old document");
    }
    // The provider's lambda captures this, so it must be dropped before the fixture is destroyed.
    void TearDown() override { AppServices::SetConfigStringProvider(nullptr); }

    // The zips in the "mail" folder, all made by one run of python3.
    QStringList MakeZips(const std::vector<std::pair<QString, QStringList>>& zips)
    {
        // zipfile does not create the folder of its output file.
        QDir().mkpath(P("mail"));
        QJsonArray list;
        QStringList names;
        for (const auto& [name, entries] : zips) {
            names << P("mail/" + name);
            // Each item is [path, entries], the pair the script unpacks in its loop.
            list.append(QJsonArray{names.last(), QJsonArray::fromStringList(entries)});
        }
        // The whole list goes as one compact JSON argument, so one interpreter start makes every
        // zip.
        TestPython::Run(MakeZipsScript, {QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact))});
        return names;
    }
    QString MakeZip(const QString& name, const QStringList& entries) { return MakeZips({{name, entries}}).first(); }

    // Nothing of the temporary unpacking stays in the storage folder.
    void ExpectNoLeftovers()
    {
        // The Hidden flag adds hidden folders but keeps the others too, so the filter keeps only
        // names that begin with a dot, the form the program's temporary unpacking folders take.
        const QStringList hidden =
            QDir(P("storage")).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot).filter(QRegularExpression("^\\."));
        EXPECT_TRUE(hidden.isEmpty()) << hidden.join(' ').toStdString();
    }

    TDataFolderScope DataFolder;
    QString Config;
    QString Device;
    TFormStorage Storage;
    // A fake viewer host: Calls records what opening did, and Add, Windows and Active describe the
    // open viewers.
    TFakeHost Host;
};

TEST_F(ReceivedDataTest, HostileArchivesAreRefusedAndEarlierDataStays)
{
    const QStringList before = Snapshot(P("storage"));
    // Each archive also carries a valid Device.Info and a harmless entry. Refusal must therefore
    // come from the last entry: a parent step, an absolute path, a parent step with backslashes, a
    // mixed escape, and a symbolic link, marked by mode 0o120777 in the script.
    const QStringList hostile[] = {
        {"DI:" + Unique, "FMData/new.rec=new", "../x=escaped"},
        {"DI:" + Unique, "FMData/new.rec=new", "/tmp/x=escaped"},
        {"DI:" + Unique, "FMData/new.rec=new", "..\\x=escaped"},
        {"DI:" + Unique, "FMData/new.rec=new", "FMData\\..\\..\\x=escaped"},
        {"DI:" + Unique, "FMData/new.rec=new", "@FMData/link=/etc"},
    };
    std::vector<std::pair<QString, QStringList>> zipList;
    for (const QStringList& entries : hostile)
        zipList.emplace_back(QString("hostile%1.zip").arg(zipList.size()), entries);
    const QStringList zips = MakeZips(zipList);
    for (const QString& zip : zips) {
        SCOPED_TRACE(zip.toStdString());
        // A fresh opening for each archive, so one refusal cannot shape the next.
        TDataOpening opening(Host, Storage);
        EXPECT_THROW(opening.OpenReceivedZip(zip), EZipError);
        // Even the harmless FMData/new.rec, which comes before the bad entry, must not reach
        // storage.
        EXPECT_EQ(Snapshot(P("storage")), before);
        EXPECT_TRUE(Host.Calls.isEmpty());
        ExpectNoLeftovers();
    }
    // Nothing escaped anywhere in the test's folder.
    QDirIterator it(Tmp.path(), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
        EXPECT_NE(it.next().section('/', -1), "x");
    // /tmp/x may already exist for other reasons, so it fails only if it holds this test's
    // content.
    EXPECT_FALSE(QFile::exists("/tmp/x") && ReadFile("/tmp/x") == "escaped");
}

TEST_F(ReceivedDataTest, WindowsSeparatorsPlaceEntriesInTheirFolders)
{
    // Entries with nothing after "=" become empty files. Backslashes must act as folder separators
    // at every depth, down to Certificates.
    const QString zip = MakeZip(Unique + ".zip", {"DI:" + Unique, "FMData\\FM.IDX=", "FMData\\FM.BIN=",
                                                  "FMData\\Certificates\\dev.cer=cert"});
    TDataOpening(Host, Storage).OpenReceivedZip(zip);
    // The tree holds only the received entries, so FMData/old.rec is gone as well.
    EXPECT_EQ(Tree(Device), QStringList({"Device.Info", "FMData/", "FMData/Certificates/", "FMData/Certificates/dev.cer",
                                         "FMData/FM.BIN", "FMData/FM.IDX"}));
    EXPECT_EQ(ReadFile(Device + "FMData/Certificates/dev.cer"), "cert");
    // The received data replaced the earlier data as a whole.
    EXPECT_FALSE(QFile::exists(Device + "PMData/old.JPK"));
    // Only the fiscal-memory viewer opens, because the archive has no PMData.
    EXPECT_EQ(Host.Calls, QStringList({"OpenFM " + Device + "FMData/", "Enable"}));
    // The fiscal-memory folder is remembered as the last storage folder.
    EXPECT_EQ(Storage.GetStoredValue("LastStorageFolder").toString(), Device + "FMData/");
    ExpectNoLeftovers();
}

TEST_F(ReceivedDataTest, TheZipNameChoosesNothing)
{
    // The names include bare dots and another device's name. Each archive's PMData/1.JPK holds the
    // archive's own name, so the check below shows that this archive's content landed in the
    // Unique folder.
    const QStringList names{"...zip", "..zip", "U (1).zip", "OTHER.zip"};
    std::vector<std::pair<QString, QStringList>> zipList;
    for (const QString& name : names)
        zipList.emplace_back(name, QStringList{"DI:" + Unique, "FMData/FM.IDX=", "FMData/FM.BIN=", "PMData/1.JPK=" + name});
    const QStringList zips = MakeZips(zipList);
    for (qsizetype k = 0; k < names.size(); ++k) {
        const QString& name = names[k];
        const QString& zip = zips[k];
        SCOPED_TRACE(name.toStdString());
        Host.Calls.clear();
        TDataOpening(Host, Storage).OpenReceivedZip(zip);
        EXPECT_EQ(ReadFile(Device + "PMData/1.JPK"), name.toUtf8());
        EXPECT_EQ(Host.Calls, QStringList({"OpenFM " + Device + "FMData/", "Enable", "OpenPM " + Device + "PMData/",
                                           "Enable"}));
        // Storage holds only the device's folder: nothing named after the zip, and no hidden
        // unpacking folder.
        EXPECT_EQ(QDir(P("storage")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList{Unique});
    }
}

TEST_F(ReceivedDataTest, AProtectedMemoryOnlyZipOpensOneViewer)
{
    const QString zip = MakeZip(Unique + ".zip", {"DI:" + Unique, "PMData/PM.IDX=", "PMData/PM.BIN="});
    TDataOpening(Host, Storage).OpenReceivedZip(zip);
    EXPECT_EQ(Host.Calls, QStringList({"OpenPM " + Device + "PMData/", "Enable"}));
}

TEST_F(ReceivedDataTest, WithoutAUsableDeviceInfoNothingStoredIsTouched)
{
    const QStringList before = Snapshot(P("storage"));
    // The cases cover a missing Device.Info, one outside the root, one without a number, numbers
    // that are path steps, contain separators or wildcards, are hidden or "~", contain a space or
    // a hyphen, are two digits longer than Unique, and a bad date field.
    struct {
        QStringList entries;
        const char* exception;
    } cases[] = {
        {{"FMData/FM.IDX=", "FMData/FM.BIN="}, "EReceivedDataError"},
        {{"FMData/Device.Info=[DeviceInfo]\r\nNumerUnikatowy=" + Unique, "FMData/FM.IDX="}, "EReceivedDataError"},
        {{"Device.Info=[DeviceInfo]\r\nNazwaUrzadzenia=X", "FMData/FM.IDX="}, "EInvalidUniqueNumber"},
        {{"DI:..", "FMData/FM.IDX="}, "EInvalidUniqueNumber"},
        {{"DI:a\\b", "FMData/FM.IDX="}, "EInvalidUniqueNumber"},
        {{"DI:???", "FMData/FM.IDX="}, "EInvalidUniqueNumber"},
        // Only the form devices report names a device folder: never a hidden
        // one like the program's own unpacking folders.
        {{"DI:.received-AAAAAA", "FMData/FM.IDX="}, "EInvalidUniqueNumber"},
        {{"DI:~", "FMData/FM.IDX="}, "EInvalidUniqueNumber"},
        {{"DI:ABC 1234567890", "FMData/FM.IDX="}, "EInvalidUniqueNumber"},
        {{"DI:ABC-1234567890", "FMData/FM.IDX="}, "EInvalidUniqueNumber"},
        {{"DI:ABC123456789012", "FMData/FM.IDX="}, "EInvalidUniqueNumber"},
        {{"Device.Info=[DeviceInfo]\r\nNumerUnikatowy=A\r\nDataFiskalizacji=no date", "FMData/FM.IDX="},
         "EInvalidDateTimeText"},
    };
    std::vector<std::pair<QString, QStringList>> zipList;
    for (const auto& c : cases)
        zipList.emplace_back(QString("%1-%2.zip").arg(Unique).arg(zipList.size()), c.entries);
    const QStringList zips = MakeZips(zipList);
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entries.first().toStdString());
        // Zips were made in case order, so n pairs each case with its archive.
        const QString zip = zips[n++];
        try {
            TDataOpening(Host, Storage).OpenReceivedZip(zip);
            ADD_FAILURE() << "not refused";
        } catch (const Exception& e) {
            // Exception's ClassName is compared by text, so the exact class is checked, not merely
            // a base class.
            EXPECT_STREQ(e.ClassName(), c.exception) << e.Message().toStdString();
            // The archive the number came from is named.
            if (QByteArray(c.exception) == "EInvalidUniqueNumber")
                EXPECT_TRUE(e.Message().startsWith("Plik " + zip + " ")) << e.Message().toStdString();
        }
        EXPECT_EQ(Snapshot(P("storage")), before);
        EXPECT_TRUE(Host.Calls.isEmpty());
        ExpectNoLeftovers();
    }
}

TEST_F(ReceivedDataTest, ADeviceFolderThatIsALinkIsNotReplaced)
{
    WriteFile(P("elsewhere/keep.txt"), "keep");
    // storage/LINKED is a symbolic link to a folder outside storage, named like the device in the
    // archive.
    ASSERT_TRUE(QFile::link(P("elsewhere"), P("storage/LINKED")));
    const QString zip = MakeZip("LINKED.zip", {"DI:LINKED", "FMData/FM.IDX=", "FMData/FM.BIN="});
    EXPECT_THROW(TDataOpening(Host, Storage).OpenReceivedZip(zip), EReceivedDataError);
    // Refusal must leave both the link and the folder it points to untouched.
    EXPECT_EQ(ReadFile(P("elsewhere/keep.txt")), "keep");
    EXPECT_TRUE(QFileInfo(P("storage/LINKED")).isSymLink());
    ExpectNoLeftovers();
}

TEST_F(ReceivedDataTest, OpenViewersOfTheDeviceAreAskedToCloseFirst)
{
    // A viewer of another device, which must not be asked about.
    TFakeViewer& other = Host.Add(TViewerKind::FiscalMemory, P("storage/OTHER/FMData/"), "OTHER");
    TFakeViewer& fm = Host.Add(TViewerKind::FiscalMemory, Device + "FMData/", Unique);
    TFakeViewer& pm = Host.Add(TViewerKind::ProtectedMemory, Device + "PMData/", Unique);
    const QString zip = MakeZip(Unique + ".zip", {"DI:" + Unique, "PMData/PM.IDX=", "PMData/PM.BIN="});
    const QStringList before = Snapshot(P("storage"));

    // Yes for the fiscal-memory viewer, No for the protected-memory one.
    Services.Dialogs->ConfirmAnswers = {true, false};
    // One No cancels the whole opening, even though the fiscal-memory viewer was already closed:
    // storage is unchanged and nothing opens.
    TDataOpening(Host, Storage).OpenReceivedZip(zip);
    EXPECT_TRUE(fm.Closed);
    EXPECT_FALSE(pm.Closed);
    EXPECT_FALSE(other.Closed);
    EXPECT_EQ(Snapshot(P("storage")), before);
    EXPECT_TRUE(Host.Calls.isEmpty());
    const QStringList asked = Services.Dialogs->Texts("Confirm");
    ASSERT_EQ(asked.size(), 2);
    EXPECT_EQ(asked[0], "Okno z bazą zdarzeń odczytaną z urządzenia\r\no numerze unikatowym " + Unique +
                            " jest już otwarte.\r\nPrzed odczytaniem danych musi ono zostać zamknięte.\r\n\r\n"
                            "Czy zamknąć to okno odczytać dane?");
    EXPECT_TRUE(asked[1].startsWith("Okno z danymi dokumentów odczytanymi z urządzenia\r\no numerze unikatowym " + Unique));
    // The question's default answer is No.
    EXPECT_FALSE(Services.Dialogs->Calls[0].trueDefault);
    ExpectNoLeftovers();

    // Only the protected-memory viewer is still open, so one Yes is enough.
    Services.Dialogs->ConfirmAnswers = {true};
    TDataOpening(Host, Storage).OpenReceivedZip(zip);
    EXPECT_TRUE(pm.Closed);
    EXPECT_EQ(Host.Calls, QStringList({"OpenPM " + Device + "PMData/", "Enable"}));
}

TEST_F(ReceivedDataTest, AllDataSentAndOpenedIntoAnotherStorageIsTheSameTree)
{
    // Binary content, a nested certificate folder and a non-ASCII file name all have to survive
    // the round trip.
    WriteFile(Device + "FMData/FM.IDX", QByteArray(31, '\x01'));
    WriteFile(Device + "FMData/FM.BIN", QByteArray(700, '\x02'));
    WriteFile(Device + "FMData/Certificates/OtherCertificates/c.cer", "c");
    WriteFile(Device + "PMData/PM.IDX", QByteArray(68, '\x03'));
    WriteFile(Device + "PMData/PM.BIN", QByteArray::fromHex("00ff10"));
    WriteFile(Device + "PMData/PGData/żółw.bmp", "BM");
    Host.Add(TViewerKind::ProtectedMemory, Device + "PMData/", Unique);
    QDir().mkpath(P("out"));
    // The folder answer to the send's dialog, where the zip named after the unique number is
    // written.
    Services.Dialogs->FileAnswers.push_back(P("out"));
    SendAllData(Host, Storage);
    ASSERT_TRUE(QFile::exists(P("out/" + Unique + ".zip")));

    Config = "StorageFolderName=" + P("second") + ";";
    // No viewer is open for the second storage folder, so opening asks nothing.
    Host.Windows.clear();
    Host.Active = nullptr;
    TDataOpening(Host, Storage).OpenReceivedZip(P("out/" + Unique + ".zip"));
    // The device tree unpacked into the second storage matches the original, file for file.
    EXPECT_EQ(Snapshot(P("second/" + Unique)), Snapshot(Device));
    EXPECT_EQ(Host.Calls, QStringList({"OpenFM " + P("second/" + Unique + "/FMData/"), "Enable",
                                       "OpenPM " + P("second/" + Unique + "/PMData/"), "Enable"}));
}

TEST_F(ReceivedDataTest, TheCommandAsksForTheZipAndRemembersItsFolder)
{
    Storage.SetStoredValue("LastEMailFolder", P("mail"));
    // Without a queued file answer, the dialog gives no file and nothing is opened.
    TDataOpening(Host, Storage).GetFromEMail();
    ASSERT_EQ(Services.Dialogs->Calls.size(), 1u);
    EXPECT_EQ(Services.Dialogs->Calls[0].what, "Open");
    EXPECT_EQ(Services.Dialogs->Calls[0].caption, "Wskaż spakowany plik z danymi otrzymany mail'em");
    // The dialog starts in the remembered e-mail folder.
    EXPECT_EQ(Services.Dialogs->Calls[0].text, P("mail"));
    EXPECT_TRUE(Host.Calls.isEmpty());

    const QString zip = MakeZip("any name.zip", {"DI:" + Unique, "PMData/PM.IDX=", "PMData/PM.BIN="});
    QDir().mkpath(P("elsewhere"));
    // Moved away from the remembered folder and given a name unrelated to the device, so the check
    // below shows that the remembered folder follows the chosen file.
    QFile::rename(zip, P("elsewhere/any name.zip"));
    Services.Dialogs->FileAnswers.push_back(P("elsewhere/any name.zip"));
    TDataOpening(Host, Storage).GetFromEMail();
    EXPECT_EQ(Storage.GetStoredValue("LastEMailFolder").toString(), P("elsewhere"));
    EXPECT_EQ(Host.Calls, QStringList({"OpenPM " + Device + "PMData/", "Enable"}));
}

} // namespace
