#pragma once
// The translator: the Polish/English dictionary "DICT.TXT" and the language of
// the running program.
//
// The dictionary file holds entries of three lines each, every line ended by
// CR LF:
//     PLK: "polski tekst"
//     ENU: "English text"
//     (empty line)
// The three letters of a prefix may be in any case; the text runs from after
// the six-character prefix to the double quote that is the last character of
// the line; "<CRLF>" stands for a line break and "<NBSP>" for a non-breaking
// space. The file is Windows-1250 unless it begins with a UTF-8 or UTF-16
// byte-order mark. Where several entries match, the first in the file wins.
//
// Widgets are translated and notified through common/gui/Translation.h.

#include "common/Exception.h"
#include "common/Types.h"

#include <QByteArray>
#include <QEvent>
#include <QList>
#include <QString>
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

ORM_DECLARE_EXCEPTION(EInvalidDictionaryLine, Exception);

// Posted (both parameters 0, no payload) to every window registered with
// RegisterLanguageWindow after a language switch, once the window has been
// translated again. Viewers refresh the kind names in their lists on it.
inline constexpr QEvent::Type LanguageChangedEventType = static_cast<QEvent::Type>(QEvent::User + 103);

// One Polish/English pair as loaded (escapes resolved).
struct TDictionaryEntry {
    QString PLK;
    QString ENU;
};

// The loaded dictionary; never changed once built, so it can be shared with
// readers on any thread.
class TDictionary {
public:
    TDictionary() = default;
    explicit TDictionary(std::vector<TDictionaryEntry> entries);

    const std::vector<TDictionaryEntry>& Entries() const { return FEntries; }
    int Count() const { return static_cast<int>(FEntries.size()); }

    // The zero-based file line of the English text of each entry whose format
    // placeholders ("%s", "%d", "%10.2f", ...) differ from the Polish text's.
    // Such an entry is left out of every lookup, so a mistyped format in an
    // edited dictionary shows the text unchanged instead of formatting garbage.
    const QList<int>& RefusedLines() const { return FRefusedLines; }

    // Lookup as the running program does it: `toEnglish` looks the Polish texts
    // up and gives the English ones, otherwise the reverse. Exact comparison
    // first; with `trim`, an entry whose key equals `text` once both are
    // trimmed of characters up to code 32 matches too, giving its result text
    // trimmed. The first matching entry in file order wins. Without a match the
    // result is `text` (trimmed with `trim`).
    QString Lookup(const QString& text, bool toEnglish, bool trim) const;

    // Parses a dictionary file's bytes; `fileName` only names the file in the
    // error. Raises EInvalidDictionaryLine "Błędna linia słownika %s. Indeks
    // linii = %d" with the zero-based index of the first malformed line. One or
    // two lines after the last complete entry are ignored.
    // With `resolveEscapes` false the texts keep "<CRLF>" and "<NBSP>" as
    // written (the developer tools compare them with collected texts).
    static std::shared_ptr<const TDictionary> Parse(const QByteArray& bytes, const QString& fileName,
                                                    bool resolveEscapes = true);

    // Characters up to code 32 removed from both ends.
    static QString TrimControl(const QString& text);

private:
    struct Index;
    std::vector<TDictionaryEntry> FEntries;
    QList<int> FRefusedLines;
    std::shared_ptr<const Index> FIndex;
};

class TTranslator {
public:
    TTranslator();
    TTranslator(const TTranslator&) = delete;
    TTranslator& operator=(const TTranslator&) = delete;

    // The language the texts currently show. Writing it has no other effect.
    TLanguage Language() const { return FLanguage.load(); }
    void SetLanguage(TLanguage language) { FLanguage.store(language); }

    QString DictionaryFileName() const;
    // Whether the dictionary in force is the carried one, taken from the
    // program because its file could not be written.
    bool CarriedInForce() const;
    // Assigning a name different from the stored one writes the carried
    // dictionary (resource ":/DICTIONARY_TXT") to that file when it is missing,
    // stores the name and loads the file. A file that cannot be written (a
    // full disk) is noted (NoteUnwrittenFile, common/Resources.h) and the
    // carried dictionary is put in force from the program itself
    // (CarriedInForce). Raises EInvalidDictionaryLine for a malformed file and
    // Exception when the file cannot be read.
    void SetDictionaryFileName(const QString& fileName);
    // Reads the file named by DictionaryFileName() again; a missing file gives
    // an empty dictionary. On an error the dictionary loaded before stays.
    void LoadDictionary();

    // The dictionary in force (never null).
    std::shared_ptr<const TDictionary> Dictionary() const;
    // Puts a dictionary in force without a file (tests, tools).
    void SetDictionary(std::shared_ptr<const TDictionary> dictionary);

    // The translation of one text into the current language (see
    // TDictionary::Lookup). Safe to call from any thread.
    QString Translated(const QString& text, bool trim = false) const;

    // The pass over every registered message text (TUnitText): each shows its
    // original Polish wording in Polish and its translation in English.
    void TranslateGlobalUnitStrings() const;

    // The logic of a language switch: nothing when `language` is the current
    // one (returns false). Otherwise, when `dictionaryFileName` exists, it is
    // put in force (not read again when it is the stored name), the language
    // is taken and the message texts are translated; so too when it is the
    // stored name and the carried dictionary serves in its place
    // (CarriedInForce). Otherwise, when it is missing, the language becomes
    // Polish and the message texts get their Polish wording back. Returns true when the language changed (the message texts have
    // then been translated; the windows still must be translated and notified).
    bool SwitchLanguage(TLanguage language, const QString& dictionaryFileName);

private:
    std::atomic<TLanguage> FLanguage{TLanguage::Polish};
    mutable std::mutex FLock;
    QString FDictionaryFileName;
    bool FCarriedInForce = false;
    std::shared_ptr<const TDictionary> FDictionary;
};

// A text file read the way the dictionary is: Windows-1250 unless it begins
// with a UTF-8 or UTF-16 byte-order mark; CR LF, LF and CR each end a line and
// a break at the very end starts no further line.
QString DecodeDictionaryText(const QByteArray& bytes);
QStringList SplitDictionaryLines(const QString& text);

// The process's translator; null before CreateTranslator and after
// FreeTranslator. The routines below work (untranslated, in Polish) without it.
extern TTranslator* Translator;

// The start-up step: creates `Translator`, points it at DictionaryFilePath()
// (writing the carried dictionary there when missing) and sets Polish. Raises
// EInvalidDictionaryLine for a malformed dictionary; the program must not
// start then. Calling it again replaces the translator.
void CreateTranslator();
void FreeTranslator();

// "DICT.TXT" in the per-user folder ($XDG_CONFIG_HOME/Velanto/<program>/).
QString DictionaryFilePath();

TLanguage GetLanguage();
// `Translated` of the translator without trimming.
QString TranslateText(const QString& text);
