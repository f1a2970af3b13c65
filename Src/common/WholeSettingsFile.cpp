#include "common/WholeSettingsFile.h"

#include "common/FirstFewAndCount.h"
#include "common/Format.h"
#include "common/IniFile.h"
#include "common/KeptAsideCopy.h"
#include "common/SettingsFileText.h"
#include "common/SystemErrorReason.h"
#include "common/UnitText.h"
#include "common/WholeFile.h"
#include "common/WholeFileSave.h"
#include "common/WorkingFolder.h"
#include "common/WorkingNames.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QSettings>
#include <QTemporaryDir>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <unistd.h>

namespace {

TUnitText rstrSettingsNotWritten{"Common.IniFile", "biblioteka ustawień nie zapisała zmian"};
TUnitText rstrSettingsKeyNotKept{"Common.IniFile", "biblioteka ustawień nie zachowuje klucza „%s”"};
TUnitText rstrSettingsLineLeftOut{
    "Common.IniFile",
    "Wiersza %d pliku %s biblioteka ustawień nie potrafi zachować; pominięto go przy zapisie: „%s” (długość %d)."};
TUnitText rstrSettingsLinesLeftOut{
    "Common.IniFile",
    "Wierszy %d–%d pliku %s biblioteka ustawień nie potrafi zachować; pominięto je przy zapisie: „%s” (długość %d)."};
TUnitText rstrSettingsFileLinesLeftOut{
    "Common.IniFile",
    "Wierszy pliku %s, których biblioteka ustawień nie potrafi zachować, pominięto przy zapisie: %d."};
TUnitText rstrSettingsLeftOutLine{"Common.IniFile", "Wiersz %d: „%s” (długość %d)."};
TUnitText rstrSettingsLeftOutLines{"Common.IniFile", "Wiersze %d–%d: „%s” (długość %d)."};
TUnitText rstrSettingsMoreLinesLeftOut{"Common.IniFile", "Kolejne pominięte wiersze: %d."};
TUnitText rstrSettingsFileKeptAside{
    "Common.IniFile",
    "Pliku %s program nie potrafi odczytać; zapisano w jego miejsce nowy plik ustawień, a dotychczasowy zachowano "
    "bez zmian jako %s."};

// Lines named one by one in what the user is told; the rest are counted.
constexpr qsizetype NamedLines = 10;

// The settings file as it is now (empty when there is none).
bool ReadCurrent(const QString& FileName, QByteArray& Bytes, QString& Reason)
{
    Bytes.clear();
    if (!QFileInfo::exists(FileName))
        return true;
    return ReadWholeFile(FileName, TIniFile::MaxFileSize, Bytes, Reason);
}

bool SameValue(const QVariant& Set, const QVariant& Read)
{
    // A value set in this run may be of another type than the text read back
    // (a bool, a number): those are the same when their texts are.
    return Set == Read ||
           (Set.canConvert<QString>() && Read.canConvert<QString>() && Set.toString() == Read.toString());
}

// A key as QSettings looks it up: "a//b/" and "/a/b" are "a/b".
QString LookedUpKey(const QString& Key)
{
    QString key;
    for (const QString& part : Key.split(QLatin1Char('/'), Qt::SkipEmptyParts))
        key += (key.isEmpty() ? QString() : QStringLiteral("/")) + part;
    return key;
}

QSet<QString> LookedUpKeys(const QStringList& Keys)
{
    QSet<QString> keys;
    for (const QString& key : Keys)
        keys.insert(LookedUpKey(key));
    return keys;
}

// Lets QSettings merge Changes into Copy, which holds the file as it is now;
// true when the copy on disk then holds every key it held and every change.
// Lost gets the keys (as looked up) that did not come back.
bool MergeInto(const QString& Copy, const std::map<QString, QVariant>& Changes, QSet<QString>& Lost)
{
    Lost.clear();
    QSet<QString> keys;
    {
        QSettings settings(Copy, QSettings::IniFormat);
        keys = LookedUpKeys(settings.allKeys());
        for (const auto& [key, value] : Changes) {
            settings.setValue(key, value);
            keys.insert(LookedUpKey(key));
        }
        settings.sync();
        if (settings.status() != QSettings::NoError)
            return false;
    }
    // QSettings renames its file into place even when a write to it failed
    // (a full disk), and keeps what it meant to write for whoever opens the
    // same name again: the copy is read back from the disk under a second
    // name of its own (a hard link, which takes no room).
    const QString second = Copy + QStringLiteral(".check");
    if (::link(QFile::encodeName(Copy).constData(), QFile::encodeName(second).constData()) != 0)
        return false;
    bool whole = false;
    {
        const QSettings check(second, QSettings::IniFormat);
        const QSet<QString> read = LookedUpKeys(check.allKeys());
        whole = check.status() == QSettings::NoError && read == keys &&
                std::all_of(Changes.begin(), Changes.end(), [&check](const auto& change) {
                    return SameValue(change.second, check.value(change.first));
                });
        if (!whole)
            for (const QString& key : keys)
                if (!read.contains(key))
                    Lost.insert(key);
    }
    ::unlink(QFile::encodeName(second).constData());
    return whole;
}

// The first of Keys in order, for a message that names one.
QString FirstOf(const QSet<QString>& Keys)
{
    return *std::min_element(Keys.begin(), Keys.end());
}

// A line as QSettings reads an ini file: it may run over several lines of
// the text while a quotation mark is open; comments (";" first) are none.
struct TLibraryLine {
    enum class TKind { Section, Key, Unreadable };
    qsizetype Start = 0;
    qsizetype End = 0;
    qsizetype Equals = -1; // of a key line: its first "=" outside quotation marks
    TKind Kind = TKind::Key;
    bool ClosingBracketMissing = false; // a section named up to the line's end
    qsizetype Section = -1;             // the section line a key line is in
};

bool IniSpace(char C)
{
    return C == ' ' || C == '\t' || C == '\n' || C == '\r';
}

const QByteArray ByteOrderMark("\xEF\xBB\xBF");

// The lines of Text as QSettings' ini reader cuts them, with what each is to
// it. A line without "=" (outside quotation marks) is not read, and makes
// QSettings report a format error for the whole file; so does a section line
// without its "]", whose section runs to the line's end.
std::vector<TLibraryLine> LibraryLines(const QByteArray& Text)
{
    std::vector<TLibraryLine> lines;
    const qsizetype n = Text.size();
    qsizetype at = Text.startsWith(ByteOrderMark) ? ByteOrderMark.size() : 0;
    qsizetype section = -1;
    for (;;) {
        qsizetype start = at;
        while (start < n && IniSpace(Text[start]))
            ++start;
        qsizetype i = start;
        bool quoted = false;
        qsizetype equals = -1;
        while (i < n) {
            const char c = Text[i++];
            if (c == '=') {
                if (equals < 0 && !quoted)
                    equals = i - 1;
            } else if (c == '\n' || c == '\r') {
                if (i == start + 1)
                    ++start; // a line break before anything: the line starts after it
                else if (!quoted) {
                    --i;
                    break;
                }
            } else if (c == '\\') {
                // The next character is taken as it is; a line break taken so
                // takes its other half too.
                if (i < n) {
                    const char next = Text[i++];
                    if (i < n && ((next == '\n' && Text[i] == '\r') || (next == '\r' && Text[i] == '\n')))
                        ++i;
                }
            } else if (c == '"') {
                quoted = !quoted;
            } else if (c == ';') {
                if (i == start + 1) {
                    // A comment: the line starts after it and the blanks
                    // that follow.
                    while (i < n && Text[i] != '\n' && Text[i] != '\r')
                        ++i;
                    while (i < n && IniSpace(Text[i]))
                        ++i;
                    start = i;
                } else if (!quoted) {
                    --i;
                    break;
                }
            }
        }
        at = i;
        if (i <= start)
            return lines;
        TLibraryLine line;
        line.Start = start;
        line.End = i;
        if (Text[start] == '[') {
            line.Kind = TLibraryLine::TKind::Section;
            line.ClosingBracketMissing = std::find(Text.begin() + start, Text.begin() + i, ']') == Text.begin() + i;
            section = qsizetype(lines.size());
        } else {
            line.Kind = equals >= 0 ? TLibraryLine::TKind::Key : TLibraryLine::TKind::Unreadable;
            line.Equals = equals;
            line.Section = section;
        }
        lines.push_back(line);
    }
}

// The length of the UTF-8 sequence at I (1 to 4), 0 when the bytes there are
// none (a stray byte, a cut or overlong sequence, a surrogate, beyond
// U+10FFFF): QSettings reads such bytes as U+FFFD and would write that back.
int Utf8SequenceAt(const QByteArray& Text, qsizetype I, qsizetype End)
{
    const auto byte = [&Text](qsizetype At) { return quint8(Text[At]); };
    const quint8 c = byte(I);
    if (c < 0x80)
        return 1;
    int length = 0;
    quint8 low = 0x80;
    quint8 high = 0xBF;
    if (c >= 0xC2 && c <= 0xDF)
        length = 2;
    else if (c >= 0xE0 && c <= 0xEF) {
        length = 3;
        low = c == 0xE0 ? 0xA0 : 0x80;
        high = c == 0xED ? 0x9F : 0xBF;
    } else if (c >= 0xF0 && c <= 0xF4) {
        length = 4;
        low = c == 0xF0 ? 0x90 : 0x80;
        high = c == 0xF4 ? 0x8F : 0xBF;
    } else
        return 0;
    if (I + length > End || byte(I + 1) < low || byte(I + 1) > high)
        return 0;
    for (int k = 2; k < length; ++k)
        if (byte(I + k) < 0x80 || byte(I + k) > 0xBF)
            return 0;
    return length;
}

bool IsUtf8(const QByteArray& Text, qsizetype From, qsizetype To)
{
    for (qsizetype i = From; i < To;) {
        const int length = Utf8SequenceAt(Text, i, To);
        if (length == 0)
            return false;
        i += length;
    }
    return true;
}

// A key or a section name between From and To as QSettings' ini reader takes
// it: blanks around it dropped, "\" for "/", "%XX" and "%UXXXX" for the
// character of that code.
QString IniName(const QByteArray& Text, qsizetype From, qsizetype To)
{
    while (From < To && IniSpace(Text[From]))
        ++From;
    while (To > From && IniSpace(Text[To - 1]))
        --To;
    const QString raw = QString::fromUtf8(Text.mid(From, To - From));
    QString name;
    for (qsizetype i = 0; i < raw.size();) {
        const QChar c = raw[i];
        if (c == QLatin1Char('\\')) {
            name += QLatin1Char('/');
            ++i;
            continue;
        }
        if (c == QLatin1Char('%') && i + 1 < raw.size()) {
            const qsizetype digits = raw[i + 1] == QLatin1Char('U') ? 4 : 2;
            const qsizetype first = i + 1 + (digits == 4 ? 1 : 0);
            bool ok = false;
            const ushort code = first + digits <= raw.size() ? raw.mid(first, digits).toUShort(&ok, 16) : 0;
            if (ok) {
                name += QChar(code);
                i = first + digits;
                continue;
            }
        }
        name += c;
        ++i;
    }
    return name;
}

// The section a section line opens, as QSettings names the keys in it ("" for
// the general section).
QString SectionName(const QByteArray& Text, const TLibraryLine& Line)
{
    const qsizetype end = std::find(Text.begin() + Line.Start, Text.begin() + Line.End, ']') - Text.begin();
    const QString raw = QString::fromUtf8(Text.mid(Line.Start + 1, end - Line.Start - 1)).trimmed();
    if (raw.compare(QLatin1String("general"), Qt::CaseInsensitive) == 0)
        return QString();
    if (raw.compare(QLatin1String("%general"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("General");
    return IniName(Text, Line.Start + 1, end);
}

// The key of a key line as QSettings holds it: its section's name, "/" and
// the line's own key.
QString FullKey(const QByteArray& Text, const std::vector<TLibraryLine>& Lines, const TLibraryLine& Line)
{
    const QString key = IniName(Text, Line.Start, Line.Equals);
    const QString section = Line.Section >= 0 ? SectionName(Text, Lines[size_t(Line.Section)]) : QString();
    return section.isEmpty() ? key : section + QLatin1Char('/') + key;
}

// QSettings writes a key below its first part's section, each "/" of the rest
// as "\": an odd number of them at the end escapes the "=" that follows, and
// the key is not read back.
bool WrittenBackUnreadably(const QString& Key)
{
    const qsizetype first = Key.indexOf(QLatin1Char('/'));
    if (first < 0)
        return false;
    qsizetype slashes = 0;
    for (qsizetype i = Key.size() - 1; i > first && Key[i] == QLatin1Char('/'); --i)
        ++slashes;
    return slashes % 2 == 1;
}

// Whether the key of a key line may end in "/" as QSettings reads it: only
// one empty, or holding "/" or what stands for it ("\\", "%").
bool MayEndInSlash(const QByteArray& Text, const TLibraryLine& Line)
{
    bool empty = true;
    for (qsizetype i = Line.Start; i < Line.Equals; ++i) {
        const char c = Text[i];
        if (c == '/' || c == '\\' || c == '%')
            return true;
        empty = empty && IniSpace(c);
    }
    return empty;
}

// The text of a line as QSettings would read it alone, with its section line.
QByteArray LineInItsSection(const QByteArray& Text, const std::vector<TLibraryLine>& Lines, const TLibraryLine& Line)
{
    QByteArray alone;
    if (Line.Section >= 0) {
        const TLibraryLine& section = Lines[size_t(Line.Section)];
        alone = Text.mid(section.Start, section.End - section.Start);
        if (section.ClosingBracketMissing)
            alone += ']';
        alone += '\n';
    }
    return alone + Text.mid(Line.Start, Line.End - Line.Start) + '\n';
}

// Text without the lines Left (indexes into Lines) and its byte order mark,
// every section line closed with its "]": what QSettings reads of it, less
// those lines, and no format error.
QByteArray WithoutLines(const QByteArray& Text, const std::vector<TLibraryLine>& Lines, const QSet<size_t>& Left)
{
    QByteArray kept;
    kept.reserve(Text.size() + 64);
    qsizetype from = Text.startsWith(ByteOrderMark) ? ByteOrderMark.size() : 0;
    for (size_t i = 0; i < Lines.size(); ++i) {
        const TLibraryLine& line = Lines[i];
        if (Left.contains(i)) {
            kept += Text.mid(from, line.Start - from);
            from = line.End;
        } else if (line.ClosingBracketMissing) {
            kept += Text.mid(from, line.End - from) + ']';
            from = line.End;
        }
    }
    return kept + Text.mid(from);
}

// The lines QSettings cannot keep: those it does not read; those holding
// bytes that are not UTF-8 (a section line so with every line of its
// section); key lines whose key it would write back unreadably.
QSet<size_t> LinesNotKept(const QByteArray& Text, const std::vector<TLibraryLine>& Lines, QSet<size_t>& NotUtf8)
{
    QSet<size_t> left;
    NotUtf8.clear();
    for (size_t i = 0; i < Lines.size(); ++i) {
        const TLibraryLine& line = Lines[i];
        if (!IsUtf8(Text, line.Start, line.End) || (line.Section >= 0 && NotUtf8.contains(size_t(line.Section)))) {
            NotUtf8.insert(i);
            left.insert(i);
        } else if (line.Kind == TLibraryLine::TKind::Unreadable) {
            left.insert(i);
        } else if (line.Kind == TLibraryLine::TKind::Key && MayEndInSlash(Text, line) &&
                   WrittenBackUnreadably(FullKey(Text, Lines, line))) {
            left.insert(i);
        }
    }
    return left;
}

// The key lines not left out yet whose keys (as looked up) are among Lost.
QSet<size_t> LinesOfKeys(const QByteArray& Text, const std::vector<TLibraryLine>& Lines, const QSet<size_t>& Left,
                         const QSet<QString>& Lost)
{
    QSet<size_t> found;
    for (size_t i = 0; i < Lines.size(); ++i)
        if (Lines[i].Kind == TLibraryLine::TKind::Key && !Left.contains(i) &&
            Lost.contains(LookedUpKey(FullKey(Text, Lines, Lines[i]))))
            found.insert(i);
    return found;
}

// The number of each text line starting at Offsets (ascending), from 1, in
// one pass over Text.
std::vector<int> TextLinesAt(const QByteArray& Text, const std::vector<qsizetype>& Offsets)
{
    std::vector<int> numbers;
    int line = 1;
    qsizetype i = 0;
    for (const qsizetype offset : Offsets) {
        for (; i < offset && i < Text.size(); ++i)
            if (Text[i] == '\n' || (Text[i] == '\r' && (i + 1 >= Text.size() || Text[i + 1] != '\n')))
                ++line;
        numbers.push_back(line);
    }
    return numbers;
}

// A line left out as the user is told of it: its first and last text line,
// a prefix of its first text line (a byte that is not UTF-8 shown as "\xFF")
// and its length in characters (such a byte one).
struct TLineShown {
    int First = 0;
    int Last = 0;
    QString Prefix;
    qsizetype Length = 0;
};

TLineShown LineShown(const QByteArray& Text, const TLibraryLine& Line, int First, int Last)
{
    qsizetype end = Line.End;
    while (end > Line.Start && IniSpace(Text[end - 1]))
        --end;
    constexpr qsizetype Shown = 60;
    TLineShown shown{First, Last, QString(), 0};
    bool cut = false;
    for (qsizetype i = Line.Start; i < end;) {
        const int length = Utf8SequenceAt(Text, i, end);
        const QString c = length == 0
                              ? QStringLiteral("\\x") +
                                    QString::number(quint8(Text[i]), 16).toUpper().rightJustified(2, QLatin1Char('0'))
                              : QString::fromUtf8(Text.constData() + i, length);
        if (Text[i] == '\n' || Text[i] == '\r' || shown.Length >= Shown)
            cut = true;
        if (!cut)
            shown.Prefix += c;
        shown.Length += length == 0 ? 1 : c.size();
        i += length == 0 ? 1 : length;
    }
    if (cut)
        shown.Prefix += QStringLiteral("…");
    return shown;
}

// What the user is told of the lines Left of FileName: one line in one
// sentence; more with the file named once, the first few, and a count.
QString LeftOutNotice(const QString& FileName, const QByteArray& Text, const std::vector<TLibraryLine>& Lines,
                      const QSet<size_t>& Left)
{
    std::vector<size_t> left(Left.begin(), Left.end());
    std::sort(left.begin(), left.end());
    if (left.empty())
        return QString();
    std::vector<qsizetype> offsets;
    std::vector<qsizetype> ends;
    for (size_t k = 0; k < left.size() && qsizetype(k) < NamedLines; ++k) {
        const TLibraryLine& line = Lines[left[k]];
        qsizetype end = line.End;
        while (end > line.Start && IniSpace(Text[end - 1]))
            --end;
        offsets.push_back(line.Start);
        offsets.push_back(end - 1);
    }
    const std::vector<int> numbers = TextLinesAt(Text, offsets);
    const auto shown = [&](qsizetype k) {
        return LineShown(Text, Lines[left[size_t(k)]], numbers[size_t(2 * k)], numbers[size_t(2 * k + 1)]);
    };
    if (left.size() == 1) {
        const TLineShown line = shown(0);
        if (line.Last > line.First)
            return Format(rstrSettingsLinesLeftOut, line.First, line.Last, FileName, line.Prefix, line.Length);
        return Format(rstrSettingsLineLeftOut, line.First, FileName, line.Prefix, line.Length);
    }
    const QStringList entries = FirstFewAndCount(
        qsizetype(left.size()), NamedLines,
        [&shown](qsizetype k) {
            const TLineShown line = shown(k);
            if (line.Last > line.First)
                return Format(rstrSettingsLeftOutLines, line.First, line.Last, line.Prefix, line.Length);
            return Format(rstrSettingsLeftOutLine, line.First, line.Prefix, line.Length);
        },
        rstrSettingsMoreLinesLeftOut);
    return (QStringList{Format(rstrSettingsFileLinesLeftOut, FileName, int64_t(left.size()))} + entries)
        .join(QLatin1Char('\n'));
}

// The saved text in the form of the file it replaces: its byte order mark,
// and CR LF line ends where its first line ended so. QSettings writes LF
// alone and escapes every line break inside a value.
QByteArray InFormOf(const QByteArray& Earlier, QByteArray Saved)
{
    const qsizetype lf = Earlier.indexOf('\n');
    if (lf > 0 && Earlier[lf - 1] == '\r')
        Saved.replace("\n", "\r\n");
    if (Earlier.startsWith(ByteOrderMark))
        Saved.prepend(ByteOrderMark);
    return Saved;
}

// Room for what QSettings writes of the merged file (its lock file too),
// with a margin: the file as it is now twice and every change four times.
qint64 RoomNeeded(qsizetype Current, const std::map<QString, QVariant>& Changes)
{
    qint64 n = 2 * qint64(Current) + 2 * 4096;
    for (const auto& [key, value] : Changes) {
        const qint64 text =
            value.typeId() == QMetaType::QByteArray ? value.toByteArray().size() : value.toString().size();
        n += 4 * (key.size() + text) + 32;
    }
    return n;
}

// Writes Size bytes into a new file in Folder, syncs and removes it: 0 when
// the disk takes them, else the system's error number.
int TryRoom(const QString& Folder, qint64 Size)
{
    const QByteArray name = QFile::encodeName(Folder + QStringLiteral("/room"));
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return errno;
    const QByteArray block(65536, '\0');
    int error = 0;
    for (qint64 left = Size; error == 0 && left > 0; left -= block.size())
        error = WriteFully(fd, block.constData(), std::min<qint64>(left, block.size()));
    if (error == 0 && ::fsync(fd) != 0)
        error = errno;
    ::close(fd);
    ::unlink(name.constData());
    return error;
}

// The values the library reads from Settings, by key as looked up.
std::map<QString, QVariant> ValuesOf(const QSettings& Settings)
{
    std::map<QString, QVariant> values;
    for (const QString& key : Settings.allKeys())
        values[LookedUpKey(key)] = Settings.value(key);
    return values;
}

// The library reading Text (UTF-8), the text of FileName. It reads files
// only: Text is put in a copy in a working folder beside the file, else (a
// folder the user may not write) in the temporary folder, and read before
// the copy goes; what it read stays with it. Null when no copy can be made.
std::unique_ptr<QSettings> ReadingText(const QString& FileName, const QByteArray& Text)
{
    const QFileInfo file(FileName);
    const TWorkingFolder beside(file.path(), SettingsFolderPrefix(file.fileName()));
    std::optional<QTemporaryDir> temporary;
    QString folder = beside.Path();
    if (!beside.IsValid()) {
        temporary.emplace();
        if (!temporary->isValid())
            return nullptr;
        folder = temporary->path();
    }
    const QString copy = folder + QLatin1Char('/') + file.fileName();
    QString reason;
    if (!SaveWholeFile(copy, Text, reason))
        return nullptr;
    return std::make_unique<QSettings>(copy, QSettings::IniFormat);
}

// The keys (as looked up) of the key lines of Text that are not UTF-8.
QSet<QString> KeysOfLinesNotUtf8(const QByteArray& Text)
{
    QSet<QString> keys;
    if (IsUtf8(Text, 0, Text.size()))
        return keys;
    const std::vector<TLibraryLine> lines = LibraryLines(Text);
    QSet<size_t> notUtf8;
    LinesNotKept(Text, lines, notUtf8);
    for (const size_t i : notUtf8)
        if (lines[i].Kind == TLibraryLine::TKind::Key)
            keys.insert(LookedUpKey(FullKey(Text, lines, lines[i])));
    return keys;
}

} // namespace

TWholeSettingsFile::TWholeSettingsFile(const QString& FileName) : FFileName(FileName)
{
    QByteArray bytes;
    QString reason;
    if (!ReadCurrent(FileName, bytes, reason)) {
        // Not read whole (too large, no access): what the library reads of it.
        FRead = std::make_unique<QSettings>(FileName, QSettings::IniFormat);
        return;
    }
    const TSettingsText text = SettingsText(bytes);
    if (!text.Readable)
        return;
    FRead = text.Encoding == TSettingsEncoding::Utf8 ? std::make_unique<QSettings>(FileName, QSettings::IniFormat)
                                                     : ReadingText(FileName, text.Text);
    // A value read from such a line and set again unchanged is no change:
    // where the key is on a line that is UTF-8 too, that line is kept.
    FReadNotUtf8 = KeysOfLinesNotUtf8(text.Text);
}

TWholeSettingsFile::~TWholeSettingsFile() = default;

QVariant TWholeSettingsFile::Value(const QString& Key, const QVariant& Default) const
{
    for (const auto* values : {&FChanged, &FSaved}) {
        const auto it = values->find(Key);
        if (it != values->end())
            return it->second;
    }
    return FRead ? FRead->value(Key, Default) : Default;
}

bool TWholeSettingsFile::Contains(const QString& Key) const
{
    return FChanged.count(Key) != 0 || FSaved.count(Key) != 0 || (FRead && FRead->contains(Key));
}

QStringList TWholeSettingsFile::ReadKeys() const
{
    return FRead ? FRead->allKeys() : QStringList();
}

bool TWholeSettingsFile::ReadFromLineNotUtf8(const QString& Key) const
{
    return FReadNotUtf8.contains(LookedUpKey(Key));
}

void TWholeSettingsFile::SetValue(const QString& Key, const QVariant& Value)
{
    FChanged[Key] = Value;
}

QString TWholeSettingsFile::Save()
{
    const auto fail = [this](const QString& Reason) {
        throw EIniFileError(Format(rstrIniFileWriteError, FFileName, ReasonInUserLanguage(Reason)));
    };
    const QFileInfo file(FFileName);
    auto work = std::make_unique<TWorkingFolder>(file.path(), SettingsFolderPrefix(file.fileName()));
    if (!work->IsValid())
        fail(SystemErrorReason(work->Error()));
    // The changes go into the file as it is now: another window may have
    // saved its own values meanwhile. A file in UTF-16 is merged as UTF-8 and
    // saved back in UTF-16; one the library cannot read at all is kept aside
    // before it is replaced.
    QByteArray bytes;
    QString reason;
    if (!ReadCurrent(FFileName, bytes, reason))
        fail(reason);
    const TSettingsText asText = SettingsText(bytes);
    const QByteArray& current = asText.Text;
    // A file edited by hand or written by another program may hold lines
    // QSettings cannot keep: it drops those it does not read when it writes
    // the file (and its format error would hide a failed write), writes
    // bytes that are not UTF-8 back as U+FFFD and some keys back unreadably.
    // They are left out of the copy it merges into, and named. So is its byte
    // order mark, which would make it report a format error too; the saved
    // file gets it back.
    const std::vector<TLibraryLine> lines = LibraryLines(current);
    QSet<size_t> notUtf8;
    QSet<size_t> left = LinesNotKept(current, lines, notUtf8);
    // A value this read from a line of bytes that are not UTF-8 and that is
    // set again unchanged (a form storage saves every value it read) would
    // bring the U+FFFD back under the line's key, though an earlier save
    // already left that line out: it is no change.
    std::map<QString, QVariant> changes;
    for (const auto& [key, value] : FChanged)
        if (!ReadFromLineNotUtf8(key) || !FRead || !SameValue(value, FRead->value(key)))
            changes.emplace(key, value);
    if (!notUtf8.isEmpty()) {
        // So would a value read from such a line of the file as it is now.
        const QString alone = work->Path() + QStringLiteral("/not-utf8.ini");
        QByteArray text;
        for (const size_t i : notUtf8)
            if (lines[i].Kind == TLibraryLine::TKind::Key)
                text += LineInItsSection(current, lines, lines[i]);
        if (!SaveWholeFile(alone, text, reason))
            fail(reason);
        const std::map<QString, QVariant> asRead = ValuesOf(QSettings(alone, QSettings::IniFormat));
        for (auto it = changes.begin(); it != changes.end();) {
            const auto same = asRead.find(LookedUpKey(it->first));
            it = same != asRead.end() && SameValue(it->second, same->second) ? changes.erase(it) : std::next(it);
        }
        ::unlink(QFile::encodeName(alone).constData());
    }
    const QString copy = work->Path() + QLatin1Char('/') + file.fileName();
    if (!SaveWholeFile(copy, WithoutLines(current, lines, left), reason))
        fail(reason);
    QString merged = copy;
    QSet<QString> lost;
    if (!MergeInto(copy, changes, lost)) {
        // QSettings does not tell why: the disk is asked for the room the
        // merge takes, which gives the system's own reason.
        if (const int error = TryRoom(work->Path(), RoomNeeded(current.size(), changes)))
            fail(SystemErrorReason(error));
        // With the room there, the lines of keys QSettings did not keep are
        // left out too, and the merge is made once more on a fresh copy.
        const QSet<size_t> more = LinesOfKeys(current, lines, left, lost);
        if (more.isEmpty())
            fail(lost.isEmpty() ? QString(rstrSettingsNotWritten) : Format(rstrSettingsKeyNotKept, FirstOf(lost)));
        left.unite(more);
        merged = copy + QStringLiteral(".again");
        if (!SaveWholeFile(merged, WithoutLines(current, lines, left), reason))
            fail(reason);
        if (!MergeInto(merged, changes, lost))
            fail(lost.isEmpty() ? QString(rstrSettingsNotWritten) : Format(rstrSettingsKeyNotKept, FirstOf(lost)));
    }
    QByteArray saved;
    if (!ReadWholeFile(merged, TIniFile::MaxFileSize, saved, reason))
        fail(reason);
    // The copy makes room for the file's save.
    work.reset();
    // An unreadable file's bytes are kept, whole, before it is replaced.
    QString keptIn;
    if (!asText.Readable && !KeepAsideCopy(FFileName, bytes, keptIn, reason))
        fail(reason);
    if (!SaveWholeFile(FFileName, InSettingsEncoding(InFormOf(current, saved), asText.Encoding), reason))
        fail(reason);
    for (auto& [key, value] : FChanged)
        FSaved[key] = value;
    FChanged.clear();
    if (!asText.Readable)
        return Format(rstrSettingsFileKeptAside, FFileName, keptIn);
    return LeftOutNotice(FFileName, current, lines, left);
}
