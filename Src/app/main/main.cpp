#include "app/gui/Application.h"
#include "app/gui/MainForm.h"

#include "common/Exception.h"
#include "common/Logger.h"
#include "common/Translator.h"
#include "common/gui/CommonGui.h"
#include "rendering/PrintoutOutput.h"
#include "rendering/gui/SavePrintoutDialog.h"

#include <QMessageBox>

int main(int argc, char* argv[])
{
    TApplication app(argc, argv);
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
        TMainForm w(QApplication::arguments().mid(1));
        // The unattended read ends the program inside the creation.
        if (w.Terminated()) {
            rc = w.ExitCode();
        } else {
            w.show();
            rc = app.exec();
        }
    }
    AppServices::SetLogger(nullptr);
    FreeTranslator();
    return rc;
}
