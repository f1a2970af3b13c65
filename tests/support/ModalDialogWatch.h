#pragma once
// For tests that run the whole program: hands every modal dialog the program
// opens to a callback, once each, from a timer that keeps running inside the
// dialog's own event loop. The callback answers it (accept, reject, done) as
// a user would.

#include <QApplication>
#include <QDialog>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>

class TModalDialogWatch : public QObject {
public:
    explicit TModalDialogWatch(std::function<void(QDialog&)> Answer) : FAnswer(std::move(Answer))
    {
        FTimer.setInterval(20);
        connect(&FTimer, &QTimer::timeout, this, [this] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dialog || dialog == FLast)
                return;
            FLast = dialog;
            FAnswer(*dialog);
        });
        FTimer.start();
    }

private:
    std::function<void(QDialog&)> FAnswer;
    QTimer FTimer;
    QPointer<QDialog> FLast;
};
