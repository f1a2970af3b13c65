#include "app/ViewerCloseConfirmation.h"

#include "common/Dialog.h"
#include "common/Format.h"
#include "common/UnitText.h"

#include <QCoreApplication>

namespace {

TUnitText rstrCloseFiscalMemoryViewer{"Main",
    "Okno z bazą zdarzeń odczytaną z urządzenia\r\no numerze unikatowym %s jest już otwarte.\r\n"
    "Przed odczytaniem danych musi ono zostać zamknięte.\r\n\r\nCzy zamknąć to okno odczytać dane?"};
TUnitText rstrCloseProtectedMemoryViewer{"Main",
    "Okno z danymi dokumentów odczytanymi z urządzenia\r\no numerze unikatowym %s jest już otwarte.\r\n"
    "Przed odczytaniem danych musi ono zostać zamknięte.\r\n\r\nCzy zamknąć to okno i odczytać dane?"};

} // namespace

bool ConfirmCloseDeviceViewers(const std::vector<IViewerWindow*>& viewers, TViewerKind kind,
                               const QString& uniqueNumber)
{
    std::vector<IViewerWindow*> listed;
    for (IViewerWindow* v : viewers)
        if (v && v->Kind() == kind && v->UniqueNumber() == uniqueNumber)
            listed.push_back(v);
    const TUnitText& text =
        kind == TViewerKind::FiscalMemory ? rstrCloseFiscalMemoryViewer : rstrCloseProtectedMemoryViewer;
    for (IViewerWindow* v : listed) {
        if (!TDialog::Confirmed(Format(text, uniqueNumber), false))
            return false;
        v->Close();
        QCoreApplication::processEvents();
    }
    return true;
}
