#pragma once
// Qt's catalogue as the program applies it for its language (in Polish Qt's
// Polish texts, among them the system's reasons Qt knows: a missing file, a
// full disk); it needs the application object, made here once when the test
// program has none. Header-only: it needs the common widgets library, which
// only the test programs of a subsystem with widgets link.

#include "common/gui/Translation.h"

#include <QCoreApplication>

inline void ApplyQtCatalogueAsTheProgramDoes()
{
    static int argc = 1;
    static char name[] = "test";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv);
    ApplyQtCatalogue();
}
