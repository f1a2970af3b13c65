#include "common/gui/ToolBarButtons.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QPainter>
#include <QPixmap>
#include <QToolBar>
#include <QToolButton>

namespace {

// The pointer is not over the button any more but Qt missed its leaving
// (the pointer left while a modal window or a pop-up held it): the button
// stops drawing itself as hovered.
void ForgetHoverWhenLeft(QToolButton* Button)
{
    if (!Button->testAttribute(Qt::WA_UnderMouse))
        return;
    if (Button->isVisible() && Button->rect().contains(Button->mapFromGlobal(QCursor::pos())))
        return;
    Button->setAttribute(Qt::WA_UnderMouse, false);
    Button->update();
}

} // namespace

QIcon StandardToolBarImage(QStyle::StandardPixmap Picture)
{
    if (Picture == QStyle::SP_CustomBase)
        return QIcon();
    QPixmap p = QApplication::style()->standardIcon(Picture).pixmap(ToolBarImageSize, ToolBarImageSize);
    if (p.isNull())
        return QIcon();
    if (p.width() < ToolBarImageSize && p.height() < ToolBarImageSize)
        p = p.scaled(ToolBarImageSize, ToolBarImageSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    // Every picture square, a narrower one centred.
    QPixmap square(ToolBarImageSize, ToolBarImageSize);
    square.fill(Qt::transparent);
    QPainter g(&square);
    g.drawPixmap((ToolBarImageSize - p.width()) / 2, (ToolBarImageSize - p.height()) / 2, p);
    g.end();
    return QIcon(square);
}

void SetUpToolBar(QToolBar* ToolBar)
{
    ToolBar->setMovable(false);
    ToolBar->setFloatable(false);
    ToolBar->setIconSize(QSize(ToolBarImageSize, ToolBarImageSize));
    ToolBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
}

void SetUpToolBarButton(QToolButton* Button, const QIcon& Image, QSize Minimum)
{
    Button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    Button->setIconSize(QSize(ToolBarImageSize, ToolBarImageSize));
    Button->setAutoRaise(true);
    Button->setMinimumSize(Minimum);
    // A button of a command takes its picture from the command again whenever
    // the command changes (a new caption after a language switch).
    if (QAction* command = Button->defaultAction())
        command->setIcon(Image);
    Button->setIcon(Image);
    // Connected after the button's own command (its default action is run
    // by a connection made when the button was made), so it runs when the
    // command has returned.
    QObject::connect(Button, &QToolButton::clicked, Button, [Button] { ForgetHoverWhenLeft(Button); });
}
