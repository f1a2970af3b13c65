#pragma once
// What the drop-down parameter editors of the viewers share: Enter presses
// OK and Esc Cancel; they open below their tool button through
// ExecDropDownForm (common/gui/DropDownForm.h).

class QKeyEvent;
class QPushButton;

// Enter clicks OK, Esc clicks Cancel; true (the key consumed) for either.
bool PressOkOrCancel(QKeyEvent* e, QPushButton* OK, QPushButton* Cancel);
