#include "viewers/gui/PrintoutPictureView.h"

#include <QLabel>
#include <QMenu>
#include <QPixmap>
#include <QScrollBar>
#include <QWheelEvent>

TPrintoutPictureView::TPrintoutPictureView(QWidget* parent)
    : QScrollArea(parent), FImage(new QLabel), FMenu(new QMenu(this))
{
    setObjectName(QStringLiteral("PrintoutScrollBox"));
    FImage->setObjectName(QStringLiteral("PrintoutImage"));
    FMenu->setObjectName(QStringLiteral("PopupMenuPrintout"));
    FImage->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    FImage->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(FImage, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { FMenu->popup(FImage->mapToGlobal(at)); });
    setWidget(FImage);
    setWidgetResizable(false);
    setBackgroundRole(QPalette::Dark);
    verticalScrollBar()->setSingleStep(ScrollStep);
}

void TPrintoutPictureView::SetBitmap(const TMonoBitmap& bitmap)
{
    if (bitmap.IsEmpty()) {
        FImage->clear();
        FImage->resize(0, 0);
        return;
    }
    FImage->setPixmap(QPixmap::fromImage(bitmap.ToImage()));
    FImage->resize(bitmap.Width(), bitmap.Height());
}

void TPrintoutPictureView::wheelEvent(QWheelEvent* event)
{
    QScrollBar* bar = verticalScrollBar();
    const int delta = event->angleDelta().y();
    bar->setValue(bar->value() + (delta < 0 ? ScrollStep : -ScrollStep));
    event->accept();
}
