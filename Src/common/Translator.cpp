/*
 * Loads the dictionary file into an immutable TDictionary and keeps the program's language.
 * Decoding picks the encoding from the byte-order mark, and Parse takes the split lines three at a
 * time into entries. The TDictionary constructor refuses entries whose placeholders differ and
 * builds hash indexes that map each key to its first entry. TTranslator guards the file name, the
 * carried flag and the dictionary with FLock, and holds the language in an atomic. SwitchLanguage
 * sets the language and then retranslates every message text; CreateTranslator and FreeTranslator
 * manage the single global Translator.
 */
#include "common/Translator.h"

#include "common/CodePages.h"
#include "common/Folders.h"
#include "common/Format.h"
#include "common/Resources.h"
#include "common/UnitText.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStringDecoder>

TUnitText rstrDictionaryReadFailed{"Translator", "Nie można odczytać pliku słownika %s."};

namespace {

// Raised in Polish whatever the language: the dictionary itself is broken.
constexpr const char* InvalidDictionaryLineText = "Błędna linia słownika %s. Indeks linii = %d";

} // namespace

QString DecodeDictionaryText(const QByteArray& bytes)
{
    // The UTF-8 byte-order mark is stripped before decoding; the UTF-16 marks below are handled
    // the same way.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.mid(3));
    if (bytes.startsWith("\xFF\xFE")) {
        QStringDecoder d(QStringDecoder::Utf16LE);
        return d.decode(bytes.mid(2));
    }
    if (bytes.startsWith("\xFE\xFF")) {
        QStringDecoder d(QStringDecoder::Utf16BE);
        return d.decode(bytes.mid(2));
    }
    // Without a byte-order mark the bytes are read as Windows-1250.
    return CodePages::Win1250ToText(bytes);
}

QStringList SplitDictionaryLines(const QString& text)
{
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = text.at(i);
        // CR, LF and CR LF each end one line; for CR LF the LF is skipped, so the pair does not
        // also make an empty line.
        if (c == u'\r' || c == u'\n') {
            lines << text.mid(start, i - start);
            if (c == u'\r' && i + 1 < n && text.at(i + 1) == u'\n')
                ++i;
            start = ++i;
        } else {
            ++i;
        }
    }
    // Text after the last break becomes a final line. "a\r\nb\r\n" gives ["a","b"], while
    // "a\r\n\r\n" gives ["a",""].
    if (start < n)
        lines << text.mid(start);
    return lines;
}

namespace {

bool ParseLine(const QString& line, QLatin1StringView prefix, QString& text, bool resolveEscapes)
{
    // A line that is exactly the prefix 'PLK: "' also ends with a quote, so it is accepted and
    // yields an empty text.
    if (line.size() < prefix.size() || !line.startsWith(prefix, Qt::CaseInsensitive) || !line.endsWith(u'"'))
        return false;
    // Drops the prefix and the final quote: 'PLK: "abc"' gives "abc".
    text = line.size() > prefix.size() ? line.mid(prefix.size(), line.size() - prefix.size() - 1) : QString();
    if (resolveEscapes) {
        text.replace(QLatin1String("<CRLF>"), QLatin1String("\r\n"));
        text.replace(QLatin1String("<NBSP>"), QString(QChar(0x00A0)));
    }
    return true;
}

[[noreturn]] void ThrowInvalidLine(const QString& fileName, int index)
{
    // The message stays in Polish whatever the language in force.
    throw EInvalidDictionaryLine(Format(QString::fromUtf8(InvalidDictionaryLineText), fileName, index));
}

} // namespace

// ---- TDictionary ----------------------------------------------------------

struct TDictionary::Index {
    // First entry per key, for each direction; exact keys and trimmed keys.
    QHash<QString, int> exact[2];
    QHash<QString, int> trimmed[2];
};

TDictionary::TDictionary(std::vector<TDictionaryEntry> entries) : FEntries(std::move(entries))
{
    // Refused entries stay in FEntries; they are only left out of the index.
    std::vector<bool> refused(FEntries.size(), false);
    for (int i = 0; i < Count(); ++i) {
        const TDictionaryEntry& e = FEntries[static_cast<size_t>(i)];
        if (!UnitTexts::SamePlaceholders(e.PLK, e.ENU)) {
            refused[static_cast<size_t>(i)] = true;
            FRefusedLines << 3 * i + 1;
        }
    }
    // Filled from the last entry to the first, so each key ends up with the
    // first entry of the file that has it.
    auto index = std::make_shared<Index>();
    for (int i = Count() - 1; i >= 0; --i) {
        if (refused[static_cast<size_t>(i)])
            continue;
        const TDictionaryEntry& e = FEntries[static_cast<size_t>(i)];
        const QString* keys[2] = {&e.ENU, &e.PLK}; // indexed by "to English"
        for (int dir = 0; dir < 2; ++dir) {
            index->exact[dir].insert(*keys[dir], i);
            // The trimmed index lets a lookup with trim match a text that differs from the key
            // only in leading or trailing characters up to code 32.
            index->trimmed[dir].insert(TrimControl(*keys[dir]), i);
        }
    }
    FIndex = std::move(index);
}

QString TDictionary::TrimControl(const QString& text)
{
    qsizetype b = 0, e = text.size();
    // Any character of code 32 or below (space, tab, CR, LF and the like) is cut from both ends.
    while (b < e && text.at(b).unicode() <= 32)
        ++b;
    while (e > b && text.at(e - 1).unicode() <= 32)
        --e;
    return text.mid(b, e - b);
}

QString TDictionary::Lookup(const QString& text, bool toEnglish, bool trim) const
{
    // Direction 1 is keyed by the Polish texts and gives the English ones.
    const int dir = toEnglish ? 1 : 0;
    int exact = -1, trimmed = -1;
    QString trimmedText;
    // A default-constructed dictionary has no index, so every lookup falls through to the
    // unchanged text.
    if (FIndex) {
        exact = FIndex->exact[dir].value(text, -1);
        if (trim) {
            trimmedText = TrimControl(text);
            trimmed = FIndex->trimmed[dir].value(trimmedText, -1);
        }
    }
    auto result = [&](int i) -> const QString& {
        const TDictionaryEntry& e = FEntries[static_cast<size_t>(i)];
        return toEnglish ? e.ENU : e.PLK;
    };
    // An exact match is also a trimmed match, so a trimmed match that comes
    // earlier in the file wins, and an exact match wins for its own entry.
    if (exact >= 0 && (trimmed < 0 || exact <= trimmed))
        return result(exact);
    // Exact entry 5 and trimmed entry 2 give entry 2's result, trimmed; exact entry 2 and trimmed
    // entry 5 give entry 2 untrimmed.
    if (trimmed >= 0)
        return TrimControl(result(trimmed));
    return trim ? trimmedText : text;
}

std::shared_ptr<const TDictionary> TDictionary::Parse(const QByteArray& bytes, const QString& fileName,
                                                     bool resolveEscapes)
{
    const QStringList lines = SplitDictionaryLines(DecodeDictionaryText(bytes));
    std::vector<TDictionaryEntry> entries;
    entries.reserve(static_cast<size_t>(lines.size() / 3));
    // The index i passed to ThrowInvalidLine is the zero-based line of the fault.
    for (qsizetype i = 0; i + 2 < lines.size(); i += 3) {
        TDictionaryEntry e;
        if (!ParseLine(lines[i], QLatin1StringView("PLK: \""), e.PLK, resolveEscapes))
            ThrowInvalidLine(fileName, static_cast<int>(i));
        if (!ParseLine(lines[i + 1], QLatin1StringView("ENU: \""), e.ENU, resolveEscapes))
            ThrowInvalidLine(fileName, static_cast<int>(i + 1));
        // The third line of each entry must be empty.
        if (!lines[i + 2].isEmpty())
            ThrowInvalidLine(fileName, static_cast<int>(i + 2));
        entries.push_back(std::move(e));
    }
    return std::make_shared<const TDictionary>(std::move(entries));
}

// ---- TTranslator ----------------------------------------------------------

TTranslator::TTranslator() : FDictionary(std::make_shared<const TDictionary>()) {}

QString TTranslator::DictionaryFileName() const
{
    std::lock_guard<std::mutex> g(FLock);
    return FDictionaryFileName;
}

void TTranslator::SetDictionaryFileName(const QString& fileName)
{
    {
        std::lock_guard<std::mutex> g(FLock);
        // The name check and the later store are separate locked sections, so the lock is not held
        // during the file work in between.
        if (fileName == FDictionaryFileName)
            return;
    }
    const QString resource = QStringLiteral("DICTIONARY_TXT");
    bool carried = false;
    // Only a missing file is written from the resource; an existing one is read as it stands.
    if (!QFileInfo::exists(fileName)) {
        ForceFolder(QFileInfo(fileName).absolutePath());
        QString reason;
        if (!TryExtractResourceToFile(fileName, resource, reason)) {
            // A full disk: the program starts all the same, with the carried
            // dictionary, and the user is told.
            NoteUnwrittenFile({fileName, reason});
            carried = true;
        }
    }
    {
        std::lock_guard<std::mutex> g(FLock);
        FDictionaryFileName = fileName;
        FCarriedInForce = carried;
    }
    if (carried)
        SetDictionary(TDictionary::Parse(ReadResource(resource), fileName));
    else
        LoadDictionary();
}

bool TTranslator::CarriedInForce() const
{
    std::lock_guard<std::mutex> g(FLock);
    return FCarriedInForce;
}

void TTranslator::LoadDictionary()
{
    const QString fileName = DictionaryFileName();
    std::shared_ptr<const TDictionary> dict;
    // An empty name or a missing file gives an empty dictionary, not an error.
    if (fileName.isEmpty() || !QFileInfo::exists(fileName)) {
        dict = std::make_shared<const TDictionary>();
    } else {
        QFile f(fileName);
        // Throwing here skips SetDictionary, so the dictionary loaded before stays in force.
        if (!f.open(QIODevice::ReadOnly))
            throw Exception(Format(rstrDictionaryReadFailed, fileName));
        dict = TDictionary::Parse(f.readAll(), fileName);
    }
    SetDictionary(std::move(dict));
}

std::shared_ptr<const TDictionary> TTranslator::Dictionary() const
{
    std::lock_guard<std::mutex> g(FLock);
    return FDictionary;
}

void TTranslator::SetDictionary(std::shared_ptr<const TDictionary> dictionary)
{
    // A null dictionary becomes an empty one, so Dictionary() never returns null.
    if (!dictionary)
        dictionary = std::make_shared<const TDictionary>();
    std::lock_guard<std::mutex> g(FLock);
    FDictionary = std::move(dictionary);
}

QString TTranslator::Translated(const QString& text, bool trim) const
{
    return Dictionary()->Lookup(text, Language() == TLanguage::English, trim);
}

void TTranslator::TranslateGlobalUnitStrings() const
{
    // One snapshot serves the whole pass, so a concurrent SetDictionary cannot mix two
    // dictionaries within it.
    const std::shared_ptr<const TDictionary> dict = Dictionary();
    // The lookup passed in always goes from Polish to English, without trimming.
    UnitTexts::Retranslate(Language(), [&dict](const QString& polish) {
        return dict->Lookup(polish, true, false);
    });
}

bool TTranslator::SwitchLanguage(TLanguage language, const QString& dictionaryFileName)
{
    const TLanguage old = Language();
    if (language == old)
        return false;
    // The switch goes ahead when the file exists, or when the carried dictionary already serves
    // under that same name.
    if (QFileInfo::exists(dictionaryFileName) || (CarriedInForce() && DictionaryFileName() == dictionaryFileName)) {
        SetDictionaryFileName(dictionaryFileName);
        SetLanguage(language);
    } else {
        // Without a dictionary only Polish can be shown; the texts get their
        // Polish wording back so that they match the language.
        SetLanguage(TLanguage::Polish);
    }
    // Falling back to Polish when Polish was already in force changes nothing, so no retranslation
    // happens.
    if (Language() == old)
        return false;
    TranslateGlobalUnitStrings();
    return true;
}

// ---- Global routines ------------------------------------------------------

TTranslator* Translator = nullptr;

QString DictionaryFilePath()
{
    return GetUserDataFolder(true) + QStringLiteral("DICT.TXT");
}

void CreateTranslator()
{
    // The new translator is fully set up before the old one is freed. If SetDictionaryFileName
    // throws, the unique_ptr frees the new one and the previous Translator stays.
    auto t = std::make_unique<TTranslator>();
    t->SetDictionaryFileName(DictionaryFilePath());
    t->SetLanguage(TLanguage::Polish);
    FreeTranslator();
    // Ownership passes to the global; FreeTranslator deletes it.
    Translator = t.release();
    Translator->TranslateGlobalUnitStrings();
}

void FreeTranslator()
{
    delete Translator;
    Translator = nullptr;
}

TLanguage GetLanguage()
{
    // Without a translator the language is Polish.
    return Translator ? Translator->Language() : TLanguage::Polish;
}

QString TranslateText(const QString& text)
{
    return Translator ? Translator->Translated(text, false) : text;
}
