/*
 * Tells the shared adapter template, for each of the two viewer windows, what differs in its
 * model. That covers the viewer kind, whether storage is index-and-data, the item count and each
 * item's checked state and file name, and how a print mode maps onto the model's own print call.
 * AdaptViewerWindow picks the matching adapter from the widget's runtime type.
 */
#include "app/gui/ViewerWindows.h"

#include "viewers/gui/FiscalMemoryViewer.h"
#include "viewers/gui/ProtectedMemoryViewer.h"

template <>
struct TViewerWindowTraits<TFiscalMemoryViewer> {
    using TModel = TFiscalMemoryViewerModel;
    static constexpr TViewerKind Kind = TViewerKind::FiscalMemory;
    // Fiscal memory also needs a store to exist before its storage type counts. The protected
    // memory check has no such guard.
    static bool IndexAndData(const TModel& m) { return m.Store() && m.StorageType() == TFMStorageType::IndexAndData; }
    static int64_t ItemCount(const TModel& m) { return m.ListedCount(); }
    static bool ItemChecked(const TModel& m, int64_t i) { return m.GetRecordChecked(i); }
    static QString ItemFileName(const TModel& m, int64_t i) { return m.GetRecordFileName(i); }
    static void Print(TModel& m, TViewerPrintMode mode, const QString&)
    {
        // Fiscal memory ignores the folder and knows only the two list modes. Any other mode
        // prints nothing.
        if (mode == TViewerPrintMode::RecordList)
            m.Print(TFiscalMemoryRecordsPrintMode::RecordList);
        else if (mode == TViewerPrintMode::Records)
            m.Print(TFiscalMemoryRecordsPrintMode::Records);
    }
};

template <>
struct TViewerWindowTraits<TProtectedMemoryViewer> {
    using TModel = TProtectedMemoryViewerModel;
    static constexpr TViewerKind Kind = TViewerKind::ProtectedMemory;
    static bool IndexAndData(const TModel& m) { return m.StorageType() == TPMStorageType::IndexAndData; }
    static int64_t ItemCount(const TModel& m) { return m.DocumentCount(); }
    static bool ItemChecked(const TModel& m, int64_t i) { return m.GetDocumentChecked(i); }
    static QString ItemFileName(const TModel& m, int64_t i) { return m.GetDocumentFileName(i); }
    static void Print(TModel& m, TViewerPrintMode mode, const QString& folder)
    {
        switch (mode) {
        case TViewerPrintMode::AsSinglePrintout:
            return m.Print(TPMDocumentPrintMode::AsSinglePrintout, folder);
        case TViewerPrintMode::AsSeparatedPrintouts:
            return m.Print(TPMDocumentPrintMode::AsSeparatedPrintouts, folder);
        case TViewerPrintMode::AsSinglePDF:
            return m.Print(TPMDocumentPrintMode::AsSinglePDF, folder);
        case TViewerPrintMode::AsSeparatedPDFs:
            return m.Print(TPMDocumentPrintMode::AsSeparatedPDFs, folder);
        // A mode with no protected-memory counterpart prints nothing.
        default:
            return;
        }
    }
};

std::shared_ptr<IViewerWindow> AdaptViewerWindow(QWidget* widget)
{
    // qobject_cast gives null for a null widget or one of another class. Any widget that is
    // neither viewer therefore falls through to the null result.
    if (auto* fm = qobject_cast<TFiscalMemoryViewer*>(widget))
        return std::make_shared<TViewerWindowAdapter<TFiscalMemoryViewer>>(fm);
    if (auto* pm = qobject_cast<TProtectedMemoryViewer*>(widget))
        return std::make_shared<TViewerWindowAdapter<TProtectedMemoryViewer>>(pm);
    return nullptr;
}
