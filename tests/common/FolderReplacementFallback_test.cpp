// Where the file system refuses to exchange two folders or to rename without
// replacing (EINVAL, ENOSYS, EOPNOTSUPP: exFAT, NTFS, SMB, NFS), a replacement
// puts its folder in place through plain renames: the earlier folder set
// aside, the fresh one into place, the earlier one removed. Any other failure
// of the rename leaves the target as it was. What a kill leaves midway is
// finished or undone by the next replacement beside it: a set-aside folder
// goes back where nothing took its place, and a "Device.Info" that came
// inside a store now in place takes the device folder's.

#include "support/TempFolderTest.h"
#include "common/Exception.h"
#include "common/FolderReplacement.h"
#include "common/Leftovers.h"
#include "common/WorkingFolder.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <cerrno>
#include <sys/stat.h>

using namespace TempFolder;

namespace {

class FolderReplacementFallback : public TTempFolderTest {
protected:
    void TearDown() override { TFolderReplacement::RefuseFlaggedRenamesForTests(0); }
    QString Device() const { return P("storage/DEV1"); }
    QString Store() const { return Device() + "/FMData"; }
    void MakeDevice()
    {
        WriteFile(Device() + "/Device.Info", "[DeviceInfo]\r\nNazwa=earlier\r\n");
        WriteFile(Store() + "/FM.BIN", "earlier records");
        WriteFile(Store() + "/Bin/FM.bin", "earlier chip image");
    }
    // Fills a replacement's folder with the new store.
    static void Fill(const TFolderReplacement& R)
    {
        WriteFile(R.Folder() + "FM.BIN", "new records");
        WriteFile(R.Folder() + "FM.IDX", "new index");
    }
    static mode_t ModeOf(const QString& Path)
    {
        struct stat st {};
        return ::lstat(QFile::encodeName(Path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
    }
};

TEST_F(FolderReplacementFallback, RefusedFlagsFallBackToPlainRenames)
{
    const QStringList newStore{"FM.BIN=" + QString::fromLatin1(QByteArray("new records").toHex()),
                               "FM.IDX=" + QString::fromLatin1(QByteArray("new index").toHex())};
    for (const int refusal : {EINVAL, ENOSYS, EOPNOTSUPP})
        for (const bool earlier : {true, false}) {
            SCOPED_TRACE(std::to_string(refusal) + (earlier ? " over a store" : " a new store"));
            QDir(P("storage")).removeRecursively();
            if (earlier) {
                MakeDevice();
                ASSERT_TRUE(QFile::setPermissions(Store(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                               QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                                                               QFileDevice::ExeGroup));
            } else {
                WriteFile(Device() + "/Device.Info", "[DeviceInfo]\r\n");
            }
            TFolderReplacement::RefuseFlaggedRenamesForTests(refusal);
            TFolderReplacement r(Store(), false);
            Fill(r);
            QStringList whenPublished;
            r.Commit([&] { whenPublished = Snapshot(Store()); });
            EXPECT_EQ(Snapshot(Store()), newStore);
            // The new folder was in place when the commit said so; over a
            // store, with the mark that tells it from any other folder while
            // the earlier one lies set aside. The mark went with the earlier
            // folder.
            if (earlier) {
                ASSERT_FALSE(whenPublished.isEmpty());
                EXPECT_TRUE(
                    QRegularExpression("^\\.placed-[A-Za-z0-9]{6}=$").match(whenPublished.takeFirst()).hasMatch());
            }
            EXPECT_EQ(whenPublished, newStore);
            EXPECT_EQ(ModeOf(Store()), earlier ? 0750u : ModeOf(Device()));
            // Nothing else stays beside it.
            EXPECT_EQ(QDir(Device()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                      QStringList({"Device.Info", "FMData"}));
        }
}

// A failure that is not a refusal of the flags is not passed over.
TEST_F(FolderReplacementFallback, AnyOtherFailureLeavesTheTarget)
{
    MakeDevice();
    const QStringList before = Snapshot(P("storage"));
    TFolderReplacement::RefuseFlaggedRenamesForTests(EACCES);
    try {
        TFolderReplacement r(Store(), false);
        Fill(r);
        r.Commit();
        FAIL() << "committed";
    } catch (const EFolderReplacementError& e) {
        EXPECT_EQ(
            e.Message(),
            QString::fromUtf8("Nie można zastąpić folderu %1 odczytanymi danymi: Permission denied").arg(Store()));
    }
    EXPECT_EQ(Snapshot(P("storage")), before);
}

// What a kill leaves midway through a commit, and what the next replacement
// beside it makes of it. A set-aside store goes only beside the new store that
// carries the commit's mark; beside an empty folder it comes back, beside any
// other folder both stay. A "Device.Info" that came with the store is
// published only when the installed check accepts it (here a stand-in that
// takes the new one and refuses a foreign one; the device's own rule is
// tested with the device information).
TEST_F(FolderReplacementFallback, TheNextRunFinishesOrUndoesAKilledCommit)
{
    const QByteArray newInfo = "[DeviceInfo]\r\nNazwa=new\r\n";
    const QByteArray foreignInfo = "[DeviceInfo]\r\nNazwa=foreign\r\n";
    const TPendingDeviceInfoCheck earlierCheck = SetPendingDeviceInfoCheck(
        [](const QString& File, const QString&) { return ReadFile(File).contains("Nazwa=new"); });
    const struct {
        const char* Name;
        bool FreshLive; // the fresh folder is still locked by a run going on
        bool AsideLeft; // the earlier store lies set aside
        // In the store's place: '-' the earlier store or nothing, 'n' the new
        // store with the commit's mark, 'u' the new store without it, 'e' an
        // empty folder.
        char InPlace;
        const QByteArray* Pending; // the "Device.Info" inside the new store, if any
        const char* Store;
        const char* Info;
        bool AsideKept;
    } cases[] = {
        {"set aside, nothing in its place", false, true, '-', nullptr, "earlier", "earlier", false},
        {"set aside, the new store in place", false, true, 'n', nullptr, "new", "earlier", false},
        {"set aside, the new store in place with its Device.Info", false, true, 'n', &newInfo, "new", "new", false},
        {"the new store in place with its Device.Info", false, false, 'n', &newInfo, "new", "new", false},
        {"set aside by a run going on", true, true, '-', nullptr, "live", "earlier", true},
        {"set aside, an empty folder in its place", false, true, 'e', nullptr, "earlier", "earlier", false},
        {"set aside, an unmarked folder in its place", false, true, 'u', nullptr, "new", "earlier", true},
        {"the new store in place with a foreign Device.Info", false, false, 'n', &foreignInfo, "new", "earlier", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        QDir(P("storage")).removeRecursively();
        MakeDevice();
        const QStringList earlierStore = Snapshot(Store());
        const QByteArray earlierInfo = ReadFile(Device() + "/Device.Info");
        // The fresh folder, as the killed run made it.
        auto fresh = std::make_unique<TWorkingFolder>(Device(), ".FMData.reading-");
        ASSERT_TRUE(fresh->IsValid());
        const QString suffix = fresh->Path().right(6);
        WriteFile(fresh->Path() + "/FM.BIN", "new records");
        if (c.Pending)
            WriteFile(fresh->Path() + "/.Device.Info.pending", *c.Pending);
        const QStringList newStore = Snapshot(fresh->Path());
        if (c.InPlace == 'n')
            WriteFile(fresh->Path() + "/.placed-" + suffix, "");
        const QString aside = Device() + "/.FMData.aside-" + suffix;
        if (c.AsideLeft)
            ASSERT_TRUE(QDir().rename(Store(), aside));
        if (c.InPlace == 'n' || c.InPlace == 'u') {
            if (!c.AsideLeft)
                QDir(Store()).removeRecursively();
            ASSERT_TRUE(QDir().rename(fresh->Path(), Store()));
            fresh->Keep();
        } else if (c.InPlace == 'e') {
            ASSERT_TRUE(QDir().mkdir(Store()));
        }
        if (!c.FreshLive)
            fresh.reset(); // killed: its lock is gone
        const QStringList newStoreInPlace = [&] {
            QStringList s = newStore;
            if (c.Pending == &newInfo)
                s.removeIf([](const QString& e) { return e.startsWith(".Device.Info.pending="); });
            return s;
        }();

        {
            TFolderReplacement next(Store(), false);
            const QString own = next.Folder().chopped(1);
            QStringList entries =
                QDir(Device()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
            entries.removeAll(QFileInfo(own).fileName());
            if (QString(c.Store) == "live") {
                // A commit still going on is left alone.
                EXPECT_FALSE(QFileInfo::exists(Store()));
                EXPECT_EQ(Snapshot(aside), earlierStore);
                EXPECT_EQ(Snapshot(fresh->Path()), newStore);
                continue;
            }
            QStringList expected{"Device.Info", "FMData"};
            if (c.AsideKept)
                expected.prepend(QFileInfo(aside).fileName());
            EXPECT_EQ(entries, expected);
        }
        EXPECT_EQ(Snapshot(Store()), QString(c.Store) == "new" ? newStoreInPlace : earlierStore);
        EXPECT_EQ(ReadFile(Device() + "/Device.Info"), QString(c.Info) == "new" ? newInfo : earlierInfo);
        if (c.AsideKept)
            EXPECT_EQ(Snapshot(aside), earlierStore);
    }
    SetPendingDeviceInfoCheck(earlierCheck);
}

} // namespace
