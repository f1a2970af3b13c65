#pragma once
// The application object: every failure that leaves an event handler of any
// window (the main window's commands, the viewers' commands, editors) ends
// here and goes to the main window's error display instead of crossing the
// event loop.

#include <QApplication>

class TApplication : public QApplication {
    Q_OBJECT
public:
    TApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};
