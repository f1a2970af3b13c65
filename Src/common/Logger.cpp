/*
 * Writes a log file as Windows-1250 lines ending in CR LF, each flushed at once under the logger's
 * mutex, and keeps one process-wide logger behind a second mutex; the free functions act on that
 * logger and do nothing while none is set. The constructor truncates the file and writes a header
 * with the program's version. Send closes the file to zip it and reopens it for appending, whether
 * or not zipping throws; Clear empties the file and writes the header anew.
 */
#include "common/Logger.h"

#include "common/CodePages.h"
#include "common/Common.h"
#include "common/Conversions.h"
#include "common/DesktopServices.h"
#include "common/Folders.h"
#include "common/Format.h"
#include "common/Mail.h"
#include "common/Zip.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>

TUnitText rstrLoggerVersion{"Communication.Logger", "Wersja"};
TUnitText rstrLogCannotCreate{"Communication.Logger", "Nie można utworzyć pliku logu %s."};

namespace {

QString NowText()
{
    return TConverter::DateTimeToStr(NowDateTime(), true, false);
}

std::mutex& GlobalLock()
{
    static std::mutex m;
    return m;
}

std::shared_ptr<TLogger>& GlobalLogger()
{
    static std::shared_ptr<TLogger> l;
    return l;
}

} // namespace

// lfSpaces indents Text by LogPrefixLength spaces; lfTextOnly returns it as given.
QString TLogger::MakeLine(const QString& Text, TLoggerFlag Flag)
{
    switch (Flag) {
    case TLoggerFlag::lfDateAndTime:
        return QLatin1Char('[') + NowText() + QStringLiteral("] ") + Text;
    case TLoggerFlag::lfSpaces:
        return QString(LogPrefixLength, QLatin1Char(' ')) + Text;
    case TLoggerFlag::lfTextOnly:
        break;
    }
    return Text;
}

TLogger::TLogger(const QString& AFileName) : FFileName(AFileName)
{
    const QFileInfo fi(FFileName);
    // An empty name, or a folder that cannot be made, throws before anything is opened.
    if (FFileName.isEmpty() || !QDir().mkpath(fi.absolutePath()))
        throw ELogCreateError(Format(rstrLogCannotCreate, FFileName));
    FStream.setFileName(FFileName);
    if (!FStream.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw ELogCreateError(Format(rstrLogCannotCreate, FFileName));
    WriteHeader();
}

TLogger::~TLogger()
{
    std::lock_guard<std::mutex> g(FCriticalSection);
    FStream.close();
}

void TLogger::Log(const QString& Text, TLoggerFlag Flag)
{
    // The line is built and converted outside the lock, so only the write and flush are
    // serialised; while the file is closed, lines are dropped.
    const QByteArray bytes = CodePages::TextToWin1250(MakeLine(Text, Flag) + QStringLiteral("\r\n"));
    std::lock_guard<std::mutex> g(FCriticalSection);
    if (!FStream.isOpen())
        return;
    FStream.write(bytes);
    FStream.flush();
}

void TLogger::WriteHeader()
{
    const QString version = GetFileVersionText(QCoreApplication::applicationFilePath());
    Log(ProgramFileName() + QStringLiteral(". ") + rstrLoggerVersion.Text() + QLatin1Char(' ') + version);
}

void TLogger::OpenForAppend()
{
    FStream.setFileName(FFileName);
    // The result is not checked: if this open fails, FStream stays closed and Log drops every
    // later line.
    FStream.open(QIODevice::WriteOnly | QIODevice::Append);
}

void TLogger::Show(const QString& Context)
{
    OpenOnDesktop(FFileName, Context);
}

void TLogger::Send()
{
    const QString zipName = FFileName + QStringLiteral(".zip");
    {
        // The lock is held throughout, so no line is written while the file is closed and zipped.
        std::lock_guard<std::mutex> g(FCriticalSection);
        FStream.close();
        try {
            AddFileToZip(FFileName, zipName);
        } catch (...) {
            OpenForAppend();
            throw;
        }
        OpenForAppend();
    }
    // The mail goes out after the lock is released, so logging goes on meanwhile.
    SendMail(QFileInfo(FFileName).fileName(), rstrZippedFileAttached.Text(), {zipName});
}

void TLogger::Clear()
{
    {
        std::lock_guard<std::mutex> g(FCriticalSection);
        if (FStream.isOpen())
            FStream.resize(0);
    }
    // Called outside the lock: Log takes the same mutex, which is not recursive.
    WriteHeader();
}

void TLogger::DeleteOldLogs()
{
    std::lock_guard<std::mutex> g(FCriticalSection);
    const QFileInfo self(FFileName);
    const QString selfPath = self.canonicalFilePath();
    const QFileInfoList list = QDir(self.absolutePath()).entryInfoList(QDir::Files, QDir::Name);
    for (const QFileInfo& fi : list) {
        if (fi.isSymLink() || fi.isHidden() || !fi.isFile())
            continue;
        if (!fi.fileName().endsWith(QLatin1String(".log"), Qt::CaseInsensitive))
            continue;
        // Both paths are compared because a canonical path is empty for a file that cannot be
        // resolved, while the absolute one still matches the log itself.
        if (fi.canonicalFilePath() == selfPath || fi.absoluteFilePath() == self.absoluteFilePath())
            continue;
        QFile::remove(fi.absoluteFilePath());
    }
}

QString MakeLogFileName(const QString& logFolder)
{
    // An empty folder means the logs folder; the name is the program's name, a space, the current
    // time as file-name text, then ".log".
    const QString folder = logFolder.isEmpty() ? GetLogsFolder(true) : IncludeTrailingPathDelimiter(logFolder);
    return folder + ProgramName() + QLatin1Char(' ') + TConverter::DateTimeStrToFileNameStr(NowText()) +
           QStringLiteral(".log");
}

namespace AppServices {

std::shared_ptr<TLogger> SetLogger(std::shared_ptr<TLogger> logger)
{
    std::lock_guard<std::mutex> g(GlobalLock());
    // The previous logger is handed back instead of dropped here, so if this was its last owner,
    // its destructor runs in the caller, outside the global lock.
    std::swap(GlobalLogger(), logger);
    return logger;
}

std::shared_ptr<TLogger> Logger()
{
    std::lock_guard<std::mutex> g(GlobalLock());
    return GlobalLogger();
}

} // namespace AppServices

void WriteLog(const QString& Text, TLoggerFlag Flag)
{
    // The copied pointer keeps the logger alive through the call even if another thread replaces
    // it meanwhile.
    if (auto l = AppServices::Logger())
        l->Log(Text, Flag);
}

void ShowLog(const QString& Context)
{
    if (auto l = AppServices::Logger())
        l->Show(Context);
}

void SendLog()
{
    if (auto l = AppServices::Logger())
        l->Send();
}

void ClearLog()
{
    if (auto l = AppServices::Logger())
        l->Clear();
}

void DeleteOldLogFiles()
{
    if (auto l = AppServices::Logger())
        l->DeleteOldLogs();
}
