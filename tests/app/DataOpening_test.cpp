// The opening commands headless: the generic folder opening, save, printing,
// the card and software cash register openings over stand-in readers, and the
// chip dump table on sparse files whose image and lock map are compared with
// python3's reading of the same file.
#include "app/DataOpening.h"

#include "FakeViewers.h"
#include "app/FormStorage.h"
#include "app/StoredDataReaders.h"
#include "common/Common.h"
#include "common/SettingsStore.h"
#include "common/WorkingNames.h"
#include "device_model/FMChipImage.h"
#include "device_model/FMRecordCatalogue.h"
#include "support/DataFolderScope.h"
#include "support/NonRegularFiles.h"
#include "support/Python.h"
#include "support/TempFolderTest.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

#include <cstring>

namespace {

using TempFolder::ReadFile;
using TempFolder::Tree;
using TempFolder::WriteFile;

class TStandInReaders : public IStoredDataReaders {
public:
    int64_t Count = 3;
    QString Skipped;
    QStringList Calls;
    int64_t ReadProtectedMemoryCard(const QString& folder, TDeviceInfo& info, bool skipCorrupted,
                                    QString& skippedReport) override
    {
        Calls << QString("card %1 %2 %3").arg(folder, info.NumerUnikatowy()).arg(int(skipCorrupted));
        skippedReport = Skipped;
        return Count;
    }
    int64_t ReadVirtualECRFile(const QString& fileName, bool raiseOnError, TDeviceInfo& info, QString&) override
    {
        Calls << QString("file %1 %2").arg(fileName).arg(int(raiseOnError));
        info.SetNumerUnikatowy("VECR0001");
        return Count;
    }
};

class DataOpeningTest : public TTempFolderTest {
protected:
    void SetUp() override
    {
        Config = "StorageFolderName=" + P("storage") + ";";
        AppServices::SetConfigStringProvider([this] { return Config; });
        Readers = std::make_shared<TStandInReaders>();
        SetStoredDataReaders(Readers);
    }
    void TearDown() override
    {
        SetStoredDataReaders(nullptr);
        AppServices::SetConfigStringProvider(nullptr);
    }

    void Answer(const QString& path) { Services.Dialogs->FileAnswers.push_back(path); }
    const TRecordingDialogService::TCall& LastCall() const { return Services.Dialogs->Calls.back(); }

    TDataFolderScope DataFolder;
    QString Config;
    std::shared_ptr<TStandInReaders> Readers;
    TFormStorage Storage;
    TFakeHost Host;
    TDataOpening Opening{Host, Storage};
};

// ---------------------------------------------------------------- generic open

TEST_F(DataOpeningTest, GenericOpenTable)
{
    for (const char* f : {"pm/PM.IDX", "pm/PM.BIN", "fm/FM.IDX", "fm/FM.BIN", "both/PMData/PM.IDX",
                          "both/PMData/PM.BIN", "both/FMData/FM.IDX", "both/FMData/FM.BIN", "fmonly/FMData/FM.IDX",
                          "fmonly/FMData/FM.BIN", "pmonly/pmdata/PM.IDX", "pmonly/pmdata/PM.BIN",
                          "neither/FMData/FM.IDX", "neither/other.txt"})
        WriteFile(P(f), "");
    struct {
        const char* folder;
        QStringList calls;
    } cases[] = {
        {"pm", {"OpenPM " + P("pm"), "Enable"}},
        {"fm", {"OpenFM " + P("fm"), "Enable"}},
        {"both", {"OpenPM " + P("both/PMData"), "Enable", "OpenFM " + P("both/FMData"), "Enable"}},
        {"fmonly", {"OpenFM " + P("fmonly/FMData"), "Enable"}},
        // Fixed names are found without regard to case.
        {"pmonly", {"OpenPM " + P("pmonly/pmdata"), "Enable"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        Host.Calls.clear();
        Storage.SetStoredValue("LastStorageFolder", P("start"));
        Answer(P(c.folder));
        Opening.Open();
        EXPECT_EQ(LastCall().what, "Folder");
        EXPECT_EQ(LastCall().text, P("start"));
        EXPECT_EQ(Host.Calls, c.calls);
        // The chosen folder is remembered, not a sub-folder.
        EXPECT_EQ(Storage.GetStoredValue("LastStorageFolder").toString(), P(c.folder));
        EXPECT_TRUE(Services.Progress->MainTexts.contains("Odczytywanie danych z dysku"));
    }

    Host.Calls.clear();
    Answer(P("neither"));
    try {
        Opening.Open();
        ADD_FAILURE() << "not refused";
    } catch (const ENoFiscalOrProtectedMemoryDirectory& e) {
        EXPECT_EQ(e.Message(), "Folder " + P("neither") + " nie zawiera danych fiskalnych ani danych dokumentów.");
    }
    EXPECT_TRUE(Host.Calls.isEmpty());
    EXPECT_EQ(Storage.GetStoredValue("LastStorageFolder").toString(), P("pmonly"));

    // Cancel: nothing.
    Opening.Open();
    EXPECT_TRUE(Host.Calls.isEmpty());
}

// A device folder whose store a killed replacement left set aside, nothing in
// its place: the store comes back to its name, as the program's next start
// would put it, and is opened.
TEST_F(DataOpeningTest, GenericOpenOfADeviceFolderPutsAStoreSetAsideBackFirst)
{
    const QString aside = P("dev/") + AsideFolderPrefix("PMData") + "Ab12Cd";
    WriteFile(P("dev/Device.Info"), "[DeviceInfo]\r\n");
    WriteFile(aside + "/PM.IDX", "");
    WriteFile(aside + "/PM.BIN", "");
    Answer(P("dev"));
    Opening.Open();
    EXPECT_EQ(Host.Calls, QStringList({"OpenPM " + P("dev/PMData"), "Enable"}));
    EXPECT_EQ(Tree(P("dev")), QStringList({"Device.Info", "PMData/", "PMData/PM.BIN", "PMData/PM.IDX"}));
}

// A store set aside beside a "PMData" that is not known to be the new one
// (an empty folder, another folder) is never removed for it: beside an empty
// one it comes back; beside another, both stay. What a killed run left goes.
TEST_F(DataOpeningTest, GenericOpenOfADeviceFolderKeepsAStoreSetAsideBesideAnotherFolder)
{
    for (const bool empty : {true, false}) {
        SCOPED_TRACE(empty ? "beside an empty folder" : "beside another store");
        QDir(P("dev")).removeRecursively();
        const QString aside = P("dev/") + AsideFolderPrefix("PMData") + "Ab12Cd";
        WriteFile(P("dev/Device.Info"), "[DeviceInfo]\r\n");
        WriteFile(aside + "/PM.IDX", "59 documents");
        WriteFile(aside + "/PM.BIN", "59 documents");
        WriteFile(P("dev/") + ReadingFolderPrefix("PMData") + "x1Y2z3/PM.IDX", "a killed read's copy");
        if (empty) {
            QDir().mkpath(P("dev/PMData"));
        } else {
            WriteFile(P("dev/PMData/PM.IDX"), "another store");
            WriteFile(P("dev/PMData/PM.BIN"), "another store");
        }
        const QStringList kept = TempFolder::Snapshot(aside);
        Host.Calls.clear();
        Answer(P("dev"));
        Opening.Open();
        EXPECT_EQ(Host.Calls, QStringList({"OpenPM " + P("dev/PMData"), "Enable"}));
        if (empty) {
            EXPECT_EQ(Tree(P("dev")), QStringList({"Device.Info", "PMData/", "PMData/PM.BIN", "PMData/PM.IDX"}));
            EXPECT_EQ(TempFolder::Snapshot(P("dev/PMData")), kept);
        } else {
            EXPECT_EQ(Tree(P("dev")),
                      QStringList({QFileInfo(aside).fileName() + "/", QFileInfo(aside).fileName() + "/PM.BIN",
                                   QFileInfo(aside).fileName() + "/PM.IDX", "Device.Info", "PMData/", "PMData/PM.BIN",
                                   "PMData/PM.IDX"}));
            EXPECT_EQ(TempFolder::Snapshot(aside), kept);
            EXPECT_EQ(ReadFile(P("dev/PMData/PM.IDX")), "another store");
        }
    }
}

TEST_F(DataOpeningTest, MemoryFolderOpeningsRememberTheFolder)
{
    Answer(P("a/FMData"));
    Opening.OpenFiscalMemoryFiles();
    Answer(P("a/PMData"));
    Opening.OpenProtectedMemoryFiles();
    EXPECT_EQ(Host.Calls, QStringList({"OpenFM " + P("a/FMData"), "Enable", "OpenPM " + P("a/PMData"), "Enable"}));
    EXPECT_EQ(Storage.GetStoredValue("LastStorageFolder").toString(), P("a/PMData"));
    EXPECT_EQ(LastCall().text, P("a/FMData"));
}

// ---------------------------------------------------------------- save

TEST_F(DataOpeningTest, SaveCopiesTheWholeDeviceFolderWhicheverViewerIsActive)
{
    const QString device = P("storage/ABC/");
    for (const char* f : {"Device.Info", "FMData/FM.IDX", "FMData/FM.BIN", "FMData/Certificates/c.cer", "PMData/1.JPK"})
        WriteFile(device + f, QByteArray(f) + " bytes");
    WriteFile(P("backup/ABC/stale.txt"), "stale");
    Host.Add(TViewerKind::FiscalMemory, device + "FMData/", "ABC");
    Host.Add(TViewerKind::ProtectedMemory, device + "PMData/", "ABC");
    Answer(P("backup"));
    Opening.Save();
    EXPECT_EQ(LastCall().what, "Folder");
    EXPECT_EQ(LastCall().text, QString());
    EXPECT_EQ(Tree(P("backup/ABC")), Tree(device));
    EXPECT_EQ(ReadFile(P("backup/ABC/PMData/1.JPK")), "PMData/1.JPK bytes");
}

// What an interrupted run left in the device folder, or anything of the
// program's working names, is no part of a save: it is left out and named,
// so opening the saved folder takes nothing of it for the program's own.
TEST_F(DataOpeningTest, SaveLeavesTheProgramsWorkingNamesOutAndNamesThem)
{
    const QString device = P("storage/ABC/");
    for (const char* f : {"Device.Info", "PMData/PM.IDX", "PMData/PM.BIN"})
        WriteFile(device + f, QByteArray(f) + " bytes");
    WriteFile(device + "PMData/" + PendingDeviceInfoName(), "[DeviceInfo]\r\nNumerNIP=9999999999\r\n");
    WriteFile(device + ReadingFolderPrefix("PMData") + "x1Y2z3/PM.IDX", "a killed read's copy");
    Host.Add(TViewerKind::ProtectedMemory, device + "PMData/", "ABC");
    QDir().mkpath(P("backup"));
    Answer(P("backup"));
    Opening.Save();
    EXPECT_EQ(Tree(P("backup/ABC")), QStringList({"Device.Info", "PMData/", "PMData/PM.BIN", "PMData/PM.IDX"}));
    const QString why = ": taką nazwę program nadaje tylko swoim plikom roboczym.";
    EXPECT_EQ(LastCall().what, "Warning");
    EXPECT_EQ(LastCall().text, "Nie skopiowano " + device + ReadingFolderPrefix("PMData") + "x1Y2z3" + why +
                                   "\r\nNie skopiowano " + device + "PMData/" + PendingDeviceInfoName() + why);
}

// A device folder whose "PMData" is a link to a folder elsewhere: the save
// holds the documents the link leads to, as a folder of its own, and the
// target's earlier full copy is replaced by a full one.
TEST_F(DataOpeningTest, SaveCopiesWhatALinkedStoreFolderLeadsTo)
{
    const QString device = P("storage/ABC/");
    for (const char* f : {"Device.Info", "FMData/FM.IDX", "FMData/FM.BIN"})
        WriteFile(device + f, QByteArray(f) + " bytes");
    for (const char* f : {"PM.IDX", "PM.BIN", "Certificates/c.cer"})
        WriteFile(P("elsewhere/pm/") + f, QByteArray(f) + " of the documents");
    ASSERT_TRUE(QFile::link(P("elsewhere/pm"), device + "PMData"));
    // The earlier save of the same device, whole.
    for (const char* f : {"Device.Info", "FMData/FM.IDX", "PMData/PM.IDX", "PMData/PM.BIN"})
        WriteFile(P("backup/ABC/") + f, "earlier");
    const QStringList elsewhere = Tree(P("elsewhere"));
    Host.Add(TViewerKind::FiscalMemory, device + "FMData/", "ABC");
    Answer(P("backup"));
    Opening.Save();
    EXPECT_EQ(Tree(P("backup/ABC")),
              QStringList({"Device.Info", "FMData/", "FMData/FM.BIN", "FMData/FM.IDX", "PMData/",
                           "PMData/Certificates/", "PMData/Certificates/c.cer", "PMData/PM.BIN", "PMData/PM.IDX"}));
    EXPECT_FALSE(QFileInfo(P("backup/ABC/PMData")).isSymLink());
    for (const char* f : {"PM.IDX", "PM.BIN", "Certificates/c.cer"})
        EXPECT_EQ(ReadFile(P("backup/ABC/PMData/") + f), ReadFile(P("elsewhere/pm/") + f)) << f;
    EXPECT_EQ(ReadFile(P("backup/ABC/FMData/FM.BIN")), "FMData/FM.BIN bytes");
    EXPECT_EQ(Tree(P("elsewhere")), elsewhere);
}

// Two links of a device folder to one folder elsewhere: the save holds it
// once, at the first link, and names the other once the copy is in place.
TEST_F(DataOpeningTest, SaveCopiesAFolderTwoLinksLeadToOnceAndNamesTheOther)
{
    const QString device = P("storage/ABC/");
    WriteFile(device + "Device.Info", "info");
    WriteFile(P("elsewhere/pm/PM.IDX"), "index");
    ASSERT_TRUE(QFile::link(P("elsewhere/pm"), device + "PMData"));
    ASSERT_TRUE(QFile::link(P("elsewhere/pm"), device + "Spare"));
    QDir().mkpath(P("backup"));
    Host.Add(TViewerKind::ProtectedMemory, device + "PMData/", "ABC");
    Answer(P("backup"));
    Opening.Save();
    EXPECT_EQ(Tree(P("backup/ABC")), QStringList({"Device.Info", "PMData/", "PMData/PM.IDX"}));
    EXPECT_EQ(LastCall().what, "Warning");
    EXPECT_EQ(LastCall().text,
              "Nie skopiowano " + device + "Spare: ten sam folder skopiowano już jako " + P("backup/ABC/PMData") + ".");
}

TEST_F(DataOpeningTest, SaveIntoTheDeviceFolderItsParentOrAFolderHoldingItIsRefused)
{
    Config = "StorageFolderName=" + P("outer/ABC/storage") + ";";
    const QString device = P("outer/ABC/storage/ABC/");
    WriteFile(device + "Device.Info", "info");
    WriteFile(device + "FMData/FM.IDX", "idx");
    Host.Add(TViewerKind::FiscalMemory, device + "FMData/", "ABC");
    const QStringList before = Tree(P("outer"));
    for (const QString& chosen : {P("outer/ABC/storage"), P("outer/ABC/storage/"), device, device + "FMData", P("outer")}) {
        SCOPED_TRACE(chosen.toStdString());
        Answer(chosen);
        EXPECT_THROW(Opening.Save(), ESaveFolderError);
        EXPECT_EQ(Tree(P("outer")), before);
        EXPECT_EQ(ReadFile(device + "FMData/FM.IDX"), "idx");
    }
    // No viewer: nothing is asked.
    Host.Active = nullptr;
    const size_t calls = Services.Dialogs->Calls.size();
    Opening.Save();
    EXPECT_EQ(Services.Dialogs->Calls.size(), calls);
}

// ---------------------------------------------------------------- print

TEST_F(DataOpeningTest, PrintMenusAndModes)
{
    Opening.Print();
    Opening.PrintFromActiveViewer(TViewerPrintMode::Records);
    EXPECT_TRUE(Host.Calls.isEmpty());

    TFakeViewer& fm = Host.Add(TViewerKind::FiscalMemory, P("s/A/FMData/"), "A");
    Opening.Print();
    Opening.PrintFromActiveViewer(TViewerPrintMode::RecordList);
    Opening.PrintFromActiveViewer(TViewerPrintMode::AsSinglePrintout); // not a document viewer
    ASSERT_EQ(fm.Prints.size(), 1u);
    EXPECT_EQ(fm.Prints[0].first, TViewerPrintMode::RecordList);

    TFakeViewer& pm = Host.Add(TViewerKind::ProtectedMemory, P("s/A/PMData/"), "A");
    Opening.Print();
    EXPECT_EQ(Host.Calls, QStringList({"Menu FM", "Menu PM"}));
    Storage.SetStoredValue("LastPDFFolder", P("pdf"));
    Opening.PrintFromActiveViewer(TViewerPrintMode::AsSinglePDF); // cancelled
    EXPECT_TRUE(pm.Prints.empty());
    EXPECT_EQ(LastCall().text, P("pdf"));
    EXPECT_EQ(Storage.GetStoredValue("LastPDFFolder").toString(), P("pdf"));
    Answer(P("pdf2"));
    Opening.PrintFromActiveViewer(TViewerPrintMode::AsSeparatedPDFs);
    Opening.PrintFromActiveViewer(TViewerPrintMode::AsSeparatedPrintouts);
    ASSERT_EQ(pm.Prints.size(), 2u);
    EXPECT_EQ(pm.Prints[0], std::make_pair(TViewerPrintMode::AsSeparatedPDFs, P("pdf2")));
    EXPECT_EQ(pm.Prints[1], std::make_pair(TViewerPrintMode::AsSeparatedPrintouts, QString()));
    EXPECT_EQ(Storage.GetStoredValue("LastPDFFolder").toString(), P("pdf2"));
}

// ---------------------------------------------------------------- card and software register files

TEST_F(DataOpeningTest, CardOpeningPassesTheSkipCheckBoxAndShowsTheDocuments)
{
    QByteArray par(52, ' ');
    par.replace(4, 14, "CRD00000000001");
    par.replace(18, 14, "5250001090    ");
    WriteFile(P("card/PAR.TXT"), par);
    QDir().mkpath(P("card/DATA/DOC/0001"));
    QDir().mkpath(P("plain"));

    Opening.OpenProtectedMemoryCard(); // cancelled
    EXPECT_EQ(LastCall().what, "Open");
    EXPECT_TRUE(LastCall().open.FolderOnly);
    EXPECT_EQ(LastCall().open.CheckBoxLabel, "Pomijaj uszkodzone dane");
    EXPECT_TRUE(Readers->Calls.isEmpty());

    Answer(P("plain"));
    EXPECT_THROW(Opening.OpenProtectedMemoryCard(), ENoProtectedMemoryCard);

    for (bool skip : {true, false}) {
        Answer(P("card"));
        Services.Dialogs->CheckBoxAnswers.push_back(skip);
        Opening.OpenProtectedMemoryCard();
        EXPECT_EQ(Readers->Calls.last(), QString("card %1 CRD00000000001 %2").arg(P("card")).arg(int(skip)));
    }
    EXPECT_EQ(Host.Calls, QStringList({"ShowPM CRD00000000001", "Enable", "ShowPM CRD00000000001", "Enable"}));
    EXPECT_EQ(Storage.GetStoredValue("LastStorageFolder").toString(), QString());

    Readers->Count = 0;
    Host.Calls.clear();
    Answer(P("card"));
    Opening.OpenProtectedMemoryCard();
    EXPECT_TRUE(Host.Calls.isEmpty());
    EXPECT_EQ(Services.Dialogs->Texts("Warning"),
              QStringList{"Urządzenie nie znalazło dokumentów spełniających kryteria wyszukiwania."});

    // What the read skipped as damaged is told once it is over, after the
    // viewer opened or the warning that nothing was found.
    for (const int64_t count : {3, 0}) {
        SCOPED_TRACE(count);
        Readers->Count = count;
        Readers->Skipped = "skipped in 2.TXT";
        Services.Dialogs->Calls.clear();
        Host.Calls.clear();
        Answer(P("card"));
        Opening.OpenProtectedMemoryCard();
        EXPECT_EQ(Host.Calls, count ? QStringList({"ShowPM CRD00000000001", "Enable"}) : QStringList());
        const QStringList expected = count ? QStringList{"skipped in 2.TXT"}
                                           : QStringList{"Urządzenie nie znalazło dokumentów spełniających kryteria "
                                                         "wyszukiwania.",
                                                         "skipped in 2.TXT"};
        EXPECT_EQ(Services.Dialogs->Texts("Warning"), expected);
    }
}

TEST_F(DataOpeningTest, SoftwareRegisterFileOpening)
{
    Storage.SetStoredValue("VirtualECRDataLastFolder", P("last"));
    Storage.SetStoredValue("VirtualECRDataLastFileTypeIndex", 2);
    Opening.OpenVirtualECRData(); // cancelled
    const TOpenDialogOptions& asked = LastCall().open;
    EXPECT_EQ(asked.Title, "Otwieranie pliku z danymi kasy wirtualnej");
    EXPECT_EQ(asked.Filters, QStringList({"Kopia danych (*.SDF)", "Zrzut danych (*.SDFDump)"}));
    EXPECT_EQ(asked.DefaultSuffix, "SDF");
    EXPECT_EQ(asked.Folder, P("last"));
    EXPECT_EQ(asked.FilterIndex, 2);
    EXPECT_EQ(asked.CheckBoxLabel, "Ignoruj błąd sumy kontrolnej");
    EXPECT_FALSE(asked.FolderOnly);

    // Checked: the reader goes on past a checksum error.
    Answer(P("files/x.SDF"));
    Services.Dialogs->CheckBoxAnswers.push_back(true);
    Services.Dialogs->FilterAnswers.push_back(1);
    Opening.OpenVirtualECRData();
    EXPECT_EQ(Readers->Calls.last(), "file " + P("files/x.SDF") + " 0");
    EXPECT_EQ(Storage.GetStoredValue("VirtualECRDataLastFolder").toString(), P("files"));
    EXPECT_EQ(Storage.GetStoredValue("VirtualECRDataLastFileTypeIndex").toInt(), 1);
    EXPECT_EQ(Host.Calls, QStringList({"ShowPM VECR0001", "Enable"}));

    Answer(P("files/y.SDFDump"));
    Opening.OpenVirtualECRData();
    EXPECT_EQ(Readers->Calls.last(), "file " + P("files/y.SDFDump") + " 1");

    // The routine of the command line, and a file without documents.
    Readers->Count = 0;
    Host.Calls.clear();
    Opening.OpenVirtualECRDataFile(P("files/z.SDF"), true);
    EXPECT_TRUE(Host.Calls.isEmpty());
    EXPECT_EQ(Services.Dialogs->Texts("Warning").size(), 1);

    // The device link's reader: a missing file is its error.
    SetStoredDataReaders(nullptr);
    EXPECT_THROW(Opening.OpenVirtualECRDataFile(P("files/missing.SDF"), true), Exception);
    EXPECT_TRUE(Host.Calls.isEmpty());
}

// A card's "PAR.TXT" and a software cash register file that are no regular
// file (a pipe, a device, a folder, a link to one) are refused naming the file
// and the reason, by the program's own readers; nothing is read or stored.
TEST_F(DataOpeningTest, ACardParametersFileOrARegisterFileThatIsNoRegularFileIsNamed)
{
    QDir().mkpath(P("others"));
    const TNonRegularFiles others(P("others"));
    const QString isFolder = QStringLiteral("to folder, a nie plik");
    const QString notRegular = QStringLiteral("to nie jest zwykły plik, lecz urządzenie, potok lub gniazdo");
    SetStoredDataReaders(nullptr);
    for (const TNonRegularFile& o : others.All()) {
        SCOPED_TRACE(o.Kind);
        const QString reason = o.Folder ? isFolder : notRegular;
        QDir(P("card")).removeRecursively();
        QDir().mkpath(P("card/DATA/DOC/0001"));
        const QString par = P("card/PAR.TXT");
        ASSERT_TRUE(QFile::link(o.Name, par));
        Answer(P("card"));
        try {
            Opening.OpenProtectedMemoryCard();
            ADD_FAILURE() << "card read";
        } catch (const Exception& e) {
            EXPECT_EQ(QString(e.ClassName()) + ": " + e.Message(),
                      "ECardFileOpenError: Nie można odczytać pliku " + par + ": " + reason);
        }

        const QString sdf = P("files/x.SDF");
        QDir().mkpath(P("files"));
        QFile::remove(sdf);
        ASSERT_TRUE(QFile::link(o.Name, sdf));
        try {
            Opening.OpenVirtualECRDataFile(sdf, true);
            ADD_FAILURE() << "file read";
        } catch (const Exception& e) {
            EXPECT_EQ(QString(e.ClassName()) + ": " + e.Message(),
                      "EPMFileError: Nie można otworzyć pliku " + sdf + ".\r\n" + reason);
        }
        EXPECT_TRUE(Host.Calls.isEmpty());
        EXPECT_FALSE(QFileInfo::exists(P("storage")) && !TempFolder::Tree(P("storage")).filter("PMData").isEmpty());
    }
    // A folder in the place of "PAR.TXT".
    QFile::remove(P("card/PAR.TXT"));
    QDir().mkpath(P("card/Par.txt"));
    Answer(P("card"));
    try {
        Opening.OpenProtectedMemoryCard();
        ADD_FAILURE() << "card read";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Nie można odczytać pliku " + P("card/Par.txt") + ": " + isFolder);
    }
}

// ---------------------------------------------------------------- chip dumps

// Makes a sparse dump file of the size: zeros but for the directory, whose
// entries are free but the first, a record that ends the walk at once (all
// stored inverted), and random blocks inside and at the end of the image
// part, at the start and at the end of the lock map. Prints the SHA-256 of the inverted first `imageLength` image
// bytes and of the first `lockLength` lock-map bytes.
const char* const DumpScript = R"(
import sys, hashlib, random, struct
path, size, image_len, lock_len = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
lock = size // 32
image = size - lock
rnd = random.Random(size)
with open(path, 'wb') as f:
    f.truncate(size)
    # Free directory entries (status 0 once inverted) but the first.
    f.seek(256); f.write(b'\xff' * min(12 * 2860145, image - 256 - 4096))
    entry = bytes([0xFF, 0xFF, 0xFF, 0xFF]) + struct.pack('<I', 256 + 12) + bytes(4)
    f.seek(256); f.write(bytes(~b & 0xFF for b in entry))
    for pos in (1 << 20, image - 4096, image, size - 4096):
        f.seek(pos); f.write(bytes(rnd.randrange(256) for _ in range(4096)))
# Read back a megabyte at a time: the whole file is never held.
def digest(start, length, table=None):
    h = hashlib.sha256()
    with open(path, 'rb') as f:
        f.seek(start)
        while length > 0:
            block = f.read(min(length, 1 << 20))
            if not block:
                break
            h.update(block.translate(table) if table else block)
            length -= len(block)
    return h.hexdigest()
print(digest(0, image_len, bytes(~b & 0xFF for b in range(256))))
print(digest(image, lock_len))
)";

QString Sha256(const uint8_t* data, int64_t length)
{
    return QCryptographicHash::hash(QByteArrayView(reinterpret_cast<const char*>(data), length),
                                    QCryptographicHash::Sha256)
        .toHex();
}

TEST_F(DataOpeningTest, DumpTableOnSparseFiles)
{
    struct TCommandCase {
        TDumpCommand command;
        TFiscalMemoryType type;
        TTypUrzadzenia device;
        int chars;
    };
    const TCommandCase printer128{TDumpCommand::ECR64, TFiscalMemoryType::FiscalMemoryFP128,
                                  TTypUrzadzenia::TypDrukarka, 82};
    struct {
        int64_t size;
        std::vector<TCommandCase> commands;
    } cases[] = {
        {134217728, {printer128}},
        {130023424, {{TDumpCommand::FP64, TFiscalMemoryType::FiscalMemoryFP128, TTypUrzadzenia::TypDrukarka, 82}}},
        {67108864,
         {{TDumpCommand::FP128, TFiscalMemoryType::FiscalMemoryECR64, TTypUrzadzenia::TypKasaSprzetowa, 54},
          {TDumpCommand::FP64, TFiscalMemoryType::FiscalMemoryFP64, TTypUrzadzenia::TypDrukarka, 54}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        const int64_t lock = c.size / 32;
        const int64_t image = c.size - lock;
        const int64_t imageLength = std::min(image, TFiscalMemory::ImageSize);
        const int64_t lockLength = std::min(lock, TFiscalMemory::LockSize);
        const QString file = P("dump.bin");
        const QStringList digests =
            TestPython::Run(DumpScript, {file, QString::number(c.size), QString::number(imageLength),
                                         QString::number(lockLength)})
                .split('\n', Qt::SkipEmptyParts);
        ASSERT_EQ(digests.size(), 2);

        // Only the inverted image part goes into the image, only the lock map
        // into the lock map.
        {
            TFiscalMemory chip(c.commands.front().type);
            LoadFiscalMemoryDumpFile(file, chip);
            EXPECT_EQ(Sha256(chip.Data(), imageLength), digests[0]);
            EXPECT_EQ(Sha256(chip.LockMap(), lockLength), digests[1]);
            if (image < TFiscalMemory::ImageSize) {
                // Compared a megabyte at a time (a byte-wise loop over tens of
                // megabytes is slow in a debug build).
                static const QByteArray zeros(1 << 20, '\0');
                bool allZero = true;
                for (int64_t at = image; at < TFiscalMemory::ImageSize && allZero; at += zeros.size())
                    allZero = std::memcmp(chip.Data() + at, zeros.constData(),
                                          size_t(std::min<int64_t>(zeros.size(), TFiscalMemory::ImageSize - at))) == 0;
                EXPECT_TRUE(allZero);
            }
        }

        for (const TCommandCase& k : c.commands) {
            SCOPED_TRACE(int(k.command));
            Host.Calls.clear();
            Answer(file);
            Opening.OpenFiscalMemoryBinaryFile(k.command);
            ASSERT_EQ(Host.Calls, QStringList({"ShowFM BIN0000000000", "Enable"}));
            EXPECT_EQ(Host.Shown.TypUrzadzenia(), k.device);
            EXPECT_EQ(Host.Shown.IloscZnakowWLiniiMax(), k.chars);
            EXPECT_EQ(Host.Shown.RodzajProtokolu(), TRodzajProtokolu::ProtokolVLT);
            // The device information is stored in the device folder.
            TDeviceInfo saved;
            saved.LoadFrom(P("storage/BIN0000000000"));
            EXPECT_EQ(saved.TypUrzadzenia(), k.device);
            EXPECT_EQ(saved.IloscZnakowWLiniiMax(), k.chars);
            EXPECT_TRUE(QFileInfo(P("storage/BIN0000000000/FMData/Certificates/OtherCertificates")).isDir());
            EXPECT_EQ(LastCall().open.Title, QString());
            EXPECT_TRUE(LastCall().open.Filters.isEmpty());
        }
    }
}

TEST_F(DataOpeningTest, ChecksOfTheDialogs)
{
    TOpenDialogOptions o;
    EXPECT_EQ(ReadDialogCheckBoxes(o), 0);
    o.Checked = true; // no box: nothing to read
    EXPECT_EQ(ReadDialogCheckBoxes(o), 0);
    AddIgnoreChecksumCheckBox(o);
    EXPECT_EQ(ReadDialogCheckBoxes(o), 1);
    AddSkipCorruptedCheckBox(o);
    EXPECT_EQ(o.CheckBoxLabel, "Pomijaj uszkodzone dane");
}

} // namespace
