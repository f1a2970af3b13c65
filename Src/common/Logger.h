#pragma once
// The program log: one text file per run with the device traffic, the steps of
// reading and checking and every error, each line time-stamped. At most one
// log exists per process; the global routines do nothing without one.
// Lines are Windows-1250 with CR LF. Writing is serialised by the log's own
// lock, since document-storing tasks write from pool threads; Send, Clear and
// DeleteOldLogs take the same lock.

#include "common/Exception.h"
#include "common/UnitText.h"

#include <QFile>
#include <QString>
#include <memory>
#include <mutex>

extern TUnitText rstrLoggerVersion; // "Wersja"

ORM_DECLARE_EXCEPTION(ELogCreateError, Exception);

enum class TLoggerFlag { lfDateAndTime, lfSpaces, lfTextOnly };

// Length of the "[YYYY-MM-DD HH:NN:SS,ZZZ] " prefix.
constexpr int LogPrefixLength = 26;

class TLogger {
public:
    // Creates the file (replacing one of that name, with its folder) and
    // writes the header; raises ELogCreateError.
    explicit TLogger(const QString& AFileName);
    ~TLogger();
    TLogger(const TLogger&) = delete;
    TLogger& operator=(const TLogger&) = delete;

    const QString& FileName() const { return FFileName; }

    // Appends one line in a single write; a failed write is lost silently.
    void Log(const QString& Text, TLoggerFlag Flag = TLoggerFlag::lfDateAndTime);
    void WriteHeader();
    // Opens the log in the desktop's text viewer. Context, when given, leads
    // the warning shown when the desktop cannot open it (the failure that
    // asked for the log must not be lost with it).
    void Show(const QString& Context = QString());
    // Zips the log to FileName + ".zip" and prepares an e-mail with the zip.
    void Send();
    // Empties the log and writes the header again.
    void Clear();
    // Deletes the other ".log" files of the log's folder; never the open log.
    void DeleteOldLogs();

    // The line as written, without its CR LF.
    static QString MakeLine(const QString& Text, TLoggerFlag Flag);

private:
    void OpenForAppend();
    QString FFileName;
    QFile FStream;
    std::mutex FCriticalSection;
};

// The log file name for a log started now: the folder (empty: the Logs folder,
// created), the program name, a blank, the start time with every ":" written
// as the middle dot, and ".log".
QString MakeLogFileName(const QString& logFolder);

namespace AppServices {
// The log of the process (null: none); returns the previous one.
std::shared_ptr<TLogger> SetLogger(std::shared_ptr<TLogger> logger);
std::shared_ptr<TLogger> Logger();
} // namespace AppServices

void WriteLog(const QString& Text, TLoggerFlag Flag = TLoggerFlag::lfDateAndTime);
void ShowLog(const QString& Context = QString());
void SendLog();
void ClearLog();
void DeleteOldLogFiles();
