/*
 * Implements the developers' dictionary commands on top of SourceTexts, TDictionary and
 * TTranslator. Every work file is read through ReadLines, which uses the dictionary's decoder.
 * Every work file is written through WriteLines, which encodes each line to Windows-1250 and
 * replaces the file through QSaveFile. CollectStrings feeds both ExtractStringsFromFiles and
 * RemoveUnusedTexts, while the other commands pair, translate or prune dictionary lines and write
 * the result back. Two lists are shared state: `Ignored`, loaded by SetIgnoredFileName and
 * consulted by PrepareTranslated and FindInexactTexts, and `Untranslated`, filled by
 * ExtractGlobalUnitStrings and written by SaveUntranslated.
 */
#include "DictionaryTools.h"

#include "SourceTexts.h"

#include "common/CodePages.h"
#include "common/Conversions.h"
#include "common/Translator.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>

#include <memory>

namespace {

// The prefix carries the opening quote and the closing quote is appended; the text itself is not
// escaped, so EntryLine("PLK: \"", "Zapisz") gives PLK: "Zapisz".
QString EntryLine(const char* prefix, const QString& text)
{
    return QLatin1String(prefix) + text + u'"';
}

// One dictionary entry is three lines: the Polish line, the English line and an empty separator
// line.
void AppendEntry(QStringList& out, const QString& plk, const QString& enu)
{
    out << EntryLine("PLK: \"", plk) << EntryLine("ENU: \"", enu) << QString();
}

// Sources are read as UTF-8, not through the dictionary decoder that ReadLines uses. An unreadable
// source throws and so aborts the whole collection.
QString ReadSource(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw EDictionaryToolError(QStringLiteral("Cannot read %1: %2").arg(path, f.errorString()));
    return QString::fromUtf8(f.readAll());
}

// Deletes a file when it goes out of scope, whatever happened before.
struct TRemoveAtExit {
    QString Path;
    // The result of the removal is not checked, so a file that is already gone raises nothing.
    ~TRemoveAtExit() { QFile::remove(Path); }
};

} // namespace

TDictionaryTools::TDictionaryTools(const QString& sourceRoot, const QString& workFolder)
    : FSourceRoot(sourceRoot), FWorkFolder(workFolder)
{
}

QString TDictionaryTools::WorkFile(const QString& fileName) const
{
    return QDir(FWorkFolder).absoluteFilePath(fileName);
}

QStringList TDictionaryTools::ReadLines(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw EDictionaryToolError(QStringLiteral("Cannot open %1: %2").arg(path, f.errorString()));
    return SplitDictionaryLines(DecodeDictionaryText(f.readAll()));
}

// Every line, the last included, gets CR LF, and an empty list gives an empty file. QSaveFile
// writes to a temporary file and replaces the target only on commit, so a failed open, short write
// or commit leaves the old file as it was and throws.
void TDictionaryTools::WriteLines(const QString& path, const QStringList& lines)
{
    QByteArray bytes;
    for (const QString& line : lines) {
        bytes += CodePages::TextToWin1250(line);
        bytes += "\r\n";
    }
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
        throw EDictionaryToolError(QStringLiteral("Cannot write %1: %2").arg(path, f.errorString()));
}

void TDictionaryTools::SetIgnoredFileName(const QString& fileName)
{
    // An unchanged name returns at once. PrepareTranslated and FindInexactTexts both set
    // IGNORED.TXT, so the file is read only the first time, and edits made to it later are not
    // seen until another name is set.
    if (fileName == FIgnoredFileName)
        return;
    FIgnoredFileName = fileName;
    // The list is cleared before the existence check, so a name whose file is missing leaves it
    // empty.
    Ignored.clear();
    const QString path = WorkFile(fileName);
    if (QFileInfo::exists(path))
        Ignored = ReadLines(path);
}

void TDictionaryTools::SaveUntranslated(const QString& fileName) const
{
    WriteLines(WorkFile(fileName), Untranslated);
}

QStringList TDictionaryTools::CollectStrings() const
{
    // Texts are put into the dictionary notation before filtering and de-duplication, so "A\r\nB"
    // and "A\nB" count as one text. The first occurrence keeps its place, and unit texts come
    // before form texts.
    QStringList texts;
    QSet<QString> seen;
    const auto add = [&](const QString& text) {
        const QString t = SourceTexts::ToNotation(text);
        if (SourceTexts::IsTranslatable(t) && !seen.contains(t)) {
            seen.insert(t);
            texts << t;
        }
    };
    const QDir root(FSourceRoot);
    for (const QString& file : SourceTexts::UnitSources(FSourceRoot))
        for (const TUnitTextDeclaration& d : SourceTexts::ScanUnitTexts(ReadSource(root.filePath(file))))
            add(d.Polish);
    for (const QString& file : SourceTexts::FormDefinitions(FSourceRoot))
        for (const QString& text : SourceTexts::ScanFormTexts(ReadSource(root.filePath(file))))
            add(text);
    return texts;
}

void TDictionaryTools::ExtractStringsFromFiles(const QString& fileName) const
{
    WriteLines(WorkFile(fileName), CollectStrings());
}

void TDictionaryTools::ExtractGlobalUnitStrings(const QString& fileName)
{
    // Replaces any earlier contents with the text of a C++ function that assigns each registered
    // unit text its translation, units and declarations in scan order.
    Untranslated.clear();
    const std::vector<TSourceUnit> units = SourceTexts::ListUnits(FSourceRoot);
    Untranslated << QStringLiteral("// The message texts each unit registers, in declaration order.");
    Untranslated << QStringLiteral("// Units:");
    for (const TSourceUnit& u : units)
        Untranslated << QStringLiteral("//   %1 (%2)").arg(u.Name, u.FileName);
    Untranslated << QString() << QStringLiteral("void TranslateGlobalUnitStrings()") << QStringLiteral("{");
    for (const TSourceUnit& u : units) {
        Untranslated << QStringLiteral("    // %1").arg(u.Name);
        for (const TUnitTextDeclaration& d : u.Texts) {
            const QString var = u.Name + QStringLiteral("::") + d.Variable;
            // QString::arg fills every occurrence of %1. For unit Main, variable rstrSave
            // registered as "Main.Save" with Polish "Zapisz", the line reads: Main::rstrSave =
            // Translated(Main::rstrSave); // Main.Save: "Zapisz".
            Untranslated << QStringLiteral("    %1 = Translated(%1); // %2: \"%3\"")
                                .arg(var, d.Unit, SourceTexts::ToNotation(d.Polish));
        }
    }
    Untranslated << QStringLiteral("}");
    SaveUntranslated(fileName);
}

bool TDictionaryTools::PrepareDictionary(const QString& plkFile, const QString& enuFile, const QString& dictFile,
                                         QString* why) const
{
    const QStringList plk = ReadLines(WorkFile(plkFile));
    const QStringList enu = ReadLines(WorkFile(enuFile));
    QStringList out;
    // Line i of the Polish file is paired with line i of the English file, so only equal line
    // counts can pair at all.
    const bool aligned = plk.size() == enu.size();
    if (aligned) {
        for (qsizetype i = 0; i < plk.size(); ++i) {
            // Lines of one character or less after TDictionary::TrimControl give no entry.
            if (TDictionary::TrimControl(plk[i]).size() <= 1)
                continue;
            // The Polish line's outer spaces are put around the trimmed English line: "  Zapisz "
            // with "Save" gives "  Save ". An English line equal to the Polish one adds no entry.
            const QString english = TConverter::LeadingSpacesOf(plk[i]) + TDictionary::TrimControl(enu[i]) +
                                    TConverter::TrailingSpacesOf(plk[i]);
            if (english != plk[i])
                AppendEntry(out, plk[i], english);
        }
    } else if (why) {
        *why = QStringLiteral("%1 has %2 lines and %3 has %4: the lines do not pair up, %5 was written empty.")
                   .arg(plkFile)
                   .arg(plk.size())
                   .arg(enuFile)
                   .arg(enu.size())
                   .arg(dictFile);
    }
    // The file is written in both cases, so on a line-count mismatch an existing dictionary file
    // is replaced by an empty one.
    WriteLines(WorkFile(dictFile), out);
    return aligned;
}

void TDictionaryTools::PrepareTranslated(const QString& untranslatedFile, const QString& translatedFile,
                                         const QString& dictionaryFile)
{
    TTranslator translator;
    translator.SetDictionaryFileName(WorkFile(dictionaryFile));
    SetIgnoredFileName(QStringLiteral("IGNORED.TXT"));
    translator.SetLanguage(TLanguage::English);

    QStringList remaining;
    QStringList translated;
    QStringList toTranslate;
    // The files are written in this order: translations, lines still to translate, and last the
    // input file itself, rewritten from `remaining`.
    const auto writeAll = [&] {
        WriteLines(WorkFile(translatedFile), translated);
        WriteLines(WorkFile(QStringLiteral("TO_TRANSLATE.TXT")), toTranslate);
        WriteLines(WorkFile(untranslatedFile), remaining);
    };
    try {
        const QStringList lines = ReadLines(WorkFile(untranslatedFile));
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const QString& line = lines[i];
            QString text = line;
            // The notation markers are turned back into the characters the dictionary matches. The
            // translation is put back into the notation before it is written.
            text.replace(QLatin1String("<CRLF>"), QLatin1String("\r\n"));
            text.replace(QLatin1String("<NBSP>"), QString(QChar(0x00A0)));
            const QString english = translator.Translated(text, true);
            // A result equal to the trimmed input means no translation was found. Such lines go to
            // TO_TRANSLATE.TXT unless they are ignored, and ignored ones appear in no output file.
            if (english != TDictionary::TrimControl(text)) {
                // The original line's outer spaces surround the translation, as in
                // PrepareDictionary.
                translated << TConverter::LeadingSpacesOf(line) + SourceTexts::ToNotation(english) +
                                  TConverter::TrailingSpacesOf(line);
                remaining << line;
            } else if (!IsIgnored(line)) {
                toTranslate << line;
            }
        }
    } catch (...) {
        writeAll();
        throw;
    }
    writeAll();
}

int TDictionaryTools::FindInexactTexts(const QString& textsFile, const QString& dictionaryFile,
                                       const QString& inexactFile)
{
    SetIgnoredFileName(QStringLiteral("IGNORED.TXT"));
    const QString dictPath = WorkFile(dictionaryFile);
    QFile f(dictPath);
    if (!f.open(QIODevice::ReadOnly))
        throw EDictionaryToolError(QStringLiteral("Cannot open %1: %2").arg(dictPath, f.errorString()));
    // Escapes left as written: the texts are in the same notation.
    const auto dict = TDictionary::Parse(f.readAll(), dictPath, false);
    // These are the exact Polish keys. A line equal to one of them is translated by an exact
    // lookup and is not reported.
    QSet<QString> keys;
    for (const TDictionaryEntry& e : dict->Entries())
        keys.insert(e.PLK);
    QStringList inexact;
    for (const QString& line : ReadLines(WorkFile(textsFile))) {
        if (keys.contains(line) || IsIgnored(line))
            continue;
        // Known without its blanks, with another wording.
        const QString trimmed = TDictionary::TrimControl(line);
        // A trimmed result equal to the trimmed line is treated as not found and left out. Any
        // other result means the text is known only in some other spacing.
        if (TDictionary::TrimControl(dict->Lookup(line, true, true)) != trimmed)
            inexact << line;
    }
    WriteLines(WorkFile(inexactFile), inexact);
    return static_cast<int>(inexact.size());
}

void TDictionaryTools::RemoveUnusedTexts(const QString& dictionaryFile, const QString& clearedDictionaryFile) const
{
    const QString dictPath = WorkFile(dictionaryFile);
    TTranslator translator;
    translator.SetDictionaryFileName(dictPath); // writes the carried dictionary when missing
    QFile f(dictPath);
    if (!f.open(QIODevice::ReadOnly))
        throw EDictionaryToolError(QStringLiteral("Cannot open %1: %2").arg(dictPath, f.errorString()));
    const auto raw = TDictionary::Parse(f.readAll(), dictPath, false);

    const QString usedPath = WorkFile(QStringLiteral("USED.TXT"));
    // The used texts make a round trip through USED.TXT, encoded and decoded like every other work
    // file, before they are compared with the Polish keys.
    ExtractStringsFromFiles(usedPath);
    // The guard is made only after the file exists, and it removes the file on return or on any
    // later exception.
    const TRemoveAtExit removeUsed{usedPath};
    const QStringList used = ReadLines(usedPath);

    // The first entry of each Polish text (walking backwards, the first wins).
    QHash<QString, int> first;
    // insert replaces an existing key, so walking backwards leaves the lowest index: entries 2 and
    // 5 with the same Polish text map to 2.
    for (int i = raw->Count() - 1; i >= 0; --i)
        first.insert(raw->Entries()[static_cast<size_t>(i)].PLK, i);
    QStringList out;
    // The output follows the order of the used texts. Used texts absent from the dictionary are
    // dropped, and so are later duplicate entries.
    for (const QString& text : used) {
        const auto it = first.constFind(text);
        if (it != first.constEnd()) {
            const TDictionaryEntry& e = raw->Entries()[static_cast<size_t>(*it)];
            AppendEntry(out, e.PLK, e.ENU);
        }
    }
    WriteLines(WorkFile(clearedDictionaryFile), out);
}
