/*
 * Checks how RouteError turns an error into a display route. It takes the exception's class name,
 * its message, whether a log exists and whether the log should open on an exception. It returns
 * the shown text and four flags: status bar, notification, log entry and opening the log. The
 * table test covers the text format, line breaks, the quiet connection errors, the user's cancel
 * and the log switches. The second test pins the 512-character status-bar limit.
 */
#include "app/ErrorRouting.h"

#include <gtest/gtest.h>

namespace {

// One row of the table: the name shown by SCOPED_TRACE, the four inputs passed to RouteError, then
// the expected text and the four expected flags in the order StatusBar, Notify, Log, OpenLog.
struct TCase {
    const char* Name;
    QString ClassName;
    QString Message;
    bool HasLog;
    bool ShowLog;
    QString Text;
    bool StatusBar, Notify, Log, OpenLog;
};

TEST(ErrorRouting, EdgeCasesOfTheCentralErrorDisplay)
{
    // 600 characters make a text of 609 with the prefix, beyond the 512 the status bar takes.
    const QString long600(600, QLatin1Char('x'));
    const TCase cases[] = {
        {"reader failure", "EDeviceinfoReaderExecuteFailed", "Wykonanie TDeviceinfoReader.Execute nie powiodło się",
         true, true, "Wyjątek EDeviceinfoReaderExecuteFailed: Wykonanie TDeviceinfoReader.Execute nie powiodło się",
         true, true, true, true},
        {"base class, two lines", "Exception", "Pierwsza linia\r\nDruga linia", true, true,
         "Wyjątek: Pierwsza linia Druga linia", true, true, true, true},
        {"lone LF and CR", "Exception", "a\nb\rc\r\n\r\nd", true, true, "Wyjątek: a b c  d", true, true, true, true},
        {"600 characters", "Exception", long600, true, true, "Wyjątek: " + long600, false, true, true, true},
        {"refused connection", "EIdConnectException", "Connection refused", true, true,
         "Wyjątek EIdConnectException: Connection refused", true, false, false, false},
        {"timed-out connection", "EIdConnectTimeout", "Connect timed out", true, true,
         "Wyjątek EIdConnectTimeout: Connect timed out", true, false, false, false},
        {"a class derived from the refused connection", "EIdConnectRefusedByHost", "Connection refused", true, true,
         "Wyjątek EIdConnectRefusedByHost: Connection refused", true, true, true, true},
        {"user's cancel", "EOperationCancelledByUser", "Operacja została przerwana przez użytkownika.", true, true,
         "Wyjątek EOperationCancelledByUser: Operacja została przerwana przez użytkownika.", true, true, true, false},
        {"ShowLogOnException=0", "EFileOperationError", "Nie można zapisać pliku x.", true, false,
         "Wyjątek EFileOperationError: Nie można zapisać pliku x.", true, true, true, false},
        {"no log", "EFileOperationError", "Nie można zapisać pliku x.", false, true,
         "Wyjątek EFileOperationError: Nie można zapisać pliku x.", true, true, false, false},
    };
    // The base class "Exception" gives "Wyjątek: ", and every other class is named after "Wyjątek
    // ". For "a\nb\rc\r\n\r\nd", each lone LF, lone CR or CRLF becomes one blank, so two CRLFs
    // leave two blanks. Only the exact names EIdConnectException and EIdConnectTimeout keep to the
    // status bar. The derived class's name is neither of them, so it is routed like any other
    // error. The user's cancel and ShowLog false drop only the opening of the log, and no log
    // drops both logging and opening.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const TErrorRoute r = RouteError(c.ClassName, c.Message, c.HasLog, c.ShowLog);
        EXPECT_EQ(r.Text, c.Text);
        EXPECT_EQ(r.StatusBar, c.StatusBar);
        EXPECT_EQ(r.Notify, c.Notify);
        EXPECT_EQ(r.Log, c.Log);
        EXPECT_EQ(r.OpenLog, c.OpenLog);
    }
}

TEST(ErrorRouting, StatusBarTakesTextsUpTo512Characters)
{
    // "Wyjątek: " is 9 characters.
    EXPECT_TRUE(RouteError("Exception", QString(503, QLatin1Char('a')), false, false).StatusBar);
    EXPECT_EQ(RouteError("Exception", QString(503, QLatin1Char('a')), false, false).Text.size(), 512);
    // 504 characters plus the 9 of the prefix make 513, one past the limit.
    EXPECT_FALSE(RouteError("Exception", QString(504, QLatin1Char('a')), false, false).StatusBar);
    // A line break counts as the one blank it becomes.
    EXPECT_TRUE(RouteError("Exception", QString(501, QLatin1Char('a')) + "\r\nb", false, false).StatusBar);
}

} // namespace
