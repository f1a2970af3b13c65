// The whole program offscreen: the main window started as the program starts
// it, the generic open command given the device folder through the recorded
// folder dialog, and both viewer windows found open on the stored data (the
// protected-memory viewer first); then all data sent and received back: both
// viewers are asked to close and open again on the same data.
#include "app/gui/MainForm.h"
#include "app/gui/ProgramEntry.h"

#include "device_model/DeviceInfo.h"
#include "device_model/FMRecordStore.h"
#include "protected_memory/PM.h"
#include "rendering/Fonts.h"
#include "support/RecordingServices.h"
#include "viewers/PMViewerServices.h"
#include "viewers/gui/FiscalMemoryViewer.h"
#include "viewers/gui/ProtectedMemoryViewer.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTemporaryDir>

namespace {

TEST(DataOpeningSmoke, GenericOpenShowsBothViewersOnTheStoredData)
{
    // Qt takes its configuration and data locations from these variables, so the run's settings
    // stay inside the temporary folder.
    QTemporaryDir tmp;
    qputenv("XDG_CONFIG_HOME", (tmp.path() + "/config").toUtf8());
    qputenv("XDG_DATA_HOME", (tmp.path() + "/data").toUtf8());
    // The same configuration string is given to the program on its command line, through argv
    // below.
    const QString config = "StorageFolderName=" + tmp.path() + "/storage;CreateLog=0;CheckUpdates=0;";
    TDeviceInfo device(config);
    device.SetNumerUnikatowy("ABC12345678");
    device.SetIloscZnakowWLiniiMax(54);
    device.SaveTo(device.GetDeviceStorageFolder(true));
    {
        // The inner block closes both stores before the program reads them. The counts 3 and 4 are
        // the ones the listings expect.
        TPM pm(TPMStorageType::IndexAndData, device.GetProtectedMemoryStorageFolder(true));
        for (int64_t id : {5, 6, 7})
            pm.Append(id, 45000 + id / 1000.0, 2, R"({"content":[{"paragon":{"nrDok":)" + QByteArray::number(id) + "}}]}",
                      {}, {}, {}, false);
        pm.SortAndSaveIndex();
        TFM fm(TFMStorageType::IndexAndData, device.GetFiscalMemoryStorageFolder(true));
        for (int n = 1; n <= 4; ++n)
            fm.Append(n, 45000.0 + n, 20, true, true, false, QByteArray(32, char(n)), false);
        fm.SortAndSaveIndex();
    }
    // Fonts are loaded before the program runs and freed after it returns.
    LoadFonts();

    QByteArray name("DataOpeningSmoke_test");
    QByteArray argument = ("ConfigString=" + config).toUtf8();
    // The QByteArrays own the argv strings and outlive RunProgram.
    char* argv[] = {name.data(), argument.data(), nullptr};
    int argc = 2;
    QStringList children, received;
    QString status;
    int confirmations = 0;
    const auto list = [](TMainForm& w) {
        QStringList r;
        for (QMdiSubWindow* s : w.MdiArea()->subWindowList()) {
            // A sub-window that was closed but not yet deleted is not counted as open.
            if (!s->isVisible())
                continue; // closed, not yet deleted
            if (auto* pm = qobject_cast<TProtectedMemoryViewer*>(s->widget()))
                r << "PM " + pm->Model().StorageFolder() + " " + QString::number(pm->Model().DocumentCount());
            else if (auto* fm = qobject_cast<TFiscalMemoryViewer*>(s->widget()))
                r << "FM " + fm->Model().StorageFolder() + " " + QString::number(fm->Model().ListedCount());
        }
        return r;
    };
    // The callback gets the started main window. Results are copied into locals captured by
    // reference because the window is gone once RunProgram returns.
    const int rc = RunProgram(argc, argv, "1.0.0", [&](TMainForm& w) {
        // Inside this scope, dialogs are answered from the recorded queues.
        TRecordingServicesScope services;
        AppServices::SetMainWindowSettings(&w.FormStorage());
        services.Dialogs->FileAnswers.push_back(device.GetDeviceStorageFolder(false));
        w.Action(TMainCommand::Open)->trigger();
        children = list(w);

        const QString out = tmp.path() + "/out";
        QDir().mkpath(out);
        services.Dialogs->FileAnswers.push_back(out);
        w.Action(TMainCommand::SendAllData)->trigger();
        services.Dialogs->FileAnswers.push_back(out + "/ABC12345678.zip");
        // One confirmation is queued for each of the two open viewers of the device.
        services.Dialogs->ConfirmAnswers = {true, true};
        w.Action(TMainCommand::GetFromEMail)->trigger();
        confirmations = int(services.Dialogs->Texts("Confirm").size());
        received = list(w);
        status = w.Model().StatusText();
        // The window's settings are released before quit() ends the event loop.
        AppServices::SetMainWindowSettings(nullptr);
        QCoreApplication::quit();
    });
    FreeFonts();
    EXPECT_EQ(rc, 0);
    EXPECT_TRUE(status.isEmpty()) << status.toStdString();
    // On opening the protected-memory viewer comes first, and after the zip is received the
    // fiscal-memory one does.
    EXPECT_EQ(children, QStringList({"PM " + device.GetProtectedMemoryStorageFolder(false) + " 3",
                                     "FM " + device.GetFiscalMemoryStorageFolder(false) + " 4"}));
    EXPECT_EQ(confirmations, 2);
    EXPECT_EQ(received, QStringList({"FM " + device.GetFiscalMemoryStorageFolder(false) + " 4",
                                     "PM " + device.GetProtectedMemoryStorageFolder(false) + " 3"}));
}

} // namespace
