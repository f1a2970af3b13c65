// Sending viewer data by e-mail: the zips of all and of selected data are
// checked by python3's zipfile (names, Deflate, contents) and by "unzip -t";
// the mail carries the zip; the storage files are reopened after a failure.
#include "app/EMailDataTransfer.h"

#include "FakeViewers.h"
#include "app/FormStorage.h"
#include "common/Common.h"
#include "common/Folders.h"
#include "common/SettingsStore.h"
#include "device_model/FMRecordCatalogue.h"
#include "support/DataFolderScope.h"
#include "support/Python.h"
#include "support/TempFolderTest.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

namespace {

using TempFolder::ReadFile;
using TempFolder::WriteFile;

// The device's unique number. The device folder is storage/<Unique>/, the zip is named
// <Unique>.zip and the mail subject is that name.
const QString Unique = QStringLiteral("ABC1234567890");

// Entry names, one a line, each followed by a tab and "deflate" or the
// method's number; "bad: <name>" for an entry failing its CRC; with a folder
// as sys.argv[2], a last line "same" when every entry's bytes equal the file
// of the same relative name there, else "differs: <name>".
const char* const ListScript = R"(
import sys, zipfile, os
with zipfile.ZipFile(sys.argv[1]) as z:
    for i in z.infolist():
        print(i.filename + '\t' + ('deflate' if i.compress_type == zipfile.ZIP_DEFLATED else str(i.compress_type)))
    bad = z.testzip()
    if bad: print('bad: ' + bad)
    if len(sys.argv) > 2:
        result = 'same'
        for i in z.infolist():
            with open(os.path.join(sys.argv[2], i.filename), 'rb') as f:
                if f.read() != z.read(i): result = 'differs: ' + i.filename; break
        print(result)
)";

// Record numbers of an "FM.IDX" entry (31-byte items, number first) and the
// size of an "FM.BIN" entry.
const char* const IndexScript = R"(
import sys, zipfile, struct
with zipfile.ZipFile(sys.argv[1]) as z:
    idx = z.read('FMData/FM.IDX')
    print(' '.join(str(struct.unpack_from('<i', idx, k)[0]) for k in range(0, len(idx), 31)))
    print(len(z.read('FMData/FM.BIN')))
)";

// Each test runs with the storage folder set inside the temporary folder and one device, Unique,
// whose Device.Info is written there. It also gets an active fake host with its viewers, and a
// fake desktop that records each mail it starts.
class EMailDataTransferTest : public TTempFolderTest {
protected:
    void SetUp() override
    {
        // The configuration tells the code under test that storage lives in P("storage"). TearDown
        // clears the provider so later tests don't see this folder.
        AppServices::SetConfigStringProvider([this] { return "StorageFolderName=" + P("storage") + ";"; });
        // The global setting is remembered and restored in TearDown, so whatever a test's code
        // sets doesn't reach later tests.
        FSeparate = FMInfo().SaveDataInSeparateFiles();
        Device = P("storage/" + Unique + "/");
        TDeviceInfo info;
        info.SetNumerUnikatowy(Unique);
        // This saved file is the "Device.Info" entry that every expected zip begins with.
        info.SaveTo(info.GetDeviceStorageFolder(true));
        // Mails are observed through Services.Desktop->Runs, and the fake desktop is set to report
        // a mail program.
        Services.Desktop->HasMailProgram = true;
    }
    void TearDown() override
    {
        FMInfo().SetSaveDataInSeparateFiles(FSeparate);
        AppServices::SetConfigStringProvider(nullptr);
    }

    // Ten records 1..10 (data of 11..20 bytes) in the fiscal-memory folder.
    void WriteRecords(TFMStorageType type)
    {
        TFM fm(type, Device + "FMData/");
        // Record n carries 10 + n bytes, so records 1..10 hold 11 + 12 + ... + 20 = 155 bytes. The
        // index-and-data case below expects that sum for a full copy.
        for (int n = 1; n <= 10; ++n)
            fm.Append(n, 45000.0 + n, 20, true, true, false, QByteArray(10 + n, char('a' + n)), false);
        // Only the index-and-data layout keeps an index, and it must be sorted and saved before a
        // viewer loads it. Separate files need nothing more.
        if (type == TFMStorageType::IndexAndData)
            fm.SortAndSaveIndex();
    }

    QStringList Entries(const QString& zip) const
    {
        return TestPython::Run(ListScript, {zip}).split('\n', Qt::SkipEmptyParts);
    }
    // The entries, and whether their bytes equal the device folder's files.
    QStringList EntriesAndComparison(const QString& zip, QString& comparison) const
    {
        // Passing Device makes the script add its comparison line. It compares each entry with the
        // file of the same relative name in the device folder.
        QStringList lines = TestPython::Run(ListScript, {zip, Device}).split('\n', Qt::SkipEmptyParts);
        // takeLast leaves only the entry lines. Empty output gives an empty comparison, which
        // fails every check against "same".
        comparison = lines.isEmpty() ? QString() : lines.takeLast();
        return lines;
    }

    static void ExpectUnzipTestPasses(const QString& zip)
    {
        QProcess unzip;
        unzip.start("unzip", {"-t", zip});
        // unzip -t reads and checks every entry. A zero exit code means it found no error, and its
        // output is printed when the code isn't zero.
        ASSERT_TRUE(unzip.waitForFinished(8 * 60 * 1000));
        EXPECT_EQ(unzip.exitCode(), 0) << unzip.readAllStandardOutput().toStdString();
    }

    // The attachments folder answered to the dialog.
    QString ChooseAttachments()
    {
        QDir().mkpath(P("out"));
        // One queued answer serves one folder dialog, so each send needs its own call. The zip
        // then lands in that folder under the device's number.
        Services.Dialogs->FileAnswers.push_back(P("out"));
        return P("out/" + Unique + ".zip");
    }

    TDataFolderScope DataFolder;
    TFormStorage Storage;
    TFakeHost Host;
    QString Device;

private:
    bool FSeparate = false;
};

// Separate files: each record is its own file, so the zip holds exactly the files of the checked
// records that are still listed. No store files are released.
TEST_F(EMailDataTransferTest, SelectedRecordFilesAreExactlyTheCheckedListedOnes)
{
    WriteRecords(TFMStorageType::SeparateFiles);
    TFakeViewer& v = Host.Add(TViewerKind::FiscalMemory, Device + "FMData/", Unique);
    v.OpenStore(TFMStorageType::SeparateFiles);
    ASSERT_EQ(v.ItemCount(), 10);
    for (int p : {1, 4, 7, 8})
        v.Check(p);
    // A record checked before the filter took it off the list is not sent.
    const QString filteredOut = v.FM->GetFileName(8);
    v.FM->DeleteFilteredItem(8);
    const QString zip = ChooseAttachments();

    SendSelectedData(Host, Storage);

    // Positions 1, 4 and 7 are still listed and checked. Every entry must use Deflate, and
    // Device.Info comes first.
    QStringList expected{"Device.Info\tdeflate"};
    for (int p : {1, 4, 7})
        expected << "FMData/" + v.FM->GetFileName(p) + "\tdeflate";
    QString comparison;
    const QStringList entries = EntriesAndComparison(zip, comparison);
    EXPECT_EQ(entries, expected);
    // The removed record must be absent under any entry name, not only the expected ones.
    EXPECT_FALSE(entries.join('\n').contains(filteredOut));
    EXPECT_EQ(comparison, "same");
    ExpectUnzipTestPasses(zip);
    // The mail: the zip's name as the subject, the zip as the attachment.
    ASSERT_EQ(Services.Desktop->Runs.size(), 1u);
    const QStringList args = Services.Desktop->Runs[0].arguments;
    EXPECT_EQ(args, QStringList({"--subject", Unique + ".zip", "--body", "Spakowany plik w załączniku.", "--attach",
                                 QFileInfo(zip).absoluteFilePath()}));
    // The chosen folder is stored for the next send, which proposes it in the dialog.
    EXPECT_EQ(Storage.GetStoredValue("EMailAttachmentsFolder").toString(), P("out"));
    EXPECT_EQ(v.Released, 0);
}

// With an index and a data file, the zip carries FM.IDX and FM.BIN built from backup copies. With
// nothing checked the copies are whole, and with checks they hold only those records. The two
// copies are deleted after the send.
TEST_F(EMailDataTransferTest, IndexAndDataCopiesHoldTheCheckedRecordsOrAllAndAreRemoved)
{
    WriteRecords(TFMStorageType::IndexAndData);
    TFakeViewer& v = Host.Add(TViewerKind::FiscalMemory, Device + "FMData/", Unique);
    v.OpenStore(TFMStorageType::IndexAndData);
    ASSERT_EQ(v.ItemCount(), 10);

    struct {
        std::vector<int> checked;
        QString numbers;
        int dataSize;
    } cases[] = {{{}, "1 2 3 4 5 6 7 8 9 10", 155}, {{2, 5, 9}, "3 6 10", 13 + 16 + 20}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.numbers.toStdString());
        // Clears the marks of the previous case, which the same viewer still holds.
        v.FM->UncheckAll();
        for (int p : c.checked)
            v.Check(p);
        // Cleared so that the two expected paths are this send's index and data copies only.
        v.Backups.clear();
        // Both cases write the same zip path, so the second send replaces the first zip.
        const QString zip = ChooseAttachments();
        SendSelectedData(Host, Storage);
        QString comparison;
        EXPECT_EQ(EntriesAndComparison(zip, comparison),
                  QStringList({"Device.Info\tdeflate", "FMData/FM.IDX\tdeflate", "FMData/FM.BIN\tdeflate"}));
        // The index records' numbers on the first line and FM.BIN's length on the second.
        const QStringList index = TestPython::Run(IndexScript, {zip}).split('\n', Qt::SkipEmptyParts);
        ASSERT_EQ(index.size(), 2);
        EXPECT_EQ(index[0], c.numbers);
        EXPECT_EQ(index[1].toInt(), c.dataSize);
        // Nothing checked: copies of the whole files.
        EXPECT_EQ(comparison == "same", c.checked.empty()) << comparison.toStdString();
        ExpectUnzipTestPasses(zip);
        ASSERT_EQ(v.Backups.size(), 2);
        for (const QString& copy : v.Backups)
            EXPECT_FALSE(QFile::exists(copy)) << copy.toStdString();
    }
}

// A checked document brings every file named after it plus a further extension. Look-alike names
// stay out: a longer number, "DOCX", the dot-prefixed temporary file and the "100 DOC.d" folder.
// Unchecked documents are left out too.
TEST_F(EMailDataTransferTest, SelectedDocumentsBringEveryFileOfTheirNameWithAnyExtension)
{
    const QString pm = Device + "PMData/";
    for (const char* name : {"100 DOC.JPK", "100 DOC.JPK.JWS", "100 DOC.JPK.PRINTOUT", "100 DOC.JPK.METADATA",
                             "100 DOCX.JPK", "1000 DOC.JPK", "101 DOC.JPK", "101 DOC.JPK.JWS", ".100 DOC.JPK.tmp"})
        WriteFile(pm + name, QByteArray(name));
    QDir().mkpath(pm + "100 DOC.d");
    TFakeViewer& v = Host.Add(TViewerKind::ProtectedMemory, pm, Unique);
    // Without a store, Files and Checked are filled directly as parallel lists, and only "100
    // DOC.JPK" and "101 DOC.JPK" are checked.
    v.Files = QStringList{pm + "100 DOC.JPK", pm + "1000 DOC.JPK", pm + "101 DOC.JPK", pm + "100 DOCX.JPK"};
    v.Checked = {true, false, true, false};
    const QString zip = ChooseAttachments();

    SendSelectedData(Host, Storage);

    QString comparison;
    EXPECT_EQ(EntriesAndComparison(zip, comparison), QStringList({"Device.Info\tdeflate", "PMData/100 DOC.JPK\tdeflate",
                                         "PMData/100 DOC.JPK.JWS\tdeflate", "PMData/100 DOC.JPK.METADATA\tdeflate",
                                         "PMData/100 DOC.JPK.PRINTOUT\tdeflate", "PMData/101 DOC.JPK\tdeflate",
                                         "PMData/101 DOC.JPK.JWS\tdeflate"}));
    EXPECT_EQ(comparison, "same");
}

// Sending all data packs every file under the device folder, both memories and the nested
// certificate folders included. The files of every open viewer are released first and reopened
// afterwards.
TEST_F(EMailDataTransferTest, AllDataHoldsBothMemoriesAndCertificatesAndReplacesAnEarlierZip)
{
    WriteRecords(TFMStorageType::IndexAndData);
    WriteFile(Device + "FMData/Certificates/dev.cer", "cert");
    WriteFile(Device + "FMData/Certificates/OtherCertificates/other.cer", "other");
    WriteFile(Device + "PMData/1 DOC.JPK", "{}");
    WriteFile(Device + "PMData/PGData/logo.bmp", "BM");
    TFakeViewer& pmViewer = Host.Add(TViewerKind::ProtectedMemory, Device + "PMData/", Unique);
    TFakeViewer& fmViewer = Host.Add(TViewerKind::FiscalMemory, Device + "FMData/", Unique);
    fmViewer.OpenStore(TFMStorageType::IndexAndData);
    // Add made the FM viewer active. Making the PM viewer active shows that the zip still holds
    // FMData.
    Host.Active = &pmViewer;
    const QString zip = ChooseAttachments();
    // A leftover non-zip file at the zip's path must be replaced, or zipfile and unzip -t would
    // fail on it.
    WriteFile(zip, "an earlier, broken zip");

    SendAllData(Host, Storage);

    QStringList names;
    QString comparison;
    for (const QString& e : EntriesAndComparison(zip, comparison)) {
        EXPECT_TRUE(e.endsWith("\tdeflate")) << e.toStdString();
        names << e.section('\t', 0, 0);
    }
    names.sort();
    // The pattern keeps paths that don't end in "/", so folders drop out and only files are
    // compared. The zip itself lies outside the device folder and isn't among them.
    QStringList files = TempFolder::Tree(Device).filter(QRegularExpression("[^/]$"));
    EXPECT_EQ(names, files);
    EXPECT_TRUE(names.contains("FMData/Certificates/OtherCertificates/other.cer"));
    EXPECT_TRUE(names.contains("PMData/PGData/logo.bmp"));
    EXPECT_EQ(comparison, "same");
    ExpectUnzipTestPasses(zip);
    for (TFakeViewer* v : {&pmViewer, &fmViewer}) {
        EXPECT_EQ(v->Released, 1);
        EXPECT_EQ(v->Reopened, 1);
    }
    // The reopened store still reads its records.
    EXPECT_EQ(fmViewer.FM->GetRecordNumber(9), 10);
}

// The device folder itself, a folder inside it, and one inside it that doesn't exist yet are all
// refused with the named exception. Every viewer, including one of another device, gets back what
// was released. Nothing is stored or mailed.
TEST_F(EMailDataTransferTest, AnAttachmentsFolderInsideTheDeviceFolderIsRefusedAndFilesAreReopened)
{
    WriteRecords(TFMStorageType::IndexAndData);
    TFakeViewer& other = Host.Add(TViewerKind::ProtectedMemory, P("storage/OTHER/PMData/"), "OTHER");
    TFakeViewer& v = Host.Add(TViewerKind::FiscalMemory, Device + "FMData/", Unique);
    v.OpenStore(TFMStorageType::IndexAndData);
    for (const QString& inside : {Device, Device + "FMData", Device + "PMData/new"}) {
        SCOPED_TRACE(inside.toStdString());
        // One answer per attempt, because each refused send still asks for the folder.
        Services.Dialogs->FileAnswers.push_back(inside);
        try {
            SendAllData(Host, Storage);
            ADD_FAILURE() << "not refused";
        } catch (const Exception& e) {
            EXPECT_STREQ(e.ClassName(), "EAttachmentsFolderInsideDeviceFolder");
            // chopped(1) drops the trailing slash, so the message must name the device folder
            // without it.
            EXPECT_TRUE(e.Message().contains(Device.chopped(1))) << e.Message().toStdString();
        }
        EXPECT_EQ(v.Released, v.Reopened);
        EXPECT_EQ(other.Released, other.Reopened);
        EXPECT_EQ(Storage.GetStoredValue("EMailAttachmentsFolder").toString(), QString());
        EXPECT_TRUE(Services.Desktop->Runs.empty());
    }
    // One reopen per attempt, three attempts in all.
    EXPECT_EQ(v.Reopened, 3);
    EXPECT_TRUE(TempFolder::Tree(Device).filter(".zip").isEmpty());
    EXPECT_EQ(v.FM->GetRecordNumber(0), 1);
}

// Without any viewer neither command asks anything. With one, the folder dialog proposes the
// shared attachments folder, or the stored one once set. No answer is queued, which this test
// takes as a cancelled choice, so no mail starts.
TEST_F(EMailDataTransferTest, NothingHappensWithoutAViewerOrWhenTheFolderChoiceIsCancelled)
{
    SendAllData(Host, Storage);
    SendSelectedData(Host, Storage);
    EXPECT_TRUE(Services.Dialogs->Calls.empty());

    Host.Add(TViewerKind::FiscalMemory, Device + "FMData/", Unique);
    SendSelectedData(Host, Storage);
    ASSERT_EQ(Services.Dialogs->Calls.size(), 1u);
    const auto& call = Services.Dialogs->Calls[0];
    EXPECT_EQ(call.what, "Folder");
    EXPECT_EQ(call.caption, "Folder, w którym przygotowany zostanie załącznik do wysłania");
    // Proposed: the shared "Attachments" folder while nothing is stored.
    EXPECT_EQ(call.text, GetAttachmentsFolder(false));
    // Proposing the shared folder also creates it.
    EXPECT_TRUE(QFileInfo(GetAttachmentsFolder(false)).isDir());
    EXPECT_TRUE(Services.Desktop->Runs.empty());

    Storage.SetStoredValue("EMailAttachmentsFolder", P("kept"));
    SendSelectedData(Host, Storage);
    EXPECT_EQ(Services.Dialogs->Calls.back().text, P("kept"));
}

TEST(EMailDataTransferNames, DeviceFolderAndEntryNames)
{
    // The device folder is the storage folder's parent, "/data/storage/ABC/" for
    // "/data/storage/ABC/PMData/". A null viewer gives an empty folder and zero checked items.
    TFakeViewer v(TViewerKind::ProtectedMemory, "/data/storage/ABC/PMData/", "ABC");
    EXPECT_EQ(GetDeviceFolderOfViewer(&v), "/data/storage/ABC/");
    EXPECT_EQ(GetDeviceFolderOfViewer(nullptr), QString());
    EXPECT_EQ(GetCheckedItemCount(nullptr), 0);
    EXPECT_EQ(ZipEntryName("/data/storage/ABC/", "/data/storage/ABC/FMData/FM.IDX"), "FMData/FM.IDX");
    // The device folder is matched with or without its trailing slash.
    EXPECT_EQ(ZipEntryName("/data/storage/ABC", "/data/storage/ABC/Device.Info"), "Device.Info");
    // Compared as written: another spelling is not the device folder.
    EXPECT_EQ(ZipEntryName("/data/storage/abc/", "/data/storage/ABC/PMData/x.JPK"), "x.JPK");
}

} // namespace
