/*
 * Goes through the given viewers and, for each one of the requested kind and unique number, asks
 * that kind's close question with No as default, closing the viewer on Yes.
 */
#include "app/ViewerCloseConfirmation.h"

#include "app/DeviceReadCommands.h"
#include "common/Dialog.h"
#include "common/Format.h"

#include <QCoreApplication>

bool ConfirmCloseDeviceViewers(const std::vector<IViewerWindow*>& viewers, TViewerKind kind,
                               const QString& uniqueNumber)
{
    const TUnitText& question =
        kind == TViewerKind::FiscalMemory ? rstrConfirmCloseFMViewer : rstrConfirmClosePMViewer;
    for (IViewerWindow* v : viewers) {
        // Null entries and viewers of other kinds or devices are skipped without a question.
        if (!v || v->Kind() != kind || v->UniqueNumber() != uniqueNumber)
            continue;
        if (!TDialog::Confirmed(Format(question, uniqueNumber), false))
            return false;
        v->Close();
        // Lets the close take effect before the next viewer is asked about.
        QCoreApplication::processEvents();
    }
    return true;
}
