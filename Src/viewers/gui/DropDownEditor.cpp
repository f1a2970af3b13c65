#include "viewers/gui/DropDownEditor.h"

#include "protected_memory/gui/PMViewerParametersEditor.h"

#include <QDialog>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QScreen>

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

bool ExecDropDownEditor(QDialog& Form, int Left, int Top)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    const int screenWidth = screen ? screen->geometry().width() : Left + Form.width();
    Form.move(TProtectedMemoryViewerParametersEditor::FormPosition(Left, Top, screenWidth, Form.width()));
    return Form.exec() == QDialog::Accepted;
}
