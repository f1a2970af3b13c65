#pragma once
// The printout picture of a viewer: a scroll box (object name
// "PrintoutScrollBox") over the 1-bit picture, whose visible area
// ("PrintoutImage") carries the picture's pop-up menu ("PopupMenuPrintout")
// to which the viewer adds its commands ("Kopiuj", "Zapisz...", ...). One
// wheel step scrolls one line of 48 pixels, down for a step towards the user.
//
// The picture is shown where it lies, never copied or converted as a whole:
// each paint turns only the rows in view into an image, so a periodical
// report of millions of rows costs no more than its bitmap.

#include "rendering/MonoBitmap.h"

#include <QAbstractScrollArea>

class QMenu;

class TPrintoutPictureView : public QAbstractScrollArea {
    Q_OBJECT
public:
    static constexpr int ScrollStep = 48;

    explicit TPrintoutPictureView(QWidget* parent = nullptr);

    // Shows the bitmap (null: none). It stays its owner's: the owner keeps it
    // while it is shown and calls SetBitmap again once it has changed. A
    // bitmap changed in between is still painted safely (within its rows).
    void SetBitmap(const TMonoBitmap* bitmap);
    const TMonoBitmap* Bitmap() const { return FBitmap; }
    // The size of the picture as the scroll box lays it out.
    QSize PictureSize() const { return FPictureSize; }
    QMenu* PopupMenu() const { return FMenu; }
    // The visible area the picture is painted on.
    QWidget* Image() const { return viewport(); }

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void UpdateScrollBars();

    const TMonoBitmap* FBitmap = nullptr;
    QSize FPictureSize;
    QMenu* FMenu;
};
