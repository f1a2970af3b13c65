#pragma once
// The developers' dictionary tools: collecting the texts of the sources,
// listing the registered message texts, and building, filling and pruning the
// dictionary file. The running program never uses them.
//
// Every file is written in Windows-1250 with CR LF after every line, the last
// included, into the working folder (relative names are taken there); files
// are read the way the dictionary is read.

#include "common/Exception.h"

#include <QString>
#include <QStringList>

ORM_DECLARE_EXCEPTION(EDictionaryToolError, Exception);

class TDictionaryTools {
public:
    // `sourceRoot`: the tree of the program's sources; `workFolder`: where the
    // tools read and write their files.
    TDictionaryTools(const QString& sourceRoot, const QString& workFolder);

    QStringList Untranslated;
    QStringList Ignored;

    QString IgnoredFileName() const { return FIgnoredFileName; }
    // A name different from the stored one is stored, `Ignored` emptied and,
    // when the file exists, filled with its lines.
    void SetIgnoredFileName(const QString& fileName);
    bool IsIgnored(const QString& line) const { return Ignored.contains(line); }

    void SaveUntranslated(const QString& fileName) const;
    void ExtractStringsFromFiles(const QString& fileName) const;
    void ExtractGlobalUnitStrings(const QString& fileName);
    // False when the two files differ in line count: the dictionary is then
    // written empty and `why` says so.
    bool PrepareDictionary(const QString& plkFile, const QString& enuFile, const QString& dictFile,
                           QString* why = nullptr) const;
    void PrepareTranslated(const QString& untranslatedFile, const QString& translatedFile,
                           const QString& dictionaryFile);
    void RemoveUnusedTexts(const QString& dictionaryFile, const QString& clearedDictionaryFile) const;
    // The running program looks a text up exactly, blanks included, while
    // PrepareTranslated also matches it without its leading and trailing
    // blanks. Writes to `inexactFile` the lines of `textsFile` that the
    // dictionary translates only in another spacing (such as "   Anuluj"
    // beside an entry "Anuluj   "): they stay Polish in English. Ignored
    // lines are left out. Returns their count.
    int FindInexactTexts(const QString& textsFile, const QString& dictionaryFile, const QString& inexactFile);

    // The texts ExtractStringsFromFiles writes, in order.
    QStringList CollectStrings() const;
    // A name in the working folder (absolute names stay).
    QString WorkFile(const QString& fileName) const;

    static QStringList ReadLines(const QString& path);
    static void WriteLines(const QString& path, const QStringList& lines);

private:
    QString FSourceRoot;
    QString FWorkFolder;
    QString FIgnoredFileName;
};
