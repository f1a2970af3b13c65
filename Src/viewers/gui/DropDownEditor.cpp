#include "viewers/gui/DropDownEditor.h"

#include <QKeyEvent>
#include <QPushButton>

// Esc clicks Cancel, Return or keypad Enter clicks OK; the event is then accepted.
bool PressOkOrCancel(QKeyEvent* e, QPushButton* OK, QPushButton* Cancel)
{
    if (e->key() == Qt::Key_Escape)
        Cancel->click();
    else if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)
        OK->click();
    else
        return false;
    e->accept();
    return true;
}
