#include "common/gui/DropDownForm.h"

#include <QDialog>
#include <QGuiApplication>
#include <QLayout>
#include <QScreen>

#include <algorithm>

QPoint DropDownFormPosition(int Left, int Top, QSize Form, const QRect& Area)
{
    const int right = Area.x() + Area.width();
    const int bottom = Area.y() + Area.height();
    const int x = Left < right && Left + Form.width() > right ? std::max(Area.x(), right - Form.width()) : Left;
    const int y = Top + Form.height() > bottom ? std::max(Area.y(), bottom - Form.height()) : Top;
    return QPoint(x, y);
}

QRect DropDownFormArea(int Left, int Top)
{
    const QScreen* screen = QGuiApplication::screenAt(QPoint(Left, Top));
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

bool ExecDropDownForm(QDialog& Form, int Left, int Top)
{
    // The layout sets the form's smallest size now, so the place is reckoned
    // with the size the form is shown in.
    if (QLayout* layout = Form.layout())
        layout->activate();
    const QRect area = DropDownFormArea(Left, Top);
    Form.move(area.isEmpty() ? QPoint(Left, Top) : DropDownFormPosition(Left, Top, Form.frameGeometry().size(), area));
    return Form.exec() == QDialog::Accepted;
}
