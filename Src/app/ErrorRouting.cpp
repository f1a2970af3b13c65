/*
 * Turns an exception's class name and message into a TErrorRoute: the one-line text, whether it
 * fits the status bar, and whether it is notified, logged and opens the log window.
 */
#include "app/ErrorRouting.h"

#include "common/Format.h"

TUnitText rstrExceptionText{"Main", "Wyjątek %s: %s"};
TUnitText rstrBaseExceptionText{"Main", "Wyjątek: %s"};
TUnitText rstrUnknownException{"Main", "Nieznany błąd"};

namespace {
// The TCP client's failed and timed-out connection.
const QLatin1String cConnectFailed("EIdConnectException");
const QLatin1String cConnectTimedOut("EIdConnectTimeout");
const QLatin1String cCancelled("EOperationCancelledByUser");
} // namespace

QString OneLine(const QString& message)
{
    // "\r\n" is replaced first, so a CR-LF break gives one blank rather than two.
    QString s = message;
    s.replace(QLatin1String("\r\n"), QLatin1String(" "));
    s.replace(QLatin1Char('\r'), QLatin1Char(' '));
    s.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return s;
}

TErrorRoute RouteError(const QString& className, const QString& message, bool hasLog, bool showLogOnException)
{
    TErrorRoute r;
    const QString line = OneLine(message);
    r.Text = className == QLatin1String("Exception") || className.isEmpty()
                 ? Format(rstrBaseExceptionText, line)
                 : Format(rstrExceptionText, className, line);
    // The length is measured after formatting, so the "Wyjątek" prefix counts toward the limit.
    r.StatusBar = r.Text.size() <= StatusBarTextLimit;
    // These two classes leave Notify, Log and OpenLog false.
    if (className == cConnectFailed || className == cConnectTimedOut)
        return r;
    r.Notify = true;
    r.Log = hasLog;
    r.OpenLog = hasLog && showLogOnException && className != cCancelled;
    return r;
}
