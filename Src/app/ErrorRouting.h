#pragma once
// Where an error that ended a command goes: the status bar, a notification,
// the program log and the log window. A pure function of the exception's
// class name and message and of the log settings, so every rule is tested
// without a window.

#include "common/UnitText.h"

#include <QString>

extern TUnitText rstrExceptionText;     // "Wyjątek %s: %s"
extern TUnitText rstrBaseExceptionText; // "Wyjątek: %s"
extern TUnitText rstrUnknownException;  // message of a failure that carries none

// Longest text shown in the status bar.
inline constexpr int StatusBarTextLimit = 512;

struct TErrorRoute {
    QString Text;       // "Wyjątek %s: %s", or "Wyjątek: %s" for the base class
    bool StatusBar = false;
    bool Notify = false;
    bool Log = false;
    bool OpenLog = false;
};

// className is the exception's own class name ("Exception" for the base
// class and for failures that are not the program's own). In the message
// every line break ("\r\n", a lone "\r" or "\n") becomes one blank. Failed
// and timed-out TCP connections (exactly those two classes, not classes
// derived from them) stop after the status bar; the user's cancellation never
// opens the log.
TErrorRoute RouteError(const QString& className, const QString& message, bool hasLog, bool showLogOnException);

// The message with its line breaks made blanks.
QString OneLine(const QString& message);
