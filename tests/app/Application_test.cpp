// A failure in any event handler of any window (here a viewer's) is caught by
// the application object and reaches the main window's error display.
#include "app/gui/Application.h"
#include "app/gui/MainForm.h"

#include "common/Common.h"
#include "common/Folders.h"
#include "common/Translator.h"
#include "support/TempFolderTest.h"

#include <gtest/gtest.h>

#include <QMdiArea>
#include <QStatusBar>

namespace {

TApplication& App()
{
    static int argc = 1;
    static char name[] = "Application_test";
    static char* argv[] = {name, nullptr};
    static TApplication* app = new TApplication(argc, argv);
    return *app;
}

// A viewer whose handler of a posted notice fails.
class TFailingViewer : public QWidget {
public:
    static constexpr QEvent::Type Notice = QEvent::Type(QEvent::User + 500);
    bool event(QEvent* e) override
    {
        if (e->type() == Notice)
            throw EFileOperationError("Nie można usunąć pliku FM.IDX.");
        return QWidget::event(e);
    }
};

class ApplicationTest : public TTempFolderTest {};

TEST_F(ApplicationTest, FailureOfAViewersHandlerReachesTheErrorDisplay)
{
    App();
    qputenv("XDG_CONFIG_HOME", P("config").toUtf8());
    qputenv("XDG_DATA_HOME", P("data").toUtf8());
    CreateTranslator();
    {
        TMainForm form(QStringList{"ConfigString=CreateLog=0;CheckUpdates=0;"});
        auto* viewer = new TFailingViewer;
        form.AddViewer(viewer);
        QCoreApplication::postEvent(viewer, new QEvent(TFailingViewer::Notice));
        QCoreApplication::processEvents();
        EXPECT_EQ(form.statusBar()->currentMessage(), "Wyjątek EFileOperationError: Nie można usunąć pliku FM.IDX.");
        // The program goes on: the viewer is still there and works.
        EXPECT_EQ(form.MdiArea()->subWindowList().size(), 1);
        QCoreApplication::postEvent(viewer, new QEvent(QEvent::UpdateRequest));
        QCoreApplication::processEvents();
    }
    FreeTranslator();
}

} // namespace
