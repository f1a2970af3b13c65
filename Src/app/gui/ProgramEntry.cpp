#include "app/gui/ProgramEntry.h"

#include "app/ApplicationUpdater.h"
#include "app/CommandLineConfig.h"
#include "app/CommunicationChannel.h"
#include "app/UnattendedDialogService.h"
#include "app/gui/MainFormReadCommands.h"
#include "app/gui/Application.h"
#include "app/gui/DataOpeningHooks.h"
#include "app/gui/MainForm.h"
#include "app/gui/ProducerReportHooks.h"
#include "app/gui/UpdateCheckHooks.h"
#include "app/gui/ViewerOpener.h"
#include "rendering/Fonts.h"
#include "viewers/DeviceDocumentReprint.h"
#include "viewers/ViewerDeviceChannel.h"
#include "common/ConfigString.h"
#include "common/Exception.h"
#include "common/Folders.h"
#include "common/Leftovers.h"
#include "common/LocalTimeZone.h"
#include "common/Logger.h"
#include "common/Translator.h"
#include "common/WholeFileSave.h"
#include "common/gui/CommonGui.h"
#include "common/gui/Translation.h"
#include "rendering/PrintoutOutput.h"
#include "rendering/gui/SavePrintoutDialog.h"
#include "viewers/PMViewerServices.h"
#include "viewers/gui/FiscalMemoryReportServices.h"
#include "viewers/gui/ProtectedMemorySaleReportParametersEditor.h"
#include "viewers/gui/QtViewerPrinter.h"
#include "viewers/gui/ViewerHost.h"

#include <QMessageBox>
#include <QTimer>
#include <cstdio>

int RunProgram(int& argc, char** argv, const QString& version, const std::function<void(TMainForm&)>& shown)
{
    ReadLocalTimeZoneOnce();
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const bool unattended = IsUnattendedRead(arguments);
    // A scheduled job has no display: the window is never shown anyway.
    if (unattended && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quorvel"));
    QApplication::setOrganizationName(QStringLiteral("Velanto"));
    QApplication::setApplicationVersion(version);
    CommonGui::InstallQtServices();
    if (unattended)
        AppServices::SetDialogService(std::make_shared<TUnattendedDialogService>());
    AppServices::InstallCommunicationChannel();
    InstallDeviceReadCommands();
    AppServices::SetSavePrintoutDialog(std::make_shared<TQtSavePrintoutDialog>());
    ViewersGui::InstallQtServices();
    // The report editors of both viewers.
    ViewersGui::InstallFiscalMemoryReportServices();
    InstallSaleReportParametersEditor();
    // Viewers are child windows of the main window; their commands run in its
    // guard, so failures reach the central error display.
    AppServices::SetViewerHost({[](QWidget* viewer) {
                                    if (MainForm)
                                        MainForm->AddViewer(viewer);
                                    else
                                        viewer->show();
                                },
                                [](const std::function<void()>& command) {
                                    if (MainForm)
                                        MainForm->Model().Guarded(command);
                                    else
                                        command();
                                }});
    // What a batch of saves killed midway left in the folders it wrote (an
    // export, a PDF per document), as its notes in the per-user folder tell;
    // the batches of this run keep their notes there.
    RemoveSaveBatchLeftovers(GetUserDataFolder(false));
    TWholeFileSaveBatch::SetNotesFolder(GetUserDataFolder(true));
    // What an interrupted run left in the per-user folder: the working copy of
    // a settings save, the temporary file of a small file's save.
    RemoveLeftovers(GetUserDataFolder(false));
    try {
        // A malformed dictionary stops the start until it is corrected or
        // deleted; one that cannot be written is told once the main window
        // speaks the user's language.
        CreateTranslator();
    } catch (const Exception& e) {
        if (unattended)
            std::fprintf(stderr, "%s\n", e.Message().toLocal8Bit().constData());
        else
            QMessageBox::critical(nullptr, QStringLiteral("Błąd"), e.Message());
        return 1;
    }
    // Qt's own dialogs speak the start language.
    ApplyQtCatalogue();
    // The device fonts the viewers draw printouts with.
    LoadFonts();
    // The read commands open what they stored in the viewers.
    AppServices::SetViewerOpener(std::make_shared<TViewerOpener>());
    // The protected-memory viewer reprints documents through the main
    // window's channel.
    AppServices::SetDocumentReprintFactory([] { return std::make_unique<TDeviceDocumentReprint>(); });
    int rc = 0;
    // The update check lives from before the main window to after it.
    TApplicationUpdater updater;
    SetApplicationUpdater(&updater);
    InstallUpdateCheck(QApplication::arguments().mid(1));
    InstallProducerReport();
    InstallDataOpening();
    {
        TMainForm w(QApplication::arguments().mid(1));
        // The viewers' values kept among the main window's.
        AppServices::SetMainWindowSettings(&w.FormStorage());
        // The viewers' device commands use the main window's channel and the
        // configuration string in force.
        AppServices::SetViewerDeviceChannelProvider([&w] {
            IDeviceChannel* channel = w.Model().Communication();
            return TViewerDeviceChannel{channel ? channel->Communication() : nullptr, [&w] { return w.ConfigString(); }};
        });
        // The unattended read ends the program inside the creation.
        if (w.Terminated()) {
            rc = w.ExitCode();
        } else {
            // A replacement that a kill or a power cut interrupted is finished
            // or undone before anything of the storage folder is read.
            RecoverStorageFolder(GetConfigStorageFolderName(w.ConfigString()));
            w.show();
            if (shown)
                QTimer::singleShot(0, &w, [&w, &shown] { shown(w); });
            rc = app.exec();
        }
    }
    AppServices::SetMainWindowSettings(nullptr);
    AppServices::SetViewerDeviceChannelProvider(nullptr);
    SetApplicationUpdater(nullptr);
    AppServices::SetLogger(nullptr);
    AppServices::SetViewerOpener(nullptr);
    AppServices::SetDocumentReprintFactory(nullptr);
    FreeFonts();
    FreeTranslator();
    return rc;
}
