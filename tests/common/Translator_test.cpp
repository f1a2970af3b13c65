/*
 * Tests the Polish–English translation layer from the dictionary file up to live windows.
 * TDictionary::Parse turns the file's bytes into PLK/ENU entries and refuses any entry whose
 * English text would not format with the Polish arguments; Lookup finds a text in either
 * direction. CreateTranslator loads the dictionary from the user's configuration folder, or writes
 * the carried one there first. SetLanguage then retranslates the registered unit texts, the
 * windows passed to RegisterLanguageWindow and Qt's own catalogue. The fixture points
 * XDG_CONFIG_HOME at a temporary folder and returns everything to Polish after each test, so no
 * test depends on another's state.
 */
#include "common/Format.h"
#include "common/Translator.h"
#include "common/UnitText.h"
#include "common/gui/Translation.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <functional>
#include <iterator>
#include <optional>

namespace {

// Message texts of a unit, registered as every unit does.
TUnitText rstrTrInfo{"TranslatorTest", "Informacja"};
// Nieznana and Nieznany share one English text in the dictionary, so switching back must restore
// each from its own Polish wording rather than from a reverse lookup.
TUnitText rstrTrUnknownF{"TranslatorTest", "Nieznana"};
TUnitText rstrTrUnknownM{"TranslatorTest", "Nieznany"};
TUnitText rstrTrFormat{"TranslatorTest", "Plik %s ma %d bajtów."};
// Its dictionary entry changes a placeholder, so the entry is refused and this text stays Polish
// in English.
TUnitText rstrTrBadFormat{"TranslatorTest", "Rekord %d z %d"};
// Absent from the dictionary, so it keeps its Polish wording in English.
TUnitText rstrTrMissing{"TranslatorTest", "Tekst spoza słownika"};
// An empty text stays empty in both languages.
TUnitText rstrTrEmpty{"TranslatorTest", ""};
// Holds a real CRLF, which must match the <CRLF> escape written in the dictionary.
TUnitText rstrTrLines{"TranslatorTest", "Pierwsza linia\r\nDruga linia"};

// Prefixes the UTF-8 byte-order mark; without it Parse reads the bytes as Windows-1250, as the
// character-for-character test shows.
QByteArray Utf8Dict(const char* text)
{
    return QByteArray("\xEF\xBB\xBF") + QByteArray(text);
}

// UTF-8 (with a byte-order mark) keeps the Polish letters readable here; the
// Windows-1250 reading is tested on its own.
const char* const TestDictionary = "PLK: \"Informacja\"\r\nENU: \"Information\"\r\n\r\n"
                                   "PLK: \"Nieznany\"\r\nENU: \"Unknown\"\r\n\r\n"
                                   "PLK: \"Nieznana\"\r\nENU: \"Unknown\"\r\n\r\n"
                                   "PLK: \"Plik %s ma %d bajtów.\"\r\nENU: \"File %s has %d bytes.\"\r\n\r\n"
                                   "PLK: \"Rekord %d z %d\"\r\nENU: \"Record %s of %d\"\r\n\r\n"
                                   "PLK: \"Pierwsza linia<CRLF>Druga linia\"\r\nENU: \"First line<CRLF>Second line\"\r\n\r\n"
                                   "PLK: \"Okno testowe\"\r\nENU: \"Test window\"\r\n\r\n"
                                   "PLK: \"Podpowiedź\"\r\nENU: \"Hint\"\r\n\r\n"
                                   "PLK: \"Zamknij\"\r\nENU: \"Close\"\r\n\r\n"
                                   "PLK: \"Ustawienia\"\r\nENU: \"Settings\"\r\n\r\n"
                                   "PLK: \"Wpisz nazwę\"\r\nENU: \"Enter a name\"\r\n\r\n"
                                   "PLK: \"Pierwsza\"\r\nENU: \"First\"\r\n\r\n"
                                   "PLK: \"Druga\"\r\nENU: \"Second\"\r\n\r\n"
                                   "PLK: \"Ogólne\"\r\nENU: \"General\"\r\n\r\n"
                                   "PLK: \"Plik\"\r\nENU: \"File\"\r\n\r\n"
                                   "PLK: \"Otwórz\"\r\nENU: \"Open\"\r\n\r\n";

// One loader input: errorLine is the zero-based index of the line Parse must reject, and entries
// is the count expected when the file loads.
struct LoaderCase {
    const char* name;
    QByteArray bytes;
    int errorLine; // -1: loads
    // Checked only when errorLine is -1.
    int entries;
};

// ---- Loader ------------------------------------------------------------------

TEST(Dictionary, LoaderCases)
{
    // Line indices count from zero, so the ENG line is index 1 and the PLX line that opens the
    // second entry is index 3. An entry counts only once its empty separator line is read, and a
    // single stray last line is ignored.
    const LoaderCase cases[] = {
        {"two entries", "PLK: \"a\"\r\nENU: \"b\"\r\n\r\nPLK: \"c\"\r\nENU: \"d\"\r\n\r\n", -1, 2},
        {"lower-case prefixes", "plk: \"a\"\r\nEnU: \"b\"\r\n\r\n", -1, 1},
        {"prefix alone is an empty text", "PLK: \"\r\nENU: \"\r\n\r\n", -1, 1},
        {"ENG instead of ENU", "PLK: \"a\"\r\nENG: \"b\"\r\n\r\n", 1, 0},
        {"blank on the separator line", "PLK: \"a\"\r\nENU: \"b\"\r\n \r\n", 2, 0},
        {"blank after the closing quote", "PLK: \"a\" \r\nENU: \"b\"\r\n\r\n", 0, 0},
        {"missing closing quote", "PLK: \"a\"\r\nENU: \"b\r\n\r\n", 1, 0},
        {"prefix without blank", "PLK:\"a\"\r\nENU: \"b\"\r\n\r\n", 0, 0},
        {"bad line in the second entry", "PLK: \"a\"\r\nENU: \"b\"\r\n\r\nPLX: \"c\"\r\nENU: \"d\"\r\n\r\n", 3, 0},
        {"last entry without separator is not loaded", "PLK: \"a\"\r\nENU: \"b\"\r\n\r\nPLK: \"c\"\r\nENU: \"d\"\r\n",
         -1, 1},
        {"one stray line at the end is ignored", "PLK: \"a\"\r\nENU: \"b\"\r\n\r\ngarbage", -1, 1},
        {"line feeds alone end lines too", "PLK: \"a\"\nENU: \"b\"\n\n", -1, 1},
        {"empty file", "", -1, 0},
        {"duplicates are kept in file order", "PLK: \"a\"\r\nENU: \"x\"\r\n\r\nPLK: \"b\"\r\nENU: \"x\"\r\n\r\n", -1, 2},
    };
    for (const LoaderCase& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.errorLine < 0) {
            std::shared_ptr<const TDictionary> d;
            // Parse returns a shared read-only dictionary, and a loading case must not throw.
            ASSERT_NO_THROW(d = TDictionary::Parse(c.bytes, QStringLiteral("DICT.TXT")));
            EXPECT_EQ(d->Count(), c.entries);
        } else {
            try {
                // A full path is passed so that the check below sees it quoted back in the
                // message.
                TDictionary::Parse(c.bytes, QStringLiteral("/tmp/x/DICT.TXT"));
                ADD_FAILURE() << "no error";
            } catch (const EInvalidDictionaryLine& e) {
                // The message is Polish, names the file as passed to Parse and ends with the
                // zero-based line index.
                EXPECT_EQ(e.Message(),
                          QStringLiteral("Błędna linia słownika /tmp/x/DICT.TXT. Indeks linii = %1").arg(c.errorLine));
                EXPECT_STREQ(e.ClassName(), "EInvalidDictionaryLine");
            }
        }
    }
}

TEST(Dictionary, TextsAreTakenCharacterForCharacter)
{
    // Everything between the opening quote and the final quote on the line is kept, so trailing
    // blanks and inner quotes survive. <CRLF> becomes a line break and <NBSP> a no-break space,
    // and prefixes match in any case.
    const auto d = TDictionary::Parse(
        "plk: \"dla producenta \"\r\nENU: \"for the producer \"\r\n\r\n"
        "PLK: \"Kod \"%s\" błędny<CRLF>koniec<NBSP>!\"\r\nENU: \"Code \"%s\" wrong<CRLF>end<NBSP>!\"\r\n\r\n"
        "PLK: \"<crlf>\"\r\nENU: \"x\"\r\n\r\n",
        QStringLiteral("D"));
    ASSERT_EQ(d->Count(), 3);
    EXPECT_EQ(d->Entries()[0].PLK, QStringLiteral("dla producenta "));
    EXPECT_EQ(d->Entries()[0].ENU, QStringLiteral("for the producer "));
    EXPECT_EQ(d->Entries()[1].ENU, QStringLiteral("Code \"%s\" wrong\r\nend\u00A0!"));
    EXPECT_EQ(d->Entries()[2].PLK, QStringLiteral("<crlf>")); // escapes are case-sensitive

    // Without a byte-order mark the bytes are read as Windows-1250.
    const auto cp = TDictionary::Parse(QByteArray("PLK: \"B\xB3\xB9" "d\"\r\nENU: \"Error\"\r\n\r\n"), QStringLiteral("D"));
    EXPECT_EQ(cp->Entries()[0].PLK, QStringLiteral("Błąd"));
    const auto u8 = TDictionary::Parse(Utf8Dict("PLK: \"Błąd\"\r\nENU: \"Error\"\r\n\r\n"), QStringLiteral("D"));
    EXPECT_EQ(u8->Entries()[0].PLK, QStringLiteral("Błąd"));
    // A UTF-16 byte-order mark followed by the text's code units, as the host holds them in
    // memory, is read as UTF-16.
    QByteArray u16("\xFF\xFE");
    const QString t = QStringLiteral("PLK: \"Błąd\"\r\nENU: \"Error\"\r\n\r\n");
    u16.append(reinterpret_cast<const char*>(t.utf16()), t.size() * 2);
    EXPECT_EQ(TDictionary::Parse(u16, QStringLiteral("D"))->Entries()[0].PLK, QStringLiteral("Błąd"));
}

// The second argument of Lookup picks the direction, Polish to English when true, and the third
// trims the query before matching. A text with no match comes back unchanged, or trimmed when
// trimming is on, so "  nic  " gives "nic".
TEST(Dictionary, LookupRules)
{
    const auto d = TDictionary::Parse(Utf8Dict(TestDictionary), QStringLiteral("D"));
    EXPECT_EQ(d->Lookup(QStringLiteral("Informacja"), true, false), QStringLiteral("Information"));
    // Matching is case-sensitive and, without trimming, sensitive to blanks.
    EXPECT_EQ(d->Lookup(QStringLiteral("informacja"), true, false), QStringLiteral("informacja"));
    EXPECT_EQ(d->Lookup(QStringLiteral(" Informacja"), true, false), QStringLiteral(" Informacja"));
    EXPECT_EQ(d->Lookup(QStringLiteral(" Informacja\t"), true, true), QStringLiteral("Information"));
    EXPECT_EQ(d->Lookup(QStringLiteral("  nic  "), true, true), QStringLiteral("nic"));
    // Two Polish texts share "Unknown": back into Polish the first one wins.
    EXPECT_EQ(d->Lookup(QStringLiteral("Nieznana"), true, false), QStringLiteral("Unknown"));
    // From English to Polish the earlier entry, Nieznany, is taken.
    EXPECT_EQ(d->Lookup(QStringLiteral("Unknown"), false, false), QStringLiteral("Nieznany"));
    // A line break written as <CRLF> matches a text of the program.
    EXPECT_EQ(d->Lookup(QStringLiteral("Pierwsza linia\r\nDruga linia"), true, false),
              QStringLiteral("First line\r\nSecond line"));

    // With trimming, an earlier entry that matches only once trimmed wins over
    // a later exact match, and gives its text trimmed.
    const auto t = TDictionary::Parse("PLK: \" a \"\r\nENU: \" x \"\r\n\r\nPLK: \"a\"\r\nENU: \"y\"\r\n\r\n",
                                      QStringLiteral("D"));
    // The query "a" equals the first entry's " a " once that is trimmed, and the first entry comes
    // first, so its " x " is returned trimmed.
    EXPECT_EQ(t->Lookup(QStringLiteral("a"), true, true), QStringLiteral("x"));
    // Without trimming only the second entry matches.
    EXPECT_EQ(t->Lookup(QStringLiteral("a"), true, false), QStringLiteral("y"));
    // An exact match returns the stored text with its blanks, even with trimming on.
    EXPECT_EQ(t->Lookup(QStringLiteral(" a "), true, true), QStringLiteral(" x "));
}

TEST(Dictionary, EntryWithChangedPlaceholdersIsRefused)
{
    const auto d = TDictionary::Parse(Utf8Dict(TestDictionary), QStringLiteral("D"));
    // Entry 4 (lines 12..14) turns "%d" into "%s": its English line is refused.
    EXPECT_EQ(d->RefusedLines(), QList<int>{13});
    // A refused entry answers in neither direction, so both of its texts come back unchanged.
    EXPECT_EQ(d->Lookup(QStringLiteral("Rekord %d z %d"), true, false), QStringLiteral("Rekord %d z %d"));
    EXPECT_EQ(d->Lookup(QStringLiteral("Record %s of %d"), false, false), QStringLiteral("Record %s of %d"));
    // The entry just before it, whose placeholders agree, still translates.
    EXPECT_EQ(d->Lookup(QStringLiteral("Plik %s ma %d bajtów."), true, false), QStringLiteral("File %s has %d bytes."));
}

TEST(Dictionary, EntryIsKeptExactlyWhenFormatTakesItsEnglishTextWithThePolishArguments)
{
    // Each Polish text (each once) with the arguments the program gives it; the
    // check of an entry must agree with Format itself ("%%" is a literal per
    // cent sign).
    const struct {
        const char* polish;
        const char* english;
        // Formats a text with the arguments the program passes to that Polish text; it is null
        // where the text is never formatted.
        std::function<QString(const QString&)> format;
    } cases[] = {
        {"Kwota %5.2f", "Amount %5.2f%", [](const QString& f) { return Format(f, 1.5); }},
        {"Kwota %5.2f%%", "Amount %5.2f%%", [](const QString& f) { return Format(f, 1.5); }},
        {"Suma %5.2f", "Sum %5.2f %%", [](const QString& f) { return Format(f, 1.5); }},
        {"Plik %s", "File % s", [](const QString& f) { return Format(f, QStringLiteral("a")); }},
        {"Folder %s", "100% folder %s", [](const QString& f) { return Format(f, QStringLiteral("a")); }},
        {"Archiwum %s", "Archive %s %q", [](const QString& f) { return Format(f, QStringLiteral("a")); }},
        {"Plik %s (%d)", "File %s (%d)", [](const QString& f) { return Format(f, QStringLiteral("a"), 1); }},
        {"Katalog %s (%d)", "Catalogue %s (%d) %", [](const QString& f) { return Format(f, QStringLiteral("a"), 1); }},
        {"Pozycja %*d", "Position %*d", [](const QString& f) { return Format(f, 4, 1); }},
        {"Wiersz %d", "Row %1000000d", [](const QString& f) { return Format(f, 1); }},
        // Never formatted: kept as it is, unless the English text has a
        // conversion the Polish one lacks.
        {"Postęp 50%", "Progress 50%", nullptr},
        {"Połowa 50%", "Half %s", nullptr},
    };
    // All cases go into one UTF-8 file, as one three-line entry each, in table order.
    QByteArray file("\xEF\xBB\xBF");
    for (const auto& c : cases)
        file += QByteArray("PLK: \"") + c.polish + "\"\r\nENU: \"" + c.english + "\"\r\n\r\n";
    const auto d = TDictionary::Parse(file, QStringLiteral("D"));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.english);
        const QString pl = QString::fromUtf8(c.polish), en = QString::fromUtf8(c.english);
        bool formats = true;
        // The expected verdict comes from Format itself: the Polish text must format, and the
        // English text is kept only if formatting it with the same arguments throws no
        // EConvertError.
        if (c.format) {
            EXPECT_NO_THROW(c.format(pl));
            try {
                c.format(en);
            } catch (const EConvertError&) {
                formats = false;
            }
        } else {
            // A text that is never formatted is refused only for a conversion the Polish one
            // lacks; in this table that is the %s of the last case.
            formats = !en.contains(QLatin1String("%s"));
        }
        EXPECT_EQ(!d->RefusedLines().contains(int(3 * i + 1)), formats);
        // A kept entry translates, and a refused one gives back the Polish text.
        EXPECT_EQ(d->Lookup(pl, true, false), formats ? en : pl);
    }
}

// ---- Translator and language switch -----------------------------------------

class TranslatorTest : public ::testing::Test {
protected:
    // Widgets need one QApplication per process, so it is made once and kept for every suite. argc
    // and argv are static because QApplication keeps referring to them while it exists.
    static void SetUpTestSuite()
    {
        static int argc = 1;
        static char name[] = "Translator_test";
        static char* argv[] = {name, nullptr};
        if (!QApplication::instance())
            new QApplication(argc, argv);
    }

    // Redirects XDG_CONFIG_HOME to this test's temporary folder, so DictionaryFilePath lies inside
    // it and each test starts without a dictionary file.
    void SetUp() override
    {
        ASSERT_TRUE(FHome.isValid());
        FOldXdg = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", FHome.path().toLocal8Bit());
    }

    void TearDown() override
    {
        // SetLanguage needs a live translator, so it runs before FreeTranslator; the Translator
        // check covers tests whose start failed.
        if (Translator && GetLanguage() != TLanguage::Polish)
            SetLanguage(TLanguage::Polish);
        FreeTranslator();
        // Returns the registered unit texts to Polish, so a later test sees their Polish wording
        // before any translator exists.
        UnitTexts::Retranslate(TLanguage::Polish, {});
        qputenv("XDG_CONFIG_HOME", FOldXdg);
    }

    void WriteDictionary(const QByteArray& bytes)
    {
        // Opening write-only truncates, so any earlier dictionary is replaced whole.
        QFile f(DictionaryFilePath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    QTemporaryDir FHome;
    // The XDG_CONFIG_HOME value from before the test, restored in TearDown.
    QByteArray FOldXdg;
};

// The dictionary carried in the program's Qt resources. It is empty if it cannot be read, and the
// first-start test rejects that.
QByteArray Carried()
{
    QFile f(QStringLiteral(":/DICTIONARY_TXT"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

TEST_F(TranslatorTest, FirstStartWritesTheCarriedDictionaryAndLaterStartsOnlyLoadIt)
{
    const QString path = DictionaryFilePath();
    // The file lies under <config home>/Velanto/ and is named DICT.TXT.
    EXPECT_TRUE(path.startsWith(FHome.path() + QStringLiteral("/Velanto/")));
    EXPECT_TRUE(path.endsWith(QStringLiteral("/DICT.TXT")));
    ASSERT_FALSE(QFile::exists(path));
    // With no file yet, creation writes the carried bytes out unchanged and loads them.
    CreateTranslator();
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray carried = Carried();
    ASSERT_FALSE(carried.isEmpty());
    EXPECT_EQ(f.readAll(), carried);
    f.close();
    // Each carried entry takes three CRLF-ended lines, so the entry count is a third of the CRLF
    // count.
    EXPECT_EQ(Translator->Dictionary()->Count(), carried.count("\r\n") / 3);
    EXPECT_EQ(GetLanguage(), TLanguage::Polish);

    // An edited file is loaded as it is and never overwritten.
    WriteDictionary(Utf8Dict(TestDictionary));
    CreateTranslator();
    // The test dictionary's 16 entries, the refused one included.
    EXPECT_EQ(Translator->Dictionary()->Count(), 16);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), Utf8Dict(TestDictionary));

    // The same name again does not read the file again.
    WriteDictionary("PLK: \"a\"\r\nENU: \"b\"\r\n\r\n");
    // Setting the path the translator already uses keeps the loaded dictionary, and the new
    // one-entry file is not read.
    Translator->SetDictionaryFileName(path);
    EXPECT_EQ(Translator->Dictionary()->Count(), 16);
}

TEST_F(TranslatorTest, MalformedDictionaryStopsTheStart)
{
    // The ENG prefix at line index 1 makes loading fail.
    WriteDictionary("PLK: \"a\"\r\nENG: \"b\"\r\n\r\n");
    try {
        CreateTranslator();
        ADD_FAILURE() << "no error";
    } catch (const EInvalidDictionaryLine& e) {
        // The error leaves CreateTranslator carrying the full path.
        EXPECT_EQ(e.Message(), QStringLiteral("Błędna linia słownika %1. Indeks linii = 1").arg(DictionaryFilePath()));
    }
    // A failed start leaves no translator behind.
    EXPECT_EQ(Translator, nullptr);
}

TEST_F(TranslatorTest, SwitchToEnglishAndBackOnRegisteredTexts)
{
    WriteDictionary(Utf8Dict(TestDictionary));
    CreateTranslator();
    // Polish texts are given as they are while the language is Polish.
    EXPECT_EQ(TranslateText(QStringLiteral("Informacja")), QStringLiteral("Informacja"));
    // In Polish, an English text known to the dictionary is given in Polish.
    EXPECT_EQ(TranslateText(QStringLiteral("Information")), QStringLiteral("Informacja"));

    SetLanguage(TLanguage::English);
    EXPECT_EQ(GetLanguage(), TLanguage::English);
    EXPECT_EQ(rstrTrInfo.Text(), QStringLiteral("Information"));
    EXPECT_EQ(rstrTrUnknownF.Text(), QStringLiteral("Unknown"));
    EXPECT_EQ(rstrTrFormat.Text(), QStringLiteral("File %s has %d bytes."));
    EXPECT_EQ(rstrTrBadFormat.Text(), QStringLiteral("Rekord %d z %d")); // refused entry
    EXPECT_EQ(rstrTrMissing.Text(), QStringLiteral("Tekst spoza słownika"));
    EXPECT_EQ(rstrTrEmpty.Text(), QString());
    EXPECT_EQ(rstrTrLines.Text(), QStringLiteral("First line\r\nSecond line"));
    EXPECT_EQ(TranslateText(QStringLiteral("Informacja")), QStringLiteral("Information"));
    // TranslateText does not trim, so a leading blank defeats the match.
    EXPECT_EQ(TranslateText(QStringLiteral(" Informacja")), QStringLiteral(" Informacja"));

    SetLanguage(TLanguage::Polish);
    // Every text gets its own Polish wording back, also where two Polish texts
    // share one English text.
    EXPECT_EQ(rstrTrInfo.Text(), QStringLiteral("Informacja"));
    EXPECT_EQ(rstrTrUnknownF.Text(), QStringLiteral("Nieznana"));
    EXPECT_EQ(rstrTrUnknownM.Text(), QStringLiteral("Nieznany"));
    EXPECT_EQ(rstrTrLines.Text(), QStringLiteral("Pierwsza linia\r\nDruga linia"));
    EXPECT_EQ(rstrTrEmpty.Text(), QString());
}

TEST_F(TranslatorTest, WithoutDictionaryFileTheLanguageStaysPolish)
{
    // This writes the carried dictionary, so English is available at first.
    CreateTranslator();
    SetLanguage(TLanguage::English);
    EXPECT_EQ(GetLanguage(), TLanguage::English);
    ASSERT_TRUE(QFile::remove(DictionaryFilePath()));
    SetLanguage(TLanguage::Polish);
    EXPECT_EQ(GetLanguage(), TLanguage::Polish);
    // With the file gone a switch to Polish still succeeds, but a switch to English is refused and
    // the language stays Polish.
    SetLanguage(TLanguage::English);
    EXPECT_EQ(GetLanguage(), TLanguage::Polish);
}

// ---- Windows -------------------------------------------------------------------

class TTestWindow : public QWidget {
public:
    // Holds one of each kind of text the translator rewrites: window title, label and tool tip,
    // button, group title, placeholder, combo items, tab text, menu title and action, all Polish
    // at first.
    TTestWindow()
    {
        setWindowTitle(QStringLiteral("Okno testowe"));
        auto* layout = new QVBoxLayout(this);
        Label = new QLabel(QStringLiteral("Informacja"), this);
        Label->setToolTip(QStringLiteral("Podpowiedź"));
        layout->addWidget(Label);
        Button = new QPushButton(QStringLiteral("Zamknij"), this);
        layout->addWidget(Button);
        Group = new QGroupBox(QStringLiteral("Ustawienia"), this);
        layout->addWidget(Group);
        Edit = new QLineEdit(Group);
        Edit->setText(QStringLiteral("Informacja")); // the user's input
        Edit->setPlaceholderText(QStringLiteral("Wpisz nazwę"));
        Combo = new QComboBox(Group);
        Combo->addItems({QStringLiteral("Pierwsza"), QStringLiteral("Druga"), QStringLiteral("Nieznana")});
        Combo->setCurrentIndex(1);
        Tabs = new QTabWidget(this);
        Tabs->addTab(new QWidget, QStringLiteral("Ogólne"));
        layout->addWidget(Tabs);
        Menu = new QMenu(QStringLiteral("Plik"), this);
        Action = Menu->addAction(QStringLiteral("Otwórz"));
        // It is not laid out; the test sets its text from code while in English, to see how the
        // switch back treats it.
        Status = new QLabel(QStringLiteral("Nieznany"), this);
    }

    // Counts the language-changed events that reach this window.
    bool event(QEvent* e) override
    {
        if (e->type() == LanguageChangedEventType)
            ++Notified;
        return QWidget::event(e);
    }

    QLabel* Label;
    QPushButton* Button;
    QGroupBox* Group;
    QLineEdit* Edit;
    QComboBox* Combo;
    QTabWidget* Tabs;
    QMenu* Menu;
    QAction* Action;
    QLabel* Status;
    int Notified = 0;
};

TEST_F(TranslatorTest, SwitchToEnglishAndBackOnAnOffscreenForm)
{
    WriteDictionary(Utf8Dict(TestDictionary));
    CreateTranslator();
    TTestWindow w;
    TTestWindow editor; // a modal editor: not registered
    RegisterLanguageWindow(&w);
    int comboSignals = 0;
    // Counts index changes, since rewriting the item texts must neither move the selection nor
    // emit currentIndexChanged.
    QObject::connect(w.Combo, &QComboBox::currentIndexChanged, [&] { ++comboSignals; });

    SetLanguage(TLanguage::English);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Test window"));
    EXPECT_EQ(w.Label->text(), QStringLiteral("Information"));
    EXPECT_EQ(w.Label->toolTip(), QStringLiteral("Hint"));
    EXPECT_EQ(w.Button->text(), QStringLiteral("Close"));
    EXPECT_EQ(w.Group->title(), QStringLiteral("Settings"));
    // Text the user typed is left alone even though the dictionary knows it.
    EXPECT_EQ(w.Edit->text(), QStringLiteral("Informacja"));
    EXPECT_EQ(w.Edit->placeholderText(), QStringLiteral("Enter a name"));
    EXPECT_EQ(w.Combo->itemText(0), QStringLiteral("First"));
    EXPECT_EQ(w.Combo->itemText(2), QStringLiteral("Unknown"));
    EXPECT_EQ(w.Combo->currentIndex(), 1);
    EXPECT_EQ(comboSignals, 0);
    EXPECT_EQ(w.Tabs->tabText(0), QStringLiteral("General"));
    EXPECT_EQ(w.Menu->title(), QStringLiteral("File"));
    EXPECT_EQ(w.Action->text(), QStringLiteral("Open"));
    // Windows that are not registered keep their texts.
    EXPECT_EQ(editor.Label->text(), QStringLiteral("Informacja"));
    EXPECT_EQ(w.Notified, 0); // posted, not sent
    // Delivers the posted event; the count shows it arrives once per switch.
    QCoreApplication::processEvents();
    EXPECT_EQ(w.Notified, 1);

    // An editor created now passes itself to the translator.
    TranslateComponent(&editor);
    EXPECT_EQ(editor.Label->text(), QStringLiteral("Information"));

    // Code shows a text of its own while in English.
    w.Status->setText(QStringLiteral("Unknown"));

    SetLanguage(TLanguage::English); // no change: nothing happens
    QCoreApplication::processEvents();
    EXPECT_EQ(w.Notified, 1);

    SetLanguage(TLanguage::Polish);
    QCoreApplication::processEvents();
    EXPECT_EQ(w.Notified, 2);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Okno testowe"));
    EXPECT_EQ(w.Label->text(), QStringLiteral("Informacja"));
    EXPECT_EQ(w.Label->toolTip(), QStringLiteral("Podpowiedź"));
    EXPECT_EQ(w.Combo->itemText(2), QStringLiteral("Nieznana")); // its own Polish text, not "Nieznany"
    EXPECT_EQ(w.Combo->currentIndex(), 1);
    EXPECT_EQ(w.Tabs->tabText(0), QStringLiteral("Ogólne"));
    EXPECT_EQ(w.Menu->title(), QStringLiteral("Plik"));
    EXPECT_EQ(w.Action->text(), QStringLiteral("Otwórz"));
    EXPECT_EQ(w.Status->text(), QStringLiteral("Nieznany")); // asked from the dictionary
    // The editor was translated into English by hand, and the switch back to Polish does not reach
    // it.
    EXPECT_EQ(editor.Label->text(), QStringLiteral("Information")); // not registered

    // A destroyed window drops out of the registry.
    {
        TTestWindow viewer;
        RegisterLanguageWindow(&viewer);
        // The registry now holds w and viewer.
        EXPECT_EQ(LanguageWindows().size(), 2);
    }
    // Destroying viewer removed it without an unregister call.
    EXPECT_EQ(LanguageWindows().size(), 1);
    UnregisterLanguageWindow(&w);
    EXPECT_TRUE(LanguageWindows().isEmpty());
}

// Qt's own texts come from Qt's Polish catalogue (the file of Qt's
// translations package, not ours): the standard Cancel button of a dialog
// reads "Anuluj" exactly while the program is Polish.
TEST_F(TranslatorTest, QtCatalogueFollowsTheLanguage)
{
    // Builds a fresh button box on each call, so its text shows the Qt translation in force at
    // that moment.
    const auto cancelText = [] {
        QDialogButtonBox box(QDialogButtonBox::Cancel);
        return box.button(QDialogButtonBox::Cancel)->text();
    };
    CreateTranslator(); // the carried dictionary
    ApplyQtCatalogue(); // as the start-up does
    ASSERT_TRUE(QtCatalogueInstalled()) << "Qt's translations package is missing";
    EXPECT_EQ(cancelText(), QStringLiteral("Anuluj"));

    // Each step may delete the dictionary first and then asks for a language; it gives whether
    // Qt's catalogue is then installed and what Cancel reads.
    const struct {
        TLanguage Language;
        bool RemoveDictionary;
        bool Installed;
        const char* Cancel;
    } steps[] = {
        {TLanguage::English, false, false, "Cancel"},
        {TLanguage::English, false, false, "Cancel"}, // no change, still removed
        {TLanguage::Polish, false, true, "Anuluj"},
        {TLanguage::Polish, false, true, "Anuluj"}, // installed once, not twice
        {TLanguage::English, false, false, "Cancel"},
        // Without the dictionary the program falls back to Polish: Qt too.
        {TLanguage::Polish, true, true, "Anuluj"},
        {TLanguage::English, false, true, "Anuluj"},
    };
    // Steps run in order, each from the language the one before left. The sixth deletes the
    // dictionary, so the seventh's switch to English is refused and Cancel still reads Anuluj.
    for (const auto& s : steps) {
        if (s.RemoveDictionary)
            ASSERT_TRUE(QFile::remove(DictionaryFilePath()));
        SetLanguage(s.Language);
        SCOPED_TRACE(::testing::Message()
                     << "to " << int(s.Language) << (s.RemoveDictionary ? " without dictionary" : ""));
        EXPECT_EQ(QtCatalogueInstalled(), s.Installed);
        EXPECT_EQ(cancelText(), QString::fromLatin1(s.Cancel));
    }
}

} // namespace
