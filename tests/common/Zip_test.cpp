/*
 * Tests of the archive functions ZipFolder, AddFileToZip and UnzipFile, driven through real files
 * in a temporary folder. Archives they write are checked by outside tools (the unzip command and
 * Python's zipfile), and hostile or damaged archives are built by small Python scripts that write
 * entries or patch header bytes. Each unzip test puts a "keep.txt" in the target first and
 * compares the target's tree afterwards, so a refused or cancelled unzip is shown to leave the
 * target as it was. Progress texts, dialogs and cancel requests go through the recording services
 * of the fixture, and each test ends with no progress form left open.
 */
#include "common/Common.h"
#include "common/Zip.h"
#include "support/Python.h"
#include "support/RecordingServices.h"
#include "support/TempFolderTest.h"
#include "support/Unprivileged.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace {

using TempFolder::ReadFile;
using TempFolder::Tree;
using TempFolder::WriteFile;

// Runs python3 with a script; sys.argv[1:] are the arguments. Its wait is
// only a guard against a hang: a busy machine may take long to start it.
QString Python(const QString& script, const QStringList& args)
{
    return TestPython::Run(script, args);
}

// An archive with hostile entries, made by Python's zipfile.
const char* const HostileScript = R"(
import sys, zipfile
for kind in sys.argv[2:]:
  with zipfile.ZipFile(sys.argv[1] + '/' + kind.replace('/', '_') + '.zip', 'w', zipfile.ZIP_DEFLATED) as z:
      z.writestr('good.txt', 'fine')
      if kind == 'dotdot':
          z.writestr(zipfile.ZipInfo('../evil.txt'), 'x')
      elif kind == 'dotdot-inner':
          z.writestr(zipfile.ZipInfo('a/../../evil.txt'), 'x')
      elif kind == 'backslash':
          z.writestr(zipfile.ZipInfo('..\\evil.txt'), 'x')
      elif kind == 'absolute':
          z.writestr(zipfile.ZipInfo('/tmp/evil.txt'), 'x')
      elif kind == 'drive':
          z.writestr(zipfile.ZipInfo('C:/evil.txt'), 'x')
      elif kind == 'symlink':
          i = zipfile.ZipInfo('link')
          i.create_system = 3
          i.external_attr = (0o120777 << 16)
          z.writestr(i, '/etc')
      elif kind == 'fifo':
          i = zipfile.ZipInfo('pipe')
          i.create_system = 3
          i.external_attr = (0o010644 << 16)
          z.writestr(i, '')
      elif kind == 'control':
          z.writestr(zipfile.ZipInfo('bad\x01name'), 'x')
      elif kind == 'bomb':
          z.writestr('big.bin', b'\0' * (3 << 19))
      elif kind.startswith('working:'):
          z.writestr('Device.Info', '[DeviceInfo]')
          z.writestr(kind[len('working:'):], 'x')
)";

// One entry of 2 MiB whose headers claim 100 bytes.
const char* const LyingSizeScript = R"(
import sys, zipfile, struct
path = sys.argv[1]
with zipfile.ZipFile(path, 'w', zipfile.ZIP_DEFLATED) as z:
    z.writestr('big.bin', b'\0' * (2 << 20))
data = bytearray(open(path, 'rb').read())
data[22:26] = struct.pack('<I', 100)
cd = data.rfind(b'PK\x01\x02')
data[cd + 24:cd + 28] = struct.pack('<I', 100)
open(path, 'wb').write(bytes(data))
)";

// One entry "e.txt" per archive, stored or deflated, whose headers (local and
// central) declare another uncompressed size than its content has:
// argv[2:] are "name:method:declared" triples.
const char* const DeclaredSizeScript = R"(
import sys, zipfile, struct
content = b'0123456789abcdef' * 64
for triple in sys.argv[2:]:
    name, method, declared = triple.split(':')
    path = sys.argv[1] + '/' + name + '.zip'
    with zipfile.ZipFile(path, 'w', zipfile.ZIP_STORED if method == 'stored' else zipfile.ZIP_DEFLATED) as z:
        z.writestr('e.txt', content)
    data = bytearray(open(path, 'rb').read())
    size = len(content) + int(declared)
    data[22:26] = struct.pack('<I', size)
    cd = data.rfind(b'PK\x01\x02')
    data[cd + 24:cd + 28] = struct.pack('<I', size)
    open(path, 'wb').write(bytes(data))
)";

// The fixture adds nothing of its own; the tests rely on what TTempFolderTest gives (P, Tmp,
// Services).
class ZipTest : public TTempFolderTest {};

// Compression type 8 in the listing is deflate in the ZIP format, so every entry, including the
// small and the hidden one, must be deflated, and names must be relative to the folder with no
// leading folder name.
TEST_F(ZipTest, ZippedFolderPassesUnzipAndHoldsExactlyRelativeNamesDeflated)
{
    WriteFile(P("src/a.txt"), QByteArray(5000, 'a'));
    WriteFile(P("src/sub/b.txt"), "bbb");
    WriteFile(P("src/sub/deeper/ż ółw.bin"), QByteArray("\x00\x01\x02", 3));
    WriteFile(P("src/.hidden"), "h");
    // The trailing "/" of the source folder is passed on purpose: the progress text below must
    // still show the folder without it.
    ZipFolder(P("src/"), P("out.zip"));

    QProcess unzip;
    unzip.start("unzip", {"-t", P("out.zip")});
    // Eight minutes is only a hang guard, not an expected duration.
    ASSERT_TRUE(unzip.waitForFinished(8 * 60 * 1000)) << "unzip did not finish"; // a hang guard
    EXPECT_EQ(unzip.exitCode(), 0) << unzip.readAll().toStdString();

    const QString listing = Python(R"(
import sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as z:
    for i in sorted(z.infolist(), key=lambda i: i.filename):
        print(i.filename, i.compress_type)
)", {P("out.zip")});
    // Sorting by name in the script makes the listing independent of the order ZipFolder wrote the
    // entries in.
    EXPECT_EQ(listing, QStringLiteral(".hidden 8\na.txt 8\nsub/b.txt 8\nsub/deeper/ż ółw.bin 8\n"));

    // The progress window showed the folder without its final "/" and was hidden.
    EXPECT_EQ(Services.Progress->MainTexts.first(), "Pakowanie folderu " + P("src"));
    EXPECT_EQ(Services.Progress->ImageIndex, 2);
    EXPECT_TRUE(Services.Progress->Destroyed);
    EXPECT_EQ(ProgressInfoForm(), nullptr);

    // And back: unzipping gives the same files.
    UnzipFile(P("out.zip"), P("back"));
    // Tree compares relative names, so the round trip must recreate the nested folders and the
    // non-ASCII name exactly, with binary content intact.
    EXPECT_EQ(Tree(P("back")), Tree(P("src")));
    EXPECT_EQ(ReadFile(P("back/sub/deeper/ż ółw.bin")), QByteArray("\x00\x01\x02", 3));
    EXPECT_EQ(ReadFile(P("back/a.txt")), QByteArray(5000, 'a'));
}

TEST_F(ZipTest, EmptyFolderGivesAnEmptyArchiveAndZipInsideFolderIsNotPackedIntoItself)
{
    QDir().mkpath(P("empty"));
    // A folder with no files must still give a valid archive, one that zipfile opens and finds
    // with zero names.
    ZipFolder(P("empty"), P("empty.zip"));
    EXPECT_EQ(Python("import sys, zipfile\nprint(len(zipfile.ZipFile(sys.argv[1]).namelist()))", {P("empty.zip")}),
              "0\n");

    WriteFile(P("self/x.txt"), "x");
    WriteFile(P("self/self.zip"), "old archive");
    // The destination lies inside the zipped folder and already exists; the result must hold only
    // x.txt, neither the old file nor the archive being written.
    ZipFolder(P("self"), P("self/self.zip"));
    EXPECT_EQ(Python("import sys, zipfile\nprint(zipfile.ZipFile(sys.argv[1]).namelist())", {P("self/self.zip")}),
              "['x.txt']\n");
}

// What an interrupted run left in a folder is no part of its data: an archive
// of the folder never carries it (its receiver would refuse it).
TEST_F(ZipTest, ZippedFolderLeavesTheProgramsWorkingNamesOut)
{
    WriteFile(P("dev/Device.Info"), "[DeviceInfo]");
    WriteFile(P("dev/PMData/PM.IDX"), "index");
    WriteFile(P("dev/PMData/.hidden"), "the user's");
    WriteFile(P("dev/PMData/.Device.Info.pending"), "[DeviceInfo]");
    WriteFile(P("dev/PMData/.placed-AbC123"), "");
    WriteFile(P("dev/.PMData.reading-x1Y2z3/PM.IDX"), "a copy");
    WriteFile(P("dev/.PMData.aside-x1Y2z3/PM.IDX"), "earlier");
    WriteFile(P("dev/.Device.Info.saving-Q1w2E3"), "half");
    ZipFolder(P("dev"), P("dev.zip"));
    // Only Device.Info and the PMData files that are not working names remain; ".hidden" in PMData
    // is the user's and is kept, unlike the dot-names that follow the program's working patterns.
    EXPECT_EQ(Python("import sys, zipfile\nprint(sorted(zipfile.ZipFile(sys.argv[1]).namelist()))", {P("dev.zip")}),
              "['Device.Info', 'PMData/.hidden', 'PMData/PM.IDX']\n");
    UnzipFile(P("dev.zip"), P("back"));
    // The round trip through UnzipFile gives the same three files, so nothing filtered out
    // reappears.
    EXPECT_EQ(Tree(P("back")), QStringList({"Device.Info", "PMData/", "PMData/.hidden", "PMData/PM.IDX"}));
}

TEST_F(ZipTest, AddFileToZipReplacesArchiveWithTheOneFileUnderItsName)
{
    WriteFile(P("logs/Quorvel 2024-03-14 09·05·07,123.log"), "line\r\n");
    WriteFile(P("logs/x.zip"), "something that is not a zip");
    // The destination exists and is not a zip; it is replaced, not appended to, and the entry
    // takes the file's bare name with its spaces and punctuation unchanged.
    AddFileToZip(P("logs/Quorvel 2024-03-14 09·05·07,123.log"), P("logs/x.zip"));
    EXPECT_EQ(Python("import sys, zipfile\nz=zipfile.ZipFile(sys.argv[1])\nprint(z.namelist(), z.read(z.namelist()[0]))",
                     {P("logs/x.zip")}),
              "['Quorvel 2024-03-14 09·05·07,123.log'] b'line\\r\\n'\n");
}

TEST_F(ZipTest, UnzipReplacesSameNamesKeepsOtherFilesAndCountsEntriesOnTheBar)
{
    WriteFile(P("src/a.txt"), "new a");
    WriteFile(P("src/d/b.txt"), "new b");
    ZipFolder(P("src"), P("in.zip"));
    WriteFile(P("target/a.txt"), "old a");
    WriteFile(P("target/keep.txt"), "keep");
    WriteFile(P("target/d/keep2.txt"), "keep2");

    *Services.Progress = {};
    // The progress recording was cleared above so the first main text checked is the unzip's, not
    // the zip's.
    UnzipFile(P("in.zip"), P("target"));
    EXPECT_EQ(ReadFile(P("target/a.txt")), "new a");
    EXPECT_EQ(ReadFile(P("target/d/b.txt")), "new b");
    EXPECT_EQ(ReadFile(P("target/keep.txt")), "keep");
    EXPECT_EQ(ReadFile(P("target/d/keep2.txt")), "keep2");
    // Files the archive does not name ("keep.txt", "d/keep2.txt") stay, while same-named ones are
    // overwritten.
    EXPECT_EQ(Tree(P("target")), QStringList({"a.txt", "d/", "d/b.txt", "d/keep2.txt", "keep.txt"}));
    EXPECT_EQ(Services.Progress->MainTexts.first(), "Rozpakowywanie pliku " + P("in.zip"));
    EXPECT_EQ(Services.Progress->BarWidth, 529); // two entries of two: full bar
}

// One hostile archive: kind selects which extra entry HostileScript writes beside "good.txt";
// messagePart is a fragment the refusal message must contain.
struct THostileCase {
    const char* kind;
    const char* messagePart;
};

TEST_F(ZipTest, HostileArchivesAreRefusedBeforeAnythingIsWritten)
{
    const THostileCase cases[] = {
        {"dotdot", "niedozwoloną nazwę pliku \"../evil.txt\""},
        {"dotdot-inner", "niedozwoloną nazwę pliku"},
        {"backslash", "niedozwoloną nazwę pliku"},
        {"absolute", "niedozwoloną nazwę pliku \"/tmp/evil.txt\""},
        {"drive", "niedozwoloną nazwę pliku"},
        {"symlink", "dowiązanie lub plik specjalny \"link\""},
        {"fifo", "dowiązanie lub plik specjalny \"pipe\""},
        {"control", "niedozwoloną nazwę pliku"},
        {"bomb", "przekracza dopuszczalny rozmiar 1048576 bajtów"},
        // The program's working names, in any letter case and at any depth.
        {"working:PMData/.Device.Info.pending", "niedozwoloną nazwę pliku \"PMData/.Device.Info.pending\""},
        {"working:FMData/.device.INFO.pending", "niedozwoloną nazwę pliku \"FMData/.device.INFO.pending\""},
        {"working:.PMData.aside-Ab12Cd/PM.IDX", "niedozwoloną nazwę pliku \".PMData.aside-Ab12Cd/PM.IDX\""},
        {"working:.PMDATA.ASIDE-AB12CD/PM.IDX", "niedozwoloną nazwę pliku"},
        {"working:.FMData.reading-x1Y2z3/FM.BIN", "niedozwoloną nazwę pliku"},
        {"working:PMData/.placed-QwErTy", "niedozwoloną nazwę pliku"},
        {"working:PMData/Certificates/.1.crt.saving-Q1w2E3", "niedozwoloną nazwę pliku"},
        {"working:.unzip-old-AbCdEf/x", "niedozwoloną nazwę pliku"},
        {"working:.received-AbCdEf/Device.Info", "niedozwoloną nazwę pliku"},
    };
    // All kinds are passed to one Python run, which writes each archive into the temporary folder
    // as the kind with "/" replaced by "_" plus ".zip".
    QStringList kinds;
    for (const THostileCase& c : cases)
        kinds << c.kind;
    Python(HostileScript, QStringList{Tmp.path()} + kinds);
    for (const THostileCase& c : cases) {
        SCOPED_TRACE(c.kind);
        // The same "/" to "_" replacement as in the script gives the archive's file name.
        const QString zip = P(QString("%1.zip").arg(QString(c.kind).replace('/', '_')));
        // One folder per case, whatever its archive holds.
        const QString folder = QString::number(&c - cases);
        // The target is nested one level down, so an entry such as "../evil.txt" would land in
        // "t-N" itself and show up in the tree check of the parent.
        const QString target = P(QString("t-%1/inner").arg(folder));
        WriteFile(target + "/keep.txt", "keep");
        try {
            // The 1 << 20 bound is 1048576 bytes; the "bomb" entry of 3 << 19 = 1572864 zero bytes
            // exceeds it.
            UnzipFile(zip, target, 1 << 20);
            ADD_FAILURE() << "not refused";
        } catch (const EZipError& e) {
            EXPECT_TRUE(e.Message().contains(QString::fromUtf8(c.messagePart))) << e.Message().toStdString();
        }
        // The parent must hold only the untouched target: the refusal comes before any entry is
        // written, including "good.txt".
        EXPECT_EQ(Tree(P(QString("t-%1").arg(folder))), QStringList({"inner/", "inner/keep.txt"}));
        EXPECT_EQ(ProgressInfoForm(), nullptr);
    }
    // An absolute or escaping name must not have reached the temporary folder's root either.
    EXPECT_FALSE(QFile::exists(P("evil.txt")));
}

TEST_F(ZipTest, EntryUnpackingToMoreThanItsHeadersClaimIsRefused)
{
    // The script writes 2 MiB of zeros and then overwrites the uncompressed size, at offset 22 of
    // the local header and 24 of the last central directory record, with 100, which lies below the
    // 1 MiB bound passed to the unzip.
    Python(LyingSizeScript, {P("lie.zip")});
    WriteFile(P("t/keep.txt"), "keep");
    EXPECT_THROW(UnzipFile(P("lie.zip"), P("t"), 1 << 20), EZipError);
    // The check of real against claimed size must stop the unzip before anything reaches the
    // target.
    EXPECT_EQ(Tree(P("t")), QStringList({"keep.txt"}));
}

TEST_F(ZipTest, DamagedOrMissingArchivesGiveClearErrors)
{
    WriteFile(P("src/a.txt"), QByteArray(20000, 'q'));
    WriteFile(P("src/b.txt"), "b");
    ZipFolder(P("src"), P("good.zip"));
    const QByteArray good = ReadFile(P("good.zip"));
    // Cutting the archive in half removes its central directory, so it cannot even be opened; only
    // the message prefix is checked for this case.
    WriteFile(P("truncated.zip"), good.left(good.size() / 2));
    WriteFile(P("garbage.zip"), "this is not an archive at all");

    struct TCase {
        QString file;
        QString message;
    } cases[] = {
        {P("truncated.zip"), "Nie można otworzyć archiwum " + P("truncated.zip") + ": "},
        {P("garbage.zip"), "Nie można otworzyć archiwum " + P("garbage.zip") + ": plik nie jest archiwum zip"},
        {P("missing.zip"), "Nie można otworzyć archiwum " + P("missing.zip") + ": plik nie istnieje"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        try {
            UnzipFile(c.file, P("t"));
            ADD_FAILURE() << "not refused";
        } catch (const EZipError& e) {
            EXPECT_TRUE(e.Message().startsWith(c.message)) << e.Message().toStdString();
        }
    }
    // The failed opens must leave "t" absent or empty.
    EXPECT_FALSE(QFileInfo::exists(P("t")) && !Tree(P("t")).isEmpty());
}

TEST_F(ZipTest, LinksAndKindChangesInTheTargetAreNeverWrittenThrough)
{
    WriteFile(P("src/link/x.txt"), "x");
    WriteFile(P("src/file/y.txt"), "y");
    ZipFolder(P("src"), P("in.zip"));

    // "link" of the target points outside it.
    QDir().mkpath(P("outside"));
    QDir().mkpath(P("t1"));
    // "t1/link" is a symbolic link to a folder outside the target, where the archive has a real
    // folder "link".
    ASSERT_TRUE(QFile::link(P("outside"), P("t1/link")));
    EXPECT_THROW(UnzipFile(P("in.zip"), P("t1")), EZipError);
    // Nothing may be written through the link, so the outside folder stays empty.
    EXPECT_TRUE(Tree(P("outside")).isEmpty());

    // "file" is a file in the target where the archive has a folder.
    WriteFile(P("t2/file"), "precious");
    // The archive has a folder "file" where the target holds a file; the unzip is refused instead
    // of replacing the file.
    EXPECT_THROW(UnzipFile(P("in.zip"), P("t2")), EZipError);
    EXPECT_EQ(ReadFile(P("t2/file")), "precious");
    EXPECT_EQ(Tree(P("t2")), QStringList({"file"}));
}

TEST_F(ZipTest, ConfirmedCancelStopsZippingAndKeepsTheEarlierArchive)
{
    for (int i = 0; i < 50; ++i)
        WriteFile(P(QString("src/f%1.bin").arg(i)), QByteArray(20000, char('a' + i % 26)));
    WriteFile(P("out.zip"), "earlier archive");
    // The recording progress reports a cancel only on its third check, and the confirmation dialog
    // answers yes, so the zip stops part way through its fifty files.
    Services.Progress->CancelRequests = {false, false, true};
    Services.Dialogs->ConfirmAnswers = {true};
    EXPECT_THROW(ZipFolder(P("src"), P("out.zip")), EOperationCancelledByUser);
    EXPECT_EQ(ReadFile(P("out.zip")), "earlier archive");
    EXPECT_EQ(Services.Dialogs->Texts("Confirm"), QStringList({"Czy rzeczywiście przerwać realizowaną operację?"}));
    EXPECT_EQ(ProgressInfoForm(), nullptr);
    // Only one name containing "out.zip" remains, so no temporary archive was left beside it.
    EXPECT_EQ(Tree(P(".")).filter("out.zip").size(), 1); // no temporary files left
}

TEST_F(ZipTest, ConfirmedCancelStopsUnzippingWithTheTargetUnchanged)
{
    for (int i = 0; i < 10; ++i)
        WriteFile(P(QString("src/f%1.txt").arg(i)), "data");
    ZipFolder(P("src"), P("in.zip"));
    WriteFile(P("t/keep.txt"), "keep");
    *Services.Progress = {};
    // Here the cancel comes on the fourth check; with ten entries that is after unpacking has
    // begun, yet the target must still hold only "keep.txt".
    Services.Progress->CancelRequests = {false, false, false, true};
    Services.Dialogs->ConfirmAnswers = {true};
    EXPECT_THROW(UnzipFile(P("in.zip"), P("t")), EOperationCancelledByUser);
    EXPECT_EQ(Tree(P("t")), QStringList({"keep.txt"}));
}

} // namespace

namespace {

// The content is 16 * 64 = 1024 bytes; the declared size is 1024 plus the offset, e.g. -24 gives
// 1000 for a stored entry, and 0xFFFFFFFF - 1024 makes the declared size exactly 0xFFFFFFFF.
TEST_F(ZipTest, EntryWhoseContentDiffersFromItsDeclaredSizeIsADamagedArchive)
{
    // Declared sizes off by the given number of bytes either way: the message
    // names a damaged archive (not a size bound), nothing is written.
    const struct {
        const char* name;
        const char* method;
        qint64 declaredMinusContent;
    } cases[] = {
        {"deflated-declares-more", "deflated", 100},
        {"deflated-declares-one-more", "deflated", 1},
        {"deflated-declares-less", "deflated", -100},
        {"deflated-declares-one-less", "deflated", -1},
        {"stored-declares-less", "stored", -24},
        // 0xFFFFFFFF (the mark of a size kept elsewhere) without that size.
        {"deflated-declares-ffffffff", "deflated", 0xFFFFFFFFLL - 1024},
        {"stored-declares-ffffffff", "stored", 0xFFFFFFFFLL - 1024},
    };
    QStringList specs;
    for (const auto& c : cases)
        specs << QString("%1:%2:%3").arg(c.name, c.method).arg(c.declaredMinusContent);
    Python(DeclaredSizeScript, QStringList{Tmp.path()} + specs);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString zip = P(QString("%1.zip").arg(c.name));
        const QString target = P(QString("t-%1").arg(c.name));
        WriteFile(target + "/keep.txt", "keep");
        try {
            UnzipFile(zip, target, 1 << 20);
            ADD_FAILURE() << "not refused";
        } catch (const EZipError& e) {
            // A size the library cannot follow stops it at the opening.
            if (c.declaredMinusContent > 0xFFFF)
                EXPECT_EQ(e.Message(), "Nie można otworzyć archiwum " + zip + ": archiwum jest uszkodzone");
            else
                EXPECT_EQ(e.Message(), "Błąd odczytu pliku \"e.txt\" z archiwum " + zip + ": archiwum jest uszkodzone");
        }
        // In every case the target keeps only its "keep.txt".
        EXPECT_EQ(Tree(target), QStringList({"keep.txt"}));
    }
}

TEST_F(ZipTest, FailedMoveIntoPlaceLeavesTheTargetExactlyAsItWas)
{
    // The archive holds a.txt, new.txt, sub/n/x.txt and z.txt ("z" sorts last);
    // the target has older files and one folder the user may not change. The
    // move into that folder fails after earlier files were moved: everything
    // goes back.
    const struct {
        const char* name;
        const char* lockedFolder; // in the target, made read-only
        const char* entry;        // the archive's entry that must go into it
    } cases[] = {
        {"replace-in-locked", "ro", "ro/b.txt"},   // an older file there: cannot be moved away
        {"new-in-locked", "ro", "ro/c.txt"},       // no older file: cannot be created
        {"folder-in-locked", "ro", "ro/new/d.txt"}, // a new folder inside: cannot be made
    };
    // Permission bits bind only a process without rights that bypass them; RightsHold stops the
    // test where the read-only folder would not block anything.
    TUnprivilegedScope user(Tmp.path());
    ASSERT_TRUE(TUnprivilegedScope::RightsHold());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString base = P(c.name);
        WriteFile(base + "/src/a.txt", "new a");
        WriteFile(base + "/src/new.txt", "new");
        WriteFile(base + "/src/sub/n/x.txt", "new x");
        WriteFile(base + "/src/" + c.entry, "new entry");
        WriteFile(base + "/src/z.txt", "new z");
        // The archive's entries sort as a.txt, new.txt, ro/..., sub/n/x.txt, z.txt, so a.txt and
        // new.txt are moved in before the move into "ro" fails.
        ZipFolder(base + "/src", base + "/in.zip");

        const QString t = base + "/t";
        WriteFile(t + "/a.txt", "old a");
        WriteFile(t + "/keep.txt", "keep");
        WriteFile(t + "/ro/b.txt", "old b");
        WriteFile(t + "/z.txt", "old z");
        // Owner read and execute without write leaves the folder's entries unchangeable: nothing
        // can be created, renamed or removed in it.
        ASSERT_TRUE(QFile::setPermissions(t + "/" + c.lockedFolder, QFile::ReadOwner | QFile::ExeOwner));
        const QStringList before = Tree(t);
        // The failure is a file move in the target, so a file-operation error is expected rather
        // than an archive error.
        EXPECT_THROW(UnzipFile(base + "/in.zip", t), EFileOperationError);
        // The whole tree, including new.txt, which was moved in earlier, is back as it was before
        // the unzip.
        EXPECT_EQ(Tree(t), before);
        EXPECT_EQ(ReadFile(t + "/a.txt"), "old a");
        EXPECT_EQ(ReadFile(t + "/ro/b.txt"), "old b");
        EXPECT_EQ(ReadFile(t + "/z.txt"), "old z");
        EXPECT_EQ(ReadFile(t + "/keep.txt"), "keep");
        EXPECT_EQ(ProgressInfoForm(), nullptr);
        // Write permission is given back so the temporary folder can be removed after the test.
        QFile::setPermissions(t + "/" + c.lockedFolder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
}

} // namespace
