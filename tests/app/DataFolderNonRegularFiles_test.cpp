// The whole program offscreen: "Otwórz katalog..." of a device folder from
// another place and Save of the active viewer's device, each with a pipe, a
// link to /dev/zero or a socket among the data files. The command ends at
// once with an error that names that file; the device's store and the earlier
// contents of the save's target are the same on disk, byte for byte, with no
// working folder left behind, and no viewer opens on the refused folder.
#include "app/gui/MainForm.h"
#include "app/gui/ProgramEntry.h"

#include "device_model/DeviceInfo.h"
#include "device_model/FMRecordStore.h"
#include "protected_memory/PM.h"
#include "rendering/Fonts.h"
#include "support/RecordingServices.h"
#include "support/TempFolderTest.h"
#include "viewers/PMViewerServices.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTemporaryDir>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

using TempFolder::Snapshot;
using TempFolder::WriteFile;

// A device folder with a store of each kind.
void WriteDevice(TDeviceInfo& device, const QString& folder)
{
    QDir().mkpath(folder);
    device.SaveTo(folder);
    {
        QDir().mkpath(folder + "PMData");
        TPM pm(TPMStorageType::IndexAndData, folder + "PMData/");
        for (int64_t id : {5, 6, 7})
            pm.Append(id, 45000 + id / 1000.0, 2,
                      R"({"content":[{"paragon":{"nrDok":)" + QByteArray::number(id) + "}}]}", {}, {}, {}, false);
        pm.SortAndSaveIndex();
    }
    QDir().mkpath(folder + "FMData");
    TFM fm(TFMStorageType::IndexAndData, folder + "FMData/");
    for (int n = 1; n <= 4; ++n)
        fm.Append(n, 45000.0 + n, 20, true, true, false, QByteArray(32, char(n)), false);
    fm.SortAndSaveIndex();
}

// Should a command still wait on one of the pipes after a long while, a
// writer lets it go, so the test fails instead of hanging. Not a bound on
// time: a command that does not wait never meets it.
class TPipeRelease {
public:
    explicit TPipeRelease(QStringList Pipes) : FPipes(std::move(Pipes))
    {
        FThread = std::thread([this] {
            std::unique_lock<std::mutex> lock(FLock);
            if (FDone.wait_for(lock, std::chrono::minutes(2), [this] { return FStop; }))
                return;
            ADD_FAILURE() << "a command waits for a writer of the pipe";
            for (;;) {
                for (const QString& pipe : FPipes) {
                    const int fd = ::open(QFile::encodeName(pipe).constData(), O_WRONLY | O_NONBLOCK);
                    if (fd >= 0)
                        ::close(fd);
                }
                if (FDone.wait_for(lock, std::chrono::seconds(1), [this] { return FStop; }))
                    return;
            }
        });
    }
    ~TPipeRelease()
    {
        {
            std::lock_guard<std::mutex> lock(FLock);
            FStop = true;
        }
        FDone.notify_all();
        FThread.join();
    }

private:
    QStringList FPipes;
    std::mutex FLock;
    std::condition_variable FDone;
    bool FStop = false;
    std::thread FThread;
};

// A socket bound to a path while it lives.
struct TBoundSocket {
    explicit TBoundSocket(const QString& Path)
    {
        const QByteArray path = QFile::encodeName(Path);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        EXPECT_LT(path.size(), qsizetype(sizeof address.sun_path));
        std::memcpy(address.sun_path, path.constData(), size_t(std::min<qsizetype>(path.size(), 100)));
        Fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        EXPECT_EQ(::bind(Fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    }
    ~TBoundSocket() { ::close(Fd); }
    int Fd = -1;
};

TEST(DataFolderNonRegularFiles, OpenAndSaveRefuseWhatIsNoRegularFile)
{
    QTemporaryDir tmp;
    const QString root = tmp.path();
    qputenv("XDG_CONFIG_HOME", (root + "/config").toUtf8());
    qputenv("XDG_DATA_HOME", (root + "/data").toUtf8());
    const QString config = "StorageFolderName=" + root + "/storage;CreateLog=0;CheckUpdates=0;";
    TDeviceInfo device(config);
    device.SetNumerUnikatowy("ABC12345678");
    device.SetIloscZnakowWLiniiMax(54);
    WriteDevice(device, device.GetDeviceStorageFolder(true));
    const QString stored = device.GetDeviceStorageFolder(false);
    // The same device's data in another place, to be opened.
    const QString other = root + "/other/ABC12345678/";
    WriteDevice(device, other);
    // Earlier contents of the save's target.
    WriteFile(root + "/out/ABC12345678/earlier.txt", "earlier");
    LoadFonts();

    struct TCase {
        const char* Kind;
        std::function<void(const QString& Path)> Make;
    };
    std::unique_ptr<TBoundSocket> socket;
    const TCase cases[] = {
        {"pipe", [&](const QString& p) { EXPECT_EQ(::mkfifo(QFile::encodeName(p).constData(), 0600), 0); }},
        {"link to /dev/zero", [&](const QString& p) { EXPECT_TRUE(QFile::link("/dev/zero", p)); }},
        {"socket", [&](const QString& p) { socket = std::make_unique<TBoundSocket>(p); }},
    };

    QByteArray name("DataFolderNonRegularFiles_test");
    QByteArray argument = ("ConfigString=" + config).toUtf8();
    char* argv[] = {name.data(), argument.data(), nullptr};
    int argc = 2;
    QStringList failures;
    const auto viewers = [](TMainForm& w) {
        int n = 0;
        for (QMdiSubWindow* s : w.MdiArea()->subWindowList())
            n += s->isVisible() ? 1 : 0;
        return n;
    };
    const int rc = RunProgram(argc, argv, "1.0.0", [&](TMainForm& w) {
        TRecordingServicesScope services;
        AppServices::SetMainWindowSettings(&w.FormStorage());
        {
            const TPipeRelease release({other + "PMData/notafile", stored + "FMData/notafile"});
            for (const TCase& c : cases) {
                SCOPED_TRACE(c.Kind);
                // Open: the file among the other place's documents.
                const QString openNotAFile = other + "PMData/notafile";
                c.Make(openNotAFile);
                const QStringList before = Snapshot(root + "/storage");
                services.Dialogs->FileAnswers.push_back(other);
                w.Action(TMainCommand::Open)->trigger();
                EXPECT_EQ(Snapshot(root + "/storage"), before);
                EXPECT_EQ(viewers(w), 0);
                EXPECT_TRUE(w.Model().StatusText().contains(openNotAFile + " nie jest zwykłym plikiem"))
                    << w.Model().StatusText().toStdString();
                failures << w.Model().StatusText();
                socket.reset();
                QFile::remove(openNotAFile);

                // Save: the file among the stored device's records.
                services.Dialogs->FileAnswers.push_back(stored);
                w.Action(TMainCommand::Open)->trigger();
                EXPECT_EQ(viewers(w), 2);
                const QString saveNotAFile = stored + "FMData/notafile";
                c.Make(saveNotAFile);
                const QStringList out = Snapshot(root + "/out");
                services.Dialogs->FileAnswers.push_back(root + "/out");
                w.Action(TMainCommand::Save)->trigger();
                EXPECT_EQ(Snapshot(root + "/out"), out);
                EXPECT_TRUE(w.Model().StatusText().contains(saveNotAFile + " nie jest zwykłym plikiem"))
                    << w.Model().StatusText().toStdString();
                socket.reset();
                QFile::remove(saveNotAFile);
                w.Action(TMainCommand::CloseAll)->trigger();
                QCoreApplication::processEvents();
            }
        }
        // Without them both commands do their work.
        services.Dialogs->FileAnswers.push_back(other);
        w.Action(TMainCommand::Open)->trigger();
        EXPECT_EQ(viewers(w), 2);
        services.Dialogs->FileAnswers.push_back(root + "/out");
        w.Action(TMainCommand::Save)->trigger();
        AppServices::SetMainWindowSettings(nullptr);
        QCoreApplication::quit();
    });
    FreeFonts();
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(failures.size(), 3);
    EXPECT_EQ(Snapshot(root + "/out/ABC12345678"), Snapshot(stored));
}

} // namespace
