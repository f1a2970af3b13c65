// Saving a small file whole or not at all, on a real small filesystem that is
// full or fills midway: every route the program saves small files by keeps
// the earlier file byte for byte (mode included), leaves no temporary file,
// and names the system's reason; with room again, the new file is in place
// whole with the earlier file's mode.
#include "common/WholeFileSave.h"

#include "common/Exception.h"
#include "common/FileOps.h"
#include "common/IniFile.h"
#include "common/SettingsStore.h"
#include "common/StoreFile.h"
#include "common/SystemErrorReason.h"
#include "support/SmallFilesystem.h"
#include "support/TempFolderTest.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QPoint>
#include <QRegularExpression>
#include <QSettings>
#include <QSize>
#include <QTemporaryDir>
#include <cerrno>
#include <functional>
#include <memory>
#include <sys/stat.h>

namespace {

using TempFolder::ReadFile;
using TempFolder::Snapshot;
using TempFolder::WriteFile;

// A save of about Size bytes over Target by one route; the failure message
// (empty on success) and, in Expected, what the file holds after a success.
using TSaveRoute = std::function<QString(const QString& Target, qsizetype Size, QByteArray& Expected)>;

QByteArray Pattern(qsizetype Size)
{
    QByteArray b(Size, Qt::Uninitialized);
    for (qsizetype i = 0; i < Size; ++i)
        b[i] = char('A' + (i * 7 + i / 64) % 26);
    return b;
}

TUnitText TestOpenError{"Test", "open %s: %s"};
TUnitText TestCreateError{"Test", "create %s: %s"};
const TStoreFileErrors TestStoreErrors{&TestOpenError, &TestCreateError, [](const QString& m) { throw Exception(m); }};

const struct {
    const char* Name;
    TSaveRoute Save;
} Routes[] = {
    {"SaveWholeFile",
     [](const QString& Target, qsizetype Size, QByteArray& Expected) {
         Expected = Pattern(Size);
         QString reason;
         return SaveWholeFile(Target, Expected, reason) ? QString() : Target + ": " + reason;
     }},
    {"streamed in pieces",
     [](const QString& Target, qsizetype Size, QByteArray& Expected) {
         Expected = Pattern(Size);
         TWholeFileSave f(Target);
         bool ok = f.open(QIODevice::WriteOnly);
         for (qsizetype at = 0; ok && at < Size; at += 1000)
             ok = f.write(Expected.mid(at, 1000)) == std::min<qsizetype>(1000, Size - at);
         return ok && f.commit() ? QString() : Target + ": " + f.errorString();
     }},
    {"ini file",
     [](const QString& Target, qsizetype Size, QByteArray& Expected) {
         try {
             TIniFile ini(Target);
             ini.WriteString("Padding", "Value", QString::fromLatin1(Pattern(Size)));
             Expected = ini.ToBytes();
             ini.UpdateFile();
             return QString();
         } catch (const Exception& e) {
             return e.Message();
         }
     }},
    {"file written atomically",
     [](const QString& Target, qsizetype Size, QByteArray& Expected) {
         Expected = Pattern(Size);
         try {
             WriteFileAtomically(Target, Expected);
             return QString();
         } catch (const Exception& e) {
             return e.Message();
         }
     }},
    {"settings store synced",
     [](const QString& Target, qsizetype Size, QByteArray& Expected) {
         // Values of the kinds the program keeps, beside the padding.
         const std::pair<QString, QVariant> values[] = {
             {"Value", QString::fromLatin1(Pattern(Size))},
             {"Flag", true},
             {"Count", 42},
             {"Big", qlonglong(1) << 40},
             {"Ratio", 0.1},
             {"Size", QSize(640, 480)},
             {"Pos", QPoint(-3, 7)},
             {"Bytes", QByteArray("\x01\xff")},
         };
         // What QSettings itself makes of the same change on a disk with room,
         // in the line ends of the earlier file (CR LF), which the save keeps.
         QTemporaryDir free;
         const QString same = free.path() + "/same.ini";
         QFile::copy(Target, same);
         {
             QSettings settings(same, QSettings::IniFormat);
             for (const auto& [name, value] : values)
                 settings.setValue("Padding/" + name, value);
         }
         Expected = ReadFile(same);
         if (ReadFile(Target).contains("\r\n"))
             Expected.replace("\n", "\r\n");
         try {
             TIniSettingsStore store(Target, "Padding");
             for (const auto& [name, value] : values)
                 store.WriteValue(name, value);
             store.Sync();
             return QString();
         } catch (const Exception& e) {
             return e.Message();
         }
     }},
    {"store file replaced",
     [](const QString& Target, qsizetype Size, QByteArray& Expected) {
         Expected = Pattern(Size);
         TStoreFile store(TestStoreErrors);
         store.Open(Target, true);
         return store.Replace(Expected) ? QString() : Target + ": " + store.ReplaceError();
     }},
};

const struct {
    const char* Name;
    qint64 Left;    // bytes left free on the disk
    qsizetype Size; // bytes of the new file
} Fillings[] = {
    {"disk full, a small file fails at the last flush", 0, 1453},
    {"disk full, a large file fails at a write", 0, 300000},
    {"one page left, a file of two pages", 4096, 5000},
    {"the disk fills midway", 16384, 120000},
};

// The earlier file: an ini text of 1 453 bytes.
QByteArray EarlierFile()
{
    QByteArray b = "[DeviceInfo]\r\nNumerUnikatowy=ABC12345678\r\n";
    while (b.size() < 1453)
        b += "Key" + QByteArray::number(b.size()) + "=value\r\n";
    return b.left(1451) + "\r\n";
}

mode_t ModeOf(const QString& Name)
{
    struct stat st {};
    return ::stat(QFile::encodeName(Name).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

class WholeFileSaveTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Disk.Mounted()) << Disk.Error().toStdString();
        Folder = Disk.Path() + "/device";
        Target = Folder + "/Device.Info";
        WriteFile(Target, EarlierFile());
        ASSERT_EQ(::chmod(QFile::encodeName(Target).constData(), 0640), 0);
    }
    TSmallFilesystem Disk{512 * 1024};
    QString Folder;
    QString Target;
};

TEST_F(WholeFileSaveTest, AFullDiskKeepsTheEarlierFileAndLeavesNoTemporaryFile)
{
    for (const auto& route : Routes)
        for (const auto& filling : Fillings) {
            SCOPED_TRACE(std::string(route.Name) + ", " + filling.Name);
            const QStringList before = Snapshot(Folder);
            ASSERT_TRUE(Disk.Fill(filling.Left));
            QByteArray expected;
            const QString message = route.Save(Target, filling.Size, expected);
            // Every route names the reason in the user's language.
            const QString reason = SystemErrorReason(ENOSPC);
            EXPECT_TRUE(message.contains(Target) && message.contains(reason)) << message.toStdString();
            EXPECT_EQ(Snapshot(Folder), before);
            EXPECT_EQ(ModeOf(Target), mode_t(0640));

            // With room again the new file is in place, whole, with the mode.
            Disk.Free();
            EXPECT_EQ(route.Save(Target, filling.Size, expected), QString());
            EXPECT_EQ(ReadFile(Target), expected);
            EXPECT_EQ(QDir(Folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                      QStringList{"Device.Info"});
            EXPECT_EQ(ModeOf(Target), mode_t(0640));
            WriteFile(Target, EarlierFile());
        }
}

// Saves by way of file systems without unnamed files while it lives.
class TUnnamedFilesRefused {
public:
    explicit TUnnamedFilesRefused(bool Refused = true) { TWholeFileSave::SetUnnamedFilesAllowed(!Refused); }
    ~TUnnamedFilesRefused() { TWholeFileSave::SetUnnamedFilesAllowed(true); }
};

QStringList Names(const QString& Folder)
{
    return QDir(Folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

TEST_F(WholeFileSaveTest, TheTemporaryFileIsHiddenBesideTheTargetAndGoesWithAnUncommittedSave)
{
    for (const bool refused : {false, true}) {
        SCOPED_TRACE(refused ? "no unnamed files" : "unnamed files");
        TUnnamedFilesRefused way(refused);
        const QStringList before = Snapshot(Folder);
        {
            TWholeFileSave f(Target);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            ASSERT_EQ(f.write(Pattern(200000)), 200000);
            const QStringList names = Names(Folder);
            if (!refused) {
                // Nothing of the save has a name until it is whole.
                EXPECT_EQ(names, QStringList{"Device.Info"});
                EXPECT_EQ(f.temporaryFileName(), QString());
                continue;
            }
            ASSERT_EQ(names.size(), 2) << names.join(' ').toStdString();
            EXPECT_TRUE(QRegularExpression(R"(^\.Device\.Info\.saving-[A-Za-z0-9]{6}$)").match(names[0]).hasMatch())
                << names[0].toStdString();
            EXPECT_EQ(Folder + "/" + names[0], f.temporaryFileName());
        }
        EXPECT_EQ(Snapshot(Folder), before);

        TWholeFileSave cancelled(Target);
        ASSERT_TRUE(cancelled.open(QIODevice::WriteOnly));
        cancelled.write(Pattern(100));
        cancelled.cancelWriting();
        EXPECT_FALSE(cancelled.commit());
        EXPECT_EQ(Snapshot(Folder), before);
    }
}

TEST_F(WholeFileSaveTest, ASaveRemovesWhatAKilledSaveOfTheSameTargetLeftAndNothingElse)
{
    for (const bool refused : {false, true})
        for (const bool batch : {false, true}) {
            SCOPED_TRACE(std::string(refused ? "no unnamed files" : "unnamed files") + (batch ? ", batch" : ""));
            TUnnamedFilesRefused way(refused);
            // A killed save's working file, another target's, names of
            // another shape, and a live save of the same target.
            WriteFile(Folder + "/.Device.Info.saving-Ab12Cd", Pattern(5000));
            WriteFile(Folder + "/.other.txt.saving-Ab12Cd", "other");
            WriteFile(Folder + "/.Device.Info.saving-toolong", "user's");
            WriteFile(Folder + "/Device.Info.saving-Ab12Cd", "user's");
            TWholeFileSave live(Target);
            ASSERT_TRUE(live.open(QIODevice::WriteOnly));
            ASSERT_EQ(live.write("live"), 4);
            std::unique_ptr<TWholeFileSaveBatch> files;
            if (batch)
                files = std::make_unique<TWholeFileSaveBatch>();
            QString reason;
            ASSERT_TRUE(SaveWholeFile(Target, "new", reason)) << reason.toStdString();
            ASSERT_TRUE(SaveWholeFile(Folder + "/second", "second", reason)) << reason.toStdString();
            files.reset();
            EXPECT_EQ(ReadFile(Target), QByteArray("new"));
            ASSERT_TRUE(live.commit()) << live.errorString().toStdString();
            EXPECT_EQ(ReadFile(Target), QByteArray("live"));
            EXPECT_EQ(Names(Folder), QStringList({".Device.Info.saving-toolong", ".other.txt.saving-Ab12Cd",
                                                  "Device.Info", "Device.Info.saving-Ab12Cd", "second"}));
            for (const QString& name : Names(Folder))
                if (name != "Device.Info")
                    QFile::remove(Folder + "/" + name);
        }
}

TEST_F(WholeFileSaveTest, ANewFileGetsTheModeTheUmaskGives)
{
    const mode_t mask = ::umask(027);
    QString reason;
    const bool saved = SaveWholeFile(Folder + "/new.txt", "new", reason);
    ::umask(mask);
    ASSERT_TRUE(saved) << reason.toStdString();
    EXPECT_EQ(ReadFile(Folder + "/new.txt"), QByteArray("new"));
    EXPECT_EQ(ModeOf(Folder + "/new.txt"), mode_t(0640));
}

} // namespace

TEST_F(WholeFileSaveTest, ABatchOfAFolderPutsItsFilesInPlaceByItsEndAndOthersAtOnce)
{
    const QString out = Folder + "/export";
    ASSERT_TRUE(QDir().mkpath(out));
    WriteFile(out + "/1.txt", "earlier");
    TWholeFileSaveBatch files(out + "/");
    QString reason;
    // More files than the batch syncs together, one over an earlier file.
    for (int i = 1; i <= 40; ++i)
        ASSERT_TRUE(SaveWholeFile(out + QString("/%1.txt").arg(i), QByteArray::number(i), reason))
            << reason.toStdString();
    // A file saved again after many others ends with its later contents.
    ASSERT_TRUE(SaveWholeFile(out + "/2.txt", "again", reason)) << reason.toStdString();
    // A save into another folder is in place when it returns.
    ASSERT_TRUE(SaveWholeFile(Folder + "/settings.ini", "settings", reason)) << reason.toStdString();
    EXPECT_EQ(ReadFile(Folder + "/settings.ini"), QByteArray("settings"));
    ASSERT_TRUE(files.Finish()) << files.FailureReason().toStdString();
    EXPECT_FALSE(files.Failed());
    const QStringList names = QDir(out).entryList(QDir::Files | QDir::Hidden | QDir::System);
    EXPECT_EQ(names.size(), 40) << names.join(' ').toStdString();
    for (int i = 1; i <= 40; ++i)
        EXPECT_EQ(ReadFile(out + QString("/%1.txt").arg(i)), i == 2 ? QByteArray("again") : QByteArray::number(i));
}
