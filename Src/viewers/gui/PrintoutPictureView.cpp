/*
 * Shows a 1-bit bitmap inside a scroll area. It keeps only a pointer to the bitmap, which its
 * owner keeps alive. SetBitmap stores the picture size and recalculates the scroll ranges. Each
 * scroll or resize triggers a repaint of the viewport, and paintEvent builds an image from the
 * bitmap rows that are currently visible, placed by the scroll bar values.
 */
#include "viewers/gui/PrintoutPictureView.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

TPrintoutPictureView::TPrintoutPictureView(QWidget* parent) : QAbstractScrollArea(parent), FMenu(new QMenu(this))
{
    setObjectName(QStringLiteral("PrintoutScrollBox"));
    viewport()->setObjectName(QStringLiteral("PrintoutImage"));
    FMenu->setObjectName(QStringLiteral("PopupMenuPrintout"));
    viewport()->setBackgroundRole(QPalette::Dark);
    // Scroll-bar arrow clicks move by the same 48 pixels as one wheel step.
    verticalScrollBar()->setSingleStep(ScrollStep);
}

void TPrintoutPictureView::SetBitmap(const TMonoBitmap* bitmap)
{
    // An empty bitmap is treated like no bitmap, so nothing is painted and both scroll ranges drop
    // to zero.
    FBitmap = bitmap && !bitmap->IsEmpty() ? bitmap : nullptr;
    FPictureSize = FBitmap ? QSize(FBitmap->Width(), FBitmap->Height()) : QSize(0, 0);
    UpdateScrollBars();
    viewport()->update();
}

void TPrintoutPictureView::UpdateScrollBars()
{
    const QSize area = viewport()->size();
    // For example, a 1000×5000 picture in a 400×300 viewport gets ranges 0–600 and 0–4700 with
    // page steps 400 and 300. A picture smaller than the viewport gets range 0.
    horizontalScrollBar()->setRange(0, std::max(0, FPictureSize.width() - area.width()));
    horizontalScrollBar()->setPageStep(std::max(1, area.width()));
    verticalScrollBar()->setRange(0, std::max(0, FPictureSize.height() - area.height()));
    verticalScrollBar()->setPageStep(std::max(1, area.height()));
}

void TPrintoutPictureView::paintEvent(QPaintEvent* event)
{
    if (!FBitmap)
        return;
    // The picture's place in the visible area, limited to the rows the
    // bitmap has now.
    const QPoint origin(-horizontalScrollBar()->value(), -verticalScrollBar()->value());
    // The drawn rectangle uses the smaller of the stored size and the bitmap's current size, so a
    // bitmap that shrank since SetBitmap is not read beyond its rows.
    const QRect picture(origin, QSize(std::min(FPictureSize.width(), FBitmap->Width()),
                                      std::min(FPictureSize.height(), FBitmap->Height())));
    const QRect shown = event->rect().intersected(picture);
    if (shown.isEmpty())
        return;
    QPainter painter(viewport());
    // The first row is relative to the picture. With the vertical bar at 480 and a dirty area
    // starting at y 0, the image is built from row 480 and drawn at the top of the viewport.
    painter.drawImage(QPoint(origin.x(), shown.top()), FBitmap->ToImage(shown.top() - origin.y(), shown.height()));
}

void TPrintoutPictureView::contextMenuEvent(QContextMenuEvent* event)
{
    // The visible area passes its menu requests on to the scroll box.
    FMenu->popup(event->globalPos());
    // Accepting the event keeps the menu request from travelling further up to the parent widgets.
    event->accept();
}

void TPrintoutPictureView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    // The ranges are recalculated against the new viewport size, so a larger window can reduce or
    // remove scrolling.
    UpdateScrollBars();
}

void TPrintoutPictureView::scrollContentsBy(int /*dx*/, int /*dy*/)
{
    // The whole viewport is repainted instead of being scrolled, because paintEvent positions the
    // picture from the scroll bar values.
    viewport()->update();
}

void TPrintoutPictureView::wheelEvent(QWheelEvent* event)
{
    QScrollBar* bar = verticalScrollBar();
    const int delta = event->angleDelta().y();
    // A negative vertical delta (a step towards the user) moves the bar down 48 pixels; any other
    // delta moves it up 48. setValue keeps the result within the bar's range.
    bar->setValue(bar->value() + (delta < 0 ? ScrollStep : -ScrollStep));
    event->accept();
}
