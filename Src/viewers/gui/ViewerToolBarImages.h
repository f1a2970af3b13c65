#pragma once
// The one image list of both viewers' tool bars: the pictures by name, drawn
// from the style's standard icons at the tool bars' size
// (common/gui/ToolBarButtons.h), so both viewers show the same picture for
// the same kind of command.

#include <QIcon>
#include <QSize>

class QToolButton;

enum class TViewerImage {
    Search,         // the filter
    Report,         // the periodical report
    SaleReport,     // the sale report
    ArticlesReport, // the goods report
    Verify,         // signature verification
    CheckData,      // the data checks
    CheckDates,     // the check of record dates
    Check,          // the check of record numbers
    Print,          // printing on the fiscal device
    Open,           // the data folder
    Export,         // the export of documents
};

QIcon ViewerToolBarImage(TViewerImage Image);

// The size of the viewers' tool-bar buttons.
inline constexpr QSize ViewerToolButtonSize{109, 75};

// Gives a viewer's tool button its picture and the viewers' button look.
void SetUpViewerToolButton(QToolButton* Button, TViewerImage Image);
