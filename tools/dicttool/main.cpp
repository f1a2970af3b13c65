// dicttool: the developers' dictionary tools on the command line.
//
//   dicttool [--sources DIR] [--work DIR] COMMAND ARGS...
//
// See Usage() below; file names are taken in the working folder.
#include "DictionaryTools.h"
#include "SourceTexts.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTextStream>

#include <cstdio>

namespace {

// Builds the help text: the fixed command list, then one indented line for each form-text call
// that SourceTexts reports, so the help names the calls from which form definitions yield their
// text literal.
QString Usage()
{
    QString u = QStringLiteral(
        "Usage: dicttool [--sources DIR] [--work DIR] COMMAND ARGS...\n"
        "  --sources DIR   the program's source tree (default: the current folder's Src)\n"
        "  --work DIR      the working folder every file is read from and written to\n"
        "                  (default: the current folder); never the tool's own folder\n"
        "Commands:\n"
        "  extract FILE                       every translatable text of the unit sources and\n"
        "                                     form definitions, one per line\n"
        "  extract-units FILE                 the listing of the registered message texts:\n"
        "                                     units with texts, a comment per unit, a statement\n"
        "                                     per text in declaration order\n"
        "  prepare-dictionary PLK ENU DICT    a dictionary from two line-aligned files\n"
        "  prepare-translated UNTRANSLATED TRANSLATED DICT\n"
        "                                     splits texts into translated ones (with\n"
        "                                     TRANSLATED) and \"TO_TRANSLATE.TXT\"; lines of\n"
        "                                     \"IGNORED.TXT\" are never to be translated\n"
        "  remove-unused DICT CLEARED         the entries of DICT whose Polish text the\n"
        "                                     sources still use\n"
        "  find-inexact TEXTS DICT INEXACT    the lines of TEXTS that DICT translates only\n"
        "                                     with other leading or trailing blanks (the\n"
        "                                     program looks texts up exactly)\n"
        "Files are written in Windows-1250 with CR LF after every line.\n"
        "Unit sources: *.cpp and *.h; message texts are TUnitText declarations.\n"
        "Form definitions: *.cpp below a gui folder; the text literal is taken from:\n");
    for (const QString& call : SourceTexts::FormTextCalls())
        u += QStringLiteral("  ") + call + u'\n';
    return u;
}

// Writes "dicttool: " and the message to standard error and returns 1, so callers can return its
// result straight from main as the exit code.
int Fail(const QString& message)
{
    QTextStream(stderr) << "dicttool: " << message << '\n';
    return 1;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    // mid(1) drops the program path, leaving the options, the command and its file names.
    QStringList args = app.arguments().mid(1);
    QString sources = QDir::current().filePath(QStringLiteral("Src"));
    QString work = QDir::currentPath();
    // Options are read only while at least two arguments remain and the first starts with "--",
    // and each one takes its value with it. A lone "--help" therefore falls through to the help
    // check below. For example, "--work W extract F" sets work to W and leaves ["extract", "F"].
    while (args.size() >= 2 && args.first().startsWith(QLatin1String("--"))) {
        const QString option = args.takeFirst();
        const QString value = args.takeFirst();
        if (option == QLatin1String("--sources"))
            sources = value;
        else if (option == QLatin1String("--work"))
            work = value;
        else
            return Fail(QStringLiteral("unknown option %1\n").arg(option) + Usage());
    }
    // With no command the usage goes to standard error with exit code 1; an explicit --help or -h
    // prints it to standard output and exits with 0.
    if (args.isEmpty() || args.first() == QLatin1String("--help") || args.first() == QLatin1String("-h")) {
        QTextStream(args.isEmpty() ? stderr : stdout) << Usage();
        return args.isEmpty() ? 1 : 0;
    }
    // Comparing canonical paths also refuses ".", a relative path or a symbolic link that leads to
    // the tool's own folder; a working folder that does not exist is caught by the isDir check
    // below.
    const QString appFolder = QFileInfo(QCoreApplication::applicationDirPath()).canonicalFilePath();
    if (QFileInfo(work).canonicalFilePath() == appFolder)
        return Fail(QStringLiteral("the working folder must not be the tool's own folder"));
    if (!QFileInfo(work).isDir())
        return Fail(QStringLiteral("no working folder %1").arg(work));

    const QString command = args.takeFirst();
    // need(n) requires exactly n remaining arguments, so a known command with too few or too many
    // file names reaches the final else and prints the usage.
    const auto need = [&](int n) { return args.size() == n; };
    TDictionaryTools tools(sources, work);
    try {
        if (command == QLatin1String("extract") && need(1)) {
            // Only the commands that scan the sources check the source folder; prepare-dictionary,
            // prepare-translated and find-inexact use the working folder's files alone.
            if (!QFileInfo(sources).isDir())
                return Fail(QStringLiteral("no source folder %1").arg(sources));
            tools.ExtractStringsFromFiles(args[0]);
        } else if (command == QLatin1String("extract-units") && need(1)) {
            if (!QFileInfo(sources).isDir())
                return Fail(QStringLiteral("no source folder %1").arg(sources));
            tools.ExtractGlobalUnitStrings(args[0]);
        } else if (command == QLatin1String("prepare-dictionary") && need(3)) {
            // PrepareDictionary reports failure by returning false and filling why, which becomes
            // the error message.
            QString why;
            if (!tools.PrepareDictionary(args[0], args[1], args[2], &why))
                return Fail(why);
        } else if (command == QLatin1String("prepare-translated") && need(3)) {
            tools.PrepareTranslated(args[0], args[1], args[2]);
        } else if (command == QLatin1String("find-inexact") && need(3)) {
            tools.FindInexactTexts(args[0], args[1], args[2]);
        } else if (command == QLatin1String("remove-unused") && need(2)) {
            if (!QFileInfo(sources).isDir())
                return Fail(QStringLiteral("no source folder %1").arg(sources));
            tools.RemoveUnusedTexts(args[0], args[1]);
        } else {
            return Fail(QStringLiteral("wrong command or arguments\n") + Usage());
        }
    } catch (const std::exception& e) {
        // A std::exception thrown by any command ends the run with its what() text, read as UTF-8,
        // and exit code 1.
        return Fail(QString::fromUtf8(e.what()));
    }
    // Reached only when the chosen command returned without a reported failure.
    return 0;
}
