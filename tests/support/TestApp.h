#pragma once
// The one QApplication of a widget test program: made on first use and never
// destroyed (Qt tears its input devices down itself at exit).

#include <QApplication>
#include <QKeyEvent>
#include <QStandardPaths>
#include <QWidget>

#include <gtest/gtest.h>

// StandardPathsInTestMode: the standard folders point into Qt's test folders,
// so a test never touches the user's settings.
inline QApplication& TestApp(bool StandardPathsInTestMode = false)
{
    static int argc = 1;
    static char name[] = "test";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [=] {
        if (StandardPathsInTestMode)
            QStandardPaths::setTestModeEnabled(true);
        return new QApplication(argc, argv);
    }();
    return *app;
}

// The child widget of that object name and type; fails the test when there
// is none (and returns null).
template <class W> W* ChildNamed(const QObject& Parent, const char* Name)
{
    W* w = Parent.findChild<W*>(QString::fromLatin1(Name));
    if (!w)
        ADD_FAILURE() << "no child named " << Name;
    return w;
}

// Keys typed into the window's focus, as the user types them.
inline void Type(QWidget* window, const QString& text)
{
    for (const QChar ch : text) {
        QWidget* target = window->focusWidget() ? window->focusWidget() : window;
        const int key = ch.isDigit() ? Qt::Key_0 + ch.digitValue() : ch.toUpper().unicode();
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(ch));
        QCoreApplication::sendEvent(target, &press);
    }
}
