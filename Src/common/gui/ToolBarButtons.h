#pragma once
// One look for the tool bars of every window of the program: flat buttons
// with a 48 x 48 picture above their caption, raised while the pointer rests
// on one. The main window and both viewers make their buttons here, so they
// look alike.

#include <QIcon>
#include <QSize>
#include <QStyle>

class QToolBar;
class QToolButton;

inline constexpr int ToolBarImageSize = 48;

// A standard picture of the style at the tool bars' size, square; small ones
// are scaled up. Null for SP_CustomBase.
QIcon StandardToolBarImage(QStyle::StandardPixmap Picture);

// Sets up a tool bar for such buttons.
void SetUpToolBar(QToolBar* ToolBar);

// Sets up `Button` as a tool-bar button: caption under its picture, at least
// `Minimum` in size. A click whose command took the pointer away (a modal
// editor, a pop-up menu) leaves no button drawn as if the pointer still
// rested on it.
void SetUpToolBarButton(QToolButton* Button, const QIcon& Image, QSize Minimum);
