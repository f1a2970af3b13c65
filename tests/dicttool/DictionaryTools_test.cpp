// The developers' dictionary tools over small source trees and files; written
// files are decoded with iconv, an independent reader of Windows-1250.
#include "DictionaryTools.h"
#include "SourceTexts.h"

#include "support/TempFolderTest.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>

using TempFolder::ReadFile;
using TempFolder::WriteFile;

namespace {

// The UTF-8 text of a Windows-1250 file, decoded by iconv.
QString Iconv(const QString& path)
{
    // Iconv runs the system iconv as a separate process, converting from CP1250 to UTF-8, so the
    // decoding does not depend on the tool's own code.
    QProcess p;
    p.start(QStringLiteral("iconv"), {QStringLiteral("-f"), QStringLiteral("CP1250"), QStringLiteral("-t"),
                                      QStringLiteral("UTF-8"), path});
    // A start failure, a run past eight minutes (8 * 60 * 1000 ms) or a nonzero exit gives a
    // marker text instead of an empty one, so the comparison fails with the reason visible.
    if (!p.waitForFinished(8 * 60 * 1000) || p.exitCode() != 0)
        return QStringLiteral("<iconv failed>");
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Every line ends with CR LF, the last included; the lines without them.
QStringList CrLfLines(const QString& text)
{
    // A non-empty text not ending in CR LF becomes one marker line. Empty text passes: the split
    // gives one empty element, which the next step removes, leaving no lines.
    if (!text.isEmpty() && !text.endsWith(QLatin1String("\r\n")))
        return {QStringLiteral("<no CR LF at the end>")};
    // Splitting "a\r\nb\r\n" gives "a", "b" and an empty last element from the final CR LF;
    // removing that element leaves "a", "b".
    QStringList lines = text.split(QLatin1String("\r\n"));
    lines.removeLast();
    // Any CR or LF still inside a line was not part of a CR LF pair.
    for (const QString& l : lines)
        if (l.contains(u'\r') || l.contains(u'\n'))
            return {QStringLiteral("<a bare CR or LF>")};
    return lines;
}

// FTools is declared after both folders, so they exist before its initializer reads their paths;
// each test gets fresh, empty folders.
class DictionaryToolsTest : public ::testing::Test {
protected:
    QTemporaryDir FSources;
    QTemporaryDir FWork;
    TDictionaryTools FTools{FSources.path(), FWork.path()};

    // Source and Work write the given bytes as they are: UTF-8 text for sources, and raw
    // Windows-1250 bytes where a test writes escapes such as \xF1.
    void Source(const QString& relative, const char* utf8) { WriteFile(FSources.filePath(relative), utf8); }
    void Work(const QString& name, const char* utf8) { WriteFile(FWork.filePath(name), utf8); }
    // Lines checks CR LF endings on the iconv-decoded file, so a wrong encoding or line ending
    // fails the comparison.
    QStringList Lines(const QString& name) { return CrLfLines(Iconv(FWork.filePath(name))); }
};

// The expected list shows unit texts of all files, in path order (a/First before b/Second), ahead
// of form texts. Repeats are dropped: rstrDup's "Pierwszy" and the form's CR LF text. Also absent:
// texts in comments or extern declarations, the empty text, "123 %", the Ok and OK variants, the
// object name, the tab title and the setText in a/Logic.cpp.
TEST_F(DictionaryToolsTest, ExtractCollectsUnitAndFormTextsOnceInFileOrder)
{
    Source("b/Second.cpp", R"src(
TUnitText rstrB{"Second", "Zapis\r\n" "drugi"};
TUnitText rstrDup{"Second", "Pierwszy"};
)src");
    Source("a/First.cpp", R"src(
#include "x.h" // "not a text"
extern TUnitText rstrElsewhere;
/* TUnitText rstrComment{"First", "W komentarzu"}; */
TUnitText rstrA{"First", "Pierwszy"};
TUnitText rstrOk{"First", "Ok"};
TUnitText rstrDigits{"First", "123 %"};
TUnitText rstrNbsp{"First", "Kwota\u00a0brutto"};
TUnitText rstrEmpty{"First", ""};
)src");
    Source("a/gui/Form.cpp", R"src(
    setObjectName(QStringLiteral("FormName"));
    setWindowTitle(QStringLiteral("Ustawienia"));
    auto* c = new QCheckBox(QStringLiteral("Pomi\u0144 "
                                           "uszkodzone"), this);
    c->setToolTip(QStringLiteral("OK"));
    auto* b = new QPushButton(QStringLiteral("ok"));
    b->setText(QStringLiteral("Zapis\r\ndrugi"));
    label->setText(Format(rstrA, 1));
    tabs->addTab(page, QStringLiteral("Strona"));
    Log = Check(this, "ShowLogOnError", QStringLiteral("Pokaż log"), Qt::Checked);
    auto* cancel = new QPushButton(QStringLiteral("   OK"));
)src");
    Source("a/Logic.cpp", "void f() { x.setText(QStringLiteral(\"Nie forma\")); }\n");

    FTools.ExtractStringsFromFiles(QStringLiteral("OUT.TXT"));
    // A non-breaking space and a CR LF inside a text appear as <NBSP> and <CRLF>, so each text
    // stays on one line.
    EXPECT_EQ(Lines("OUT.TXT"), (QStringList{"Pierwszy", "Kwota<NBSP>brutto", "Zapis<CRLF>drugi", "Ustawienia",
                                             "Pomiń uszkodzone", "Pokaż log"}));
    // Windows-1250 bytes, not UTF-8.
    EXPECT_TRUE(ReadFile(FWork.filePath("OUT.TXT")).contains("Pomi\xF1 "));
}

// Empty.cpp has no texts and Alpha.h only an extern declaration, so neither is listed. Mid comes
// before Zeta. Zeta's first text is rstrZ2, its first declaration, whose unit is given through the
// Unit constant.
TEST_F(DictionaryToolsTest, UnitListingKeepsDeclarationOrderAndLeavesOutUnitsWithoutTexts)
{
    Source("a/Empty.cpp", "int x = 1;\n");
    Source("a/Alpha.h", "extern TUnitText rstrZ1;\n");
    Source("z/Zeta.cpp", "namespace {\nconst char* const Unit = \"Z\";\n}\n"
                         "TUnitText rstrZ2{Unit, \"Drugi\"};\nTUnitText rstrZ1{\"Z\", \"Pierwszy\"};\n");
    Source("m/Mid.cpp", "TUnitText rstrM{\n    \"Mid.Unit\",\n    \"Linia\\r\\n\"\n    \"druga\"};\n");

    const std::vector<TSourceUnit> units = SourceTexts::ListUnits(FSources.path());
    ASSERT_EQ(units.size(), 2u);
    EXPECT_EQ(units[0].FileName, "m/Mid.cpp");
    EXPECT_EQ(units[1].Texts[0].Variable, "rstrZ2");

    // The written lines also equal FTools.Untranslated. Each file gets a "// name" comment, and
    // each text a Translated assignment followed by its unit and escaped Polish text.
    FTools.ExtractGlobalUnitStrings(QStringLiteral("UNITS.TXT"));
    const QStringList lines = Lines("UNITS.TXT");
    EXPECT_EQ(lines, FTools.Untranslated);
    const QString text = lines.join(u'\n');
    EXPECT_FALSE(text.contains(QLatin1String("Empty")));
    EXPECT_TRUE(text.contains(QLatin1String("    // Mid\n    Mid::rstrM = Translated(Mid::rstrM); // Mid.Unit: "
                                            "\"Linia<CRLF>druga\"\n    // Zeta\n"
                                            "    Zeta::rstrZ2 = Translated(Zeta::rstrZ2); // Z: \"Drugi\"\n"
                                            "    Zeta::rstrZ1 = Translated(Zeta::rstrZ1); // Z: \"Pierwszy\"\n}")))
        << text.toStdString();
}

// Line i of PLK.TXT pairs with line i of ENU.TXT. The Polish blanks are copied onto the English
// text: "  Zapisz  " gives "  Save  ", and "Yes  " loses its own. The pair "A"/"B" is dropped as
// one character each, and "PLU"/"  PLU " as equal once blanks are set aside.
TEST_F(DictionaryToolsTest, PrepareDictionaryRestoresBlanksAndDropsEqualAndOneCharacterPairs)
{
    Work("PLK.TXT", "  Zapisz  \r\nTak\r\nA\r\nPLU\r\nPomi\xF1<CRLF>dane\r\n");
    Work("ENU.TXT", "Save\r\nYes  \r\nB\r\n  PLU \r\nSkip<CRLF>data\r\n");
    EXPECT_TRUE(FTools.PrepareDictionary("PLK.TXT", "ENU.TXT", "DICT.TXT"));
    EXPECT_EQ(Lines("DICT.TXT"), (QStringList{"PLK: \"  Zapisz  \"", "ENU: \"  Save  \"", "", "PLK: \"Tak\"",
                                              "ENU: \"Yes\"", "", "PLK: \"Pomiń<CRLF>dane\"",
                                              "ENU: \"Skip<CRLF>data\"", ""}));

    // Five Polish lines against one English line: the call returns false, gives the counts in why,
    // and leaves DICT.TXT reading as empty.
    Work("ENU.TXT", "Save\r\n");
    QString why;
    EXPECT_FALSE(FTools.PrepareDictionary("PLK.TXT", "ENU.TXT", "DICT.TXT", &why));
    EXPECT_TRUE(why.contains(QLatin1String("5 lines"))) << why.toStdString();
    EXPECT_EQ(ReadFile(FWork.filePath("DICT.TXT")), QByteArray());
}

// A text known to the dictionary, even with other blanks ("  Zapisz "), stays in UNTR.TXT,
// rewritten in place. Its translation goes to the same line of TR.TXT with the Polish blanks. The
// unknown "Nowy" goes to TO_TRANSLATE.TXT, and "Stawka" from IGNORED.TXT goes to no file.
TEST_F(DictionaryToolsTest, PrepareTranslatedSplitsAlignedAndLeavesIgnoredOut)
{
    Work("DICT.TXT", "PLK: \"Zapisz\"\r\nENU: \"Save\"\r\n\r\nPLK: \"Linia<CRLF>druga\"\r\nENU: \"Line<CRLF>two\"\r\n\r\n");
    Work("IGNORED.TXT", "Stawka\r\n");
    Work("UNTR.TXT", "Nowy\r\n  Zapisz \r\nStawka\r\nLinia<CRLF>druga\r\n");
    FTools.PrepareTranslated("UNTR.TXT", "TR.TXT", "DICT.TXT");
    EXPECT_EQ(Lines("UNTR.TXT"), (QStringList{"  Zapisz ", "Linia<CRLF>druga"}));
    EXPECT_EQ(Lines("TR.TXT"), (QStringList{"  Save ", "Line<CRLF>two"}));
    EXPECT_EQ(Lines("TO_TRANSLATE.TXT"), QStringList{"Nowy"});
}

// A missing input throws EDictionaryToolError, yet all three files read as empty afterwards.
TEST_F(DictionaryToolsTest, PrepareTranslatedWritesItsFilesWhenAStepFails)
{
    Work("DICT.TXT", "PLK: \"Zapisz\"\r\nENU: \"Save\"\r\n\r\n");
    EXPECT_THROW(FTools.PrepareTranslated("MISSING.TXT", "TR.TXT", "DICT.TXT"), EDictionaryToolError);
    for (const char* name : {"MISSING.TXT", "TR.TXT", "TO_TRANSLATE.TXT"})
        EXPECT_EQ(ReadFile(FWork.filePath(name)), QByteArray()) << name;
}

TEST_F(DictionaryToolsTest, FindInexactListsTextsTheProgramWouldLeavePolish)
{
    // The program looks texts up exactly; "prepare-translated" also matches
    // them without their blanks, so only this pass catches "   Anuluj".
    Work("DICT.TXT", "PLK: \"Anuluj   \"\r\nENU: \"Cancel   \"\r\n\r\n"
                     "PLK: \"Zapisz\"\r\nENU: \"Save\"\r\n\r\n"
                     "PLK: \"Linia<CRLF>druga\"\r\nENU: \"Line<CRLF>two\"\r\n\r\n"
                     "PLK: \"    Format: \"\r\nENU: \"    Format: \"\r\n\r\n"
                     "PLK: \"Stawka\"\r\nENU: \"Rate\"\r\n\r\n");
    // Only " Stawka", with its leading blank, is listed as kept in both languages.
    Work("IGNORED.TXT", " Stawka\r\n");
    const struct {
        const char* Text;
        bool Inexact;
    } cases[] = {
        {"   Anuluj", true},         // known only as "Anuluj   "
        {"Anuluj", true},            // without any blanks
        {"Anuluj   ", false},        // exactly as written
        {"Zapisz", false},           // exactly as written
        {"Zapisz ", true},           // a trailing blank too many
        {"Linia<CRLF>druga", false}, // escapes compared as written
        {"    Format: ", false},     // an entry the same in both languages
        {"Format:", false},          // the same in both languages: nothing to miss
        {"Nowy", false},             // unknown: left to "prepare-translated"
        {" Stawka", false},          // listed as kept in both languages
    };
    // TEXTS.TXT holds every case text with CR LF endings. The expected list holds the inexact ones
    // in case order.
    QByteArray texts;
    QStringList expected;
    for (const auto& c : cases) {
        texts += QByteArray(c.Text) + "\r\n";
        if (c.Inexact)
            expected << QString::fromLatin1(c.Text);
    }
    Work("TEXTS.TXT", texts.constData());
    // The returned count equals the number of lines written.
    EXPECT_EQ(FTools.FindInexactTexts("TEXTS.TXT", "DICT.TXT", "INEXACT.TXT"), expected.size());
    EXPECT_EQ(Lines("INEXACT.TXT"), expected);
}

// Source texts with C escapes match entries written with <CRLF>. Only the first "Zapisz" entry
// (Save) is kept, and unused entries are dropped. The output puts the CR LF entry first, unlike
// the dictionary's order.
TEST_F(DictionaryToolsTest, RemoveUnusedKeepsTheFirstEntryOfEachUsedTextRaw)
{
    Source("U.cpp", "TUnitText rstrA{\"U\", \"Linia\\r\\ndruga\"};\nTUnitText rstrB{\"U\", \"Zapisz\"};\n");
    Work("DICT.TXT", "PLK: \"Zapisz\"\r\nENU: \"Save\"\r\n\r\nPLK: \"Nieu\xBFywany\"\r\nENU: \"Unused\"\r\n\r\n"
                     "PLK: \"Linia<CRLF>druga\"\r\nENU: \"Line<CRLF>two\"\r\n\r\n"
                     "PLK: \"Zapisz\"\r\nENU: \"Store\"\r\n\r\n");
    FTools.RemoveUnusedTexts("DICT.TXT", "CLEARED.TXT");
    EXPECT_EQ(Lines("CLEARED.TXT"), (QStringList{"PLK: \"Linia<CRLF>druga\"", "ENU: \"Line<CRLF>two\"", "",
                                                 "PLK: \"Zapisz\"", "ENU: \"Save\"", ""}));
    EXPECT_FALSE(QFileInfo::exists(FWork.filePath("USED.TXT")));

    // The output cannot be written (a folder stands there): no USED.TXT left either.
    QDir(FWork.path()).mkdir("BLOCKED.TXT");
    // With a folder in place of the output file the call throws, and USED.TXT is again absent.
    EXPECT_THROW(FTools.RemoveUnusedTexts("DICT.TXT", "BLOCKED.TXT"), EDictionaryToolError);
    EXPECT_FALSE(QFileInfo::exists(FWork.filePath("USED.TXT")));
}

} // namespace
