/*
 * Wraps event delivery so that any exception thrown by an event handler reaches the main form's
 * model instead of the event loop.
 */
#include "app/gui/Application.h"

#include "app/gui/MainForm.h"

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool TApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        if (MainForm)
            MainForm->Model().HandleException(std::current_exception());
        // The event counts as unhandled; when there is no main form, the exception is dropped.
        return false;
    }
}
