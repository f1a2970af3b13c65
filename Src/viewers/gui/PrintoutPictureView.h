#pragma once
// The printout picture of a viewer: a scroll box (object name
// "PrintoutScrollBox") holding the picture ("PrintoutImage") at its natural
// size, with the picture's pop-up menu ("PopupMenuPrintout") to which the
// viewer adds its commands ("Kopiuj", "Zapisz...", ...). One wheel step
// scrolls one line of 48 pixels, down for a step towards the user.

#include "rendering/MonoBitmap.h"

#include <QScrollArea>

class QLabel;
class QMenu;

class TPrintoutPictureView : public QScrollArea {
    Q_OBJECT
public:
    static constexpr int ScrollStep = 48;

    explicit TPrintoutPictureView(QWidget* parent = nullptr);

    void SetBitmap(const TMonoBitmap& bitmap);
    QMenu* PopupMenu() const { return FMenu; }
    QLabel* Image() const { return FImage; }

protected:
    void wheelEvent(QWheelEvent* event) override;

private:
    QLabel* FImage;
    QMenu* FMenu;
};
