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

namespace {

// Lays out the widget's children, the innermost first, then the widget.
// Texts changed since the form was last laid out (it is translated after it
// was made) tell only the layout of their own panel, by an event the form
// would get when shown; each panel laid out here passes its new size up to
// the layout around it at once.
void LayOut(QWidget& Widget)
{
    for (QObject* child : Widget.children())
        if (auto* w = qobject_cast<QWidget*>(child); w && !w->isWindow())
            LayOut(*w);
    if (QLayout* layout = Widget.layout())
        layout->activate();
}

} // namespace

bool ExecDropDownForm(QDialog& Form, int Left, int Top)
{
    // The form is laid out now, as showing it would do, so the place is
    // reckoned with the size it is shown in.
    Form.ensurePolished();
    LayOut(Form);
    if (!Form.testAttribute(Qt::WA_Resized))
        Form.adjustSize();
    const QRect area = DropDownFormArea(Left, Top);
    Form.move(area.isEmpty() ? QPoint(Left, Top) : DropDownFormPosition(Left, Top, Form.frameGeometry().size(), area));
    return Form.exec() == QDialog::Accepted;
}
