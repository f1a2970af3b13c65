/*
 * Starts the program. It reads the local time zone before the application object exists, then
 * registers the Qt services and the save-printout dialog. It loads the translator, exiting with 1
 * after a message if that fails, runs the main window's event loop, and frees the translator.
 */
#include "app/MainWindow.h"

#include "common/Exception.h"
#include "common/LocalTimeZone.h"
#include "common/Translator.h"
#include "common/gui/CommonGui.h"
#include "rendering/PrintoutOutput.h"
#include "rendering/gui/SavePrintoutDialog.h"

#include <QApplication>
#include <QMessageBox>

int main(int argc, char* argv[])
{
    ReadLocalTimeZoneOnce();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quorvel"));
    QApplication::setOrganizationName(QStringLiteral("Velanto"));
    QApplication::setApplicationVersion(QStringLiteral(ORM_VERSION));
    CommonGui::InstallQtServices();
    AppServices::SetSavePrintoutDialog(std::make_shared<TQtSavePrintoutDialog>());
    try {
        // A malformed dictionary stops the start until it is corrected or deleted.
        CreateTranslator();
    } catch (const Exception& e) {
        QMessageBox::critical(nullptr, QStringLiteral("Błąd"), e.Message());
        return 1;
    }
    int rc = 0;
    {
        // The window lives in its own scope, so it is destroyed before FreeTranslator runs.
        MainWindow w;
        w.show();
        rc = app.exec();
    }
    FreeTranslator();
    return rc;
}
