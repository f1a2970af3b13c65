#pragma once
// Where the drop-down parameter editors open: below the tool button that
// opened them, on the screen of that point, kept whole within that screen's
// work area. Every drop-down editor of the program opens through here.

#include <QPoint>
#include <QRect>
#include <QSize>

class QDialog;

// The top-left corner of a form of size Form opened at (Left, Top), the
// bottom-left corner of its button, within the work area Area. The form keeps
// Left unless Left lies left of the area's right edge and the form would pass
// that edge: then it is moved left just far enough to end at that edge. It
// keeps Top unless it would pass the area's bottom edge: then it is moved up
// just far enough to end at that edge. A form larger than the area starts at
// the area's left or top edge.
QPoint DropDownFormPosition(int Left, int Top, QSize Form, const QRect& Area);

// The work area (the screen less its task bars) of the screen that holds the
// point (Left, Top); the primary screen's when none holds it. Empty without
// any screen.
QRect DropDownFormArea(int Left, int Top);

// Lays the form out as showing it would (texts changed since it was made
// included; its size never smaller than its controls need, a form never
// given a size in the size it asks for), places it at (Left, Top) as above in
// that size and shows it modally; true when it was accepted.
bool ExecDropDownForm(QDialog& Form, int Left, int Top);
