#pragma once
// What the drop-down parameter editors of the viewers share: Enter presses
// OK and Esc Cancel, and the modal showing below the tool button that opened
// the editor.

class QDialog;
class QKeyEvent;
class QPushButton;

// Enter clicks OK, Esc clicks Cancel; true (the key consumed) for either.
bool PressOkOrCancel(QKeyEvent* e, QPushButton* OK, QPushButton* Cancel);

// Places the form at (Left, Top) (moved left when it would pass the primary
// screen's right edge) and shows it modally; true on OK.
bool ExecDropDownEditor(QDialog& Form, int Left, int Top);
