/*
 * Maps each TViewerImage to one of the style's standard icons through StandardToolBarImage and
 * sets tool buttons up with that icon at ViewerToolButtonSize.
 */
#include "viewers/gui/ViewerToolBarImages.h"

#include "common/gui/ToolBarButtons.h"

#include <QStyle>
#include <QToolButton>

QIcon ViewerToolBarImage(TViewerImage Image)
{
    switch (Image) {
    case TViewerImage::Search:
        return StandardToolBarImage(QStyle::SP_FileDialogContentsView);
    case TViewerImage::Report:
        return StandardToolBarImage(QStyle::SP_FileDialogDetailedView);
    case TViewerImage::SaleReport:
        return StandardToolBarImage(QStyle::SP_FileDialogInfoView);
    case TViewerImage::ArticlesReport:
        return StandardToolBarImage(QStyle::SP_FileDialogListView);
    case TViewerImage::Verify:
        return StandardToolBarImage(QStyle::SP_DialogYesButton);
    case TViewerImage::CheckData:
        return StandardToolBarImage(QStyle::SP_MessageBoxInformation);
    case TViewerImage::CheckDates:
        return StandardToolBarImage(QStyle::SP_BrowserReload);
    case TViewerImage::Check:
        return StandardToolBarImage(QStyle::SP_DialogApplyButton);
    case TViewerImage::Print:
        return StandardToolBarImage(QStyle::SP_FileIcon);
    case TViewerImage::Open:
        return StandardToolBarImage(QStyle::SP_DirOpenIcon);
    case TViewerImage::Export:
        return StandardToolBarImage(QStyle::SP_DialogSaveButton);
    }
    // The switch names every enumerator, so this is reached only for a value outside them and
    // gives an empty icon.
    return QIcon();
}

void SetUpViewerToolButton(QToolButton* Button, TViewerImage Image)
{
    SetUpToolBarButton(Button, ViewerToolBarImage(Image), ViewerToolButtonSize);
}
