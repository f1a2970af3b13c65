#pragma once
// Small helpers shared by the parameter editors' forms.

#include <QAbstractButton>
#include <QGuiApplication>
#include <QListWidget>
#include <QPalette>
#include <QString>
#include <QWidget>

// Gives a widget its object name (tests find controls by it) and returns it.
template <class W> W* Named(W* w, const char* name)
{
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

// Enables or disables an input control; a disabled one shows the button
// colour as its background, so it is plainly out of use.
inline void SetControlEnabled(QWidget* Control, bool Enabled)
{
    Control->setEnabled(Enabled);
    QPalette p = Control->palette();
    p.setColor(QPalette::Base, QGuiApplication::palette().color(Enabled ? QPalette::Base : QPalette::Button));
    Control->setPalette(p);
}

// Makes a short check list as tall as its lines and as wide as its widest
// one, so every line shows whole, without scroll bars. Call it once the
// lines are in and the form's font is set.
inline void ShowEveryLine(QListWidget* List)
{
    List->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    List->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    const int frame = 2 * List->frameWidth();
    int height = frame;
    for (int i = 0; i < List->count(); ++i)
        height += List->sizeHintForRow(i) + 2 * List->spacing();
    List->setFixedHeight(height);
    List->setMinimumWidth(List->sizeHintForColumn(0) + frame + 2 * List->spacing());
}

// A modal form's keys: Enter clicks OK, Esc clicks Cancel; true when the key
// was one of them (and is taken).
inline bool ClickForEnterOrEsc(int Key, QAbstractButton* OK, QAbstractButton* Cancel)
{
    switch (Key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        OK->click();
        return true;
    case Qt::Key_Escape:
        Cancel->click();
        return true;
    default:
        return false;
    }
}
