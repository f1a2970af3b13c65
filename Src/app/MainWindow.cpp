/*
 * Builds the main window with an MDI area as its central widget, a caption carrying the build
 * version, a 1024×700 starting size and registration for language changes.
 */
#include "app/MainWindow.h"

#include "common/Format.h"
#include "common/UnitText.h"
#include "common/gui/Translation.h"

#include <QMdiArea>

TUnitText rstrMainCaption{"Main",
    "  Quorvel - przeglądarka pamięci fiskalnej i chronionej kas fiskalnych online i wirtualnych. Wersja %s"};

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent), FMdiArea(new QMdiArea(this))
{
    setCentralWidget(FMdiArea);
    // The caption text has one %s slot, which is filled with the ORM_VERSION build string.
    setWindowTitle(Format(rstrMainCaption, QStringLiteral(ORM_VERSION)));
    resize(1024, 700);
    RegisterLanguageWindow(this);
}
