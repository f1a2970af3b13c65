/*
 * Keeps an ini file as one decoded text, FText, plus the text of lines written since, FWritten;
 * each line is a TLine that points into one of them by offset and length and records its kind and
 * where its name lies. Sections are vectors of lines: section 0 holds what comes before the first
 * header, and every other section starts with its header line. Parse splits the bytes into lines
 * and builds a name index of sections, plus a key index for each section of more than KeyIndexFrom
 * lines; the first section or key of a name counts and later ones are marked Repeated. Writes
 * append a new line to FWritten and put it in place, CompactWritten stops FWritten from growing
 * without bound, and ToBytes writes every line back in the file's encoding with CR LF ends.
 */
#include "common/IniFile.h"

#include "common/CodePages.h"
#include "common/Format.h"
#include "common/RegularFile.h"
#include "common/UnitText.h"
#include "common/WholeFileSave.h"

#include <QFile>
#include <QStringDecoder>
#include <QStringEncoder>
#include <algorithm>
#include <limits>
#include <vector>

TUnitText rstrIniFileReadError{"Common.IniFile", "Nie można odczytać pliku %s: %s"};
TUnitText rstrIniFileTooLarge{"Common.IniFile", "Plik %s jest zbyt duży (%d bajtów)."};
TUnitText rstrIniFileWriteError{"Common.IniFile", "Nie można zapisać pliku %s: %s"};
TUnitText rstrIniFileNoName{"Common.IniFile", "Nie podano nazwy pliku ini."};
TUnitText rstrIniDataTooLarge{"Common.IniFile", "Dane pliku ini są zbyt duże (%d bajtów)."};
TUnitText rstrIniBadSectionName{"Common.IniFile", "Niedozwolona nazwa sekcji pliku ini: \"%s\"."};
TUnitText rstrIniBadKeyName{"Common.IniFile", "Niedozwolona nazwa klucza pliku ini: \"%s\"."};

namespace {

const QByteArray kUtf8Bom("\xEF\xBB\xBF", 3);
const QByteArray kUtf16LEBom("\xFF\xFE", 2);

// A section with more lines than this has an index of its keys; a smaller
// one is walked.
constexpr size_t KeyIndexFrom = 8;

bool IsTrimmed(QChar c)
{
    // Every control character and the space count as blanks, not only space and tab.
    return c.unicode() <= 0x20;
}

// Narrows [b, e) of s to its part without blanks at either end.
void Trim(QStringView s, qsizetype& b, qsizetype& e)
{
    while (b < e && IsTrimmed(s[b]))
        ++b;
    while (e > b && IsTrimmed(s[e - 1]))
        --e;
}

QStringView TrimBlanks(QStringView s)
{
    qsizetype b = 0, e = s.size();
    Trim(s, b, e);
    return s.mid(b, e - b);
}

QString TrimBlanks(const QString& s)
{
    const QStringView t = TrimBlanks(QStringView(s));
    // Returns s itself when nothing was trimmed.
    return t.size() == s.size() ? s : t.toString();
}

bool SameName(QStringView a, QStringView b)
{
    return TNameIndex::Same(a, b);
}

bool IsQuote(QChar c)
{
    return c == u'"' || c == u'\'';
}

// Calls onLine(start, length) for each line of the text or bytes; CR LF, LF and
// CR all end a line, and a last line end gives no empty line after it.
template <typename Char, typename OnLine> void ForEachLine(const Char* s, qsizetype n, OnLine onLine)
{
    qsizetype pos = 0;
    while (pos < n) {
        qsizetype end = pos;
        while (end < n && s[end] != Char('\r') && s[end] != Char('\n'))
            ++end;
        onLine(pos, end - pos);
        // CR LF counts as one end. For example, "a\r\nb\n" gives the lines "a" and "b", while
        // "a\n\nb" gives "a", "" and "b".
        if (end < n && s[end] == Char('\r') && end + 1 < n && s[end + 1] == Char('\n'))
            ++end;
        pos = end + 1;
    }
}

// How many lines begin, after blanks, with "[".
template <typename Char> size_t CountSectionLines(const Char* s, qsizetype n)
{
    size_t count = 0;
    ForEachLine(s, n, [&](qsizetype pos, qsizetype len) {
        qsizetype i = pos;
        while (i < pos + len && uint32_t(s[i]) <= 0x20)
            ++i;
        // The count is only used to reserve room for the sections before they are read.
        count += i < pos + len && s[i] == Char('[');
    });
    return count;
}

} // namespace

TIniFile::TIniFile(const QString& fileName, TIniEncoding encoding)
    : FFileName(fileName), FEncoding(encoding)
{
    QFile f(fileName);
    // A missing file gives an empty ini and no error.
    if (!f.exists())
        return;
    // Only a regular file is read: a pipe, a device or a folder is refused
    // before a byte is read, without waiting for a writer.
    QString reason;
    if (!OpenRegularFile(f, reason))
        throw EIniFileError(Format(rstrIniFileReadError, fileName, reason));
    // The size is checked before reading and again on the bytes read, since one byte more than the
    // limit is read to catch a file that grew meanwhile.
    if (f.size() > MaxFileSize)
        throw EIniFileError(Format(rstrIniFileTooLarge, fileName, f.size()));
    const QByteArray data = f.read(MaxFileSize + 1);
    if (f.error() != QFileDevice::NoError)
        throw EIniFileError(Format(rstrIniFileReadError, fileName, f.errorString()));
    if (data.size() > MaxFileSize)
        throw EIniFileError(Format(rstrIniFileTooLarge, fileName, data.size()));
    Parse(data);
}

TIniFile TIniFile::FromBytes(const QByteArray& data, TIniEncoding encoding)
{
    if (data.size() > MaxFileSize)
        throw EIniFileError(Format(rstrIniDataTooLarge, data.size()));
    TIniFile ini;
    ini.FEncoding = encoding;
    ini.Parse(data);
    return ini;
}

void TIniFile::Parse(const QByteArray& data)
{
    // Every part of the state is reset, so nothing from an earlier parse survives.
    FText.clear();
    FWritten.clear();
    FWrittenUnused = 0;
    FLineBytes.clear();
    FSections.assign(1, TSection());
    FSectionIndex.Clear();
    FModified = false;
    QByteArray utf8;
    if (data.startsWith(kUtf16LEBom)) {
        FEncoding = TIniEncoding::Utf16LE;
        QStringDecoder dec(QStringDecoder::Utf16LE, QStringDecoder::Flag::Stateless);
        FText = dec(QByteArrayView(data.constData() + 2, data.size() - 2));
    } else if (data.startsWith(kUtf8Bom)) {
        FEncoding = TIniEncoding::Utf8Bom;
        utf8 = data.mid(3);
    } else if (FEncoding == TIniEncoding::Utf8 || FEncoding == TIniEncoding::Utf8Bom) {
        // A stated Utf8Bom encoding with no mark in the data becomes Utf8, so no mark is added on
        // writing back.
        FEncoding = TIniEncoding::Utf8;
        utf8 = data;
    } else {
        // Stated UTF-16 but no mark: the Windows routines then read bytes.
        FEncoding = TIniEncoding::Windows1250;
        FText = CodePages::Win1250ToText(data);
    }
    // The lines of the section being read wait here, so each section gets
    // room for exactly its lines; the sections are counted first for the same
    // reason.
    std::vector<TLine> pending;
    auto add = [&](uint32_t start, uint32_t length, uint32_t bytes) { AddLine(pending, start, length, bytes); };
    if (FEncoding == TIniEncoding::Utf8 || FEncoding == TIniEncoding::Utf8Bom) {
        FText = QString::fromUtf8(utf8);
        // The text is re-encoded and compared with the bytes: any difference means some bytes are
        // not valid UTF-8, and the lines are then decoded one by one.
        if (FText.toUtf8() != utf8) {
            // Bytes that are no UTF-8: a line holding them keeps its bytes, so
            // it is written back as it was unless the program changes it.
            FText.clear();
            Reserve(CountSectionLines(utf8.constData(), utf8.size()));
            ForEachLine(utf8.constData(), utf8.size(), [&](qsizetype pos, qsizetype len) {
                const QByteArrayView bytes(utf8.constData() + pos, len);
                const QString line = QString::fromUtf8(bytes);
                uint32_t kept = 0;
                if (line.toUtf8() != bytes) {
                    FLineBytes.emplace_back(bytes.toByteArray());
                    // Bytes is 1-based, so that 0 means the line has no kept bytes and is written
                    // from its text.
                    kept = uint32_t(FLineBytes.size());
                }
                // FText is built without line ends, so each line's offset is into the decoded text
                // rather than the bytes.
                const qsizetype start = FText.size();
                FText += line;
                add(uint32_t(start), uint32_t(line.size()), kept);
            });
            EndSection(pending);
            IndexAllKeys();
            return;
        }
    }
    Reserve(CountSectionLines(FText.utf16(), FText.size()));
    ForEachLine(FText.utf16(), FText.size(),
                [&](qsizetype pos, qsizetype len) { add(uint32_t(pos), uint32_t(len), 0); });
    EndSection(pending);
    IndexAllKeys();
}

void TIniFile::Reserve(size_t sections)
{
    // One more than the number of headers, for section 0.
    FSections.reserve(sections + 1);
    FSectionIndex.Make(sections);
}

void TIniFile::IndexAllKeys()
{
    for (TSection& s : FSections)
        IndexKeys(s);
}

void TIniFile::SplitLine(QStringView text, TLine& line)
{
    qsizetype b = 0, e = text.size();
    Trim(text, b, e);
    if (b == e)
        return;
    // A section name runs to the first "]" or to the line's end and is then trimmed: "[ Main ] x"
    // gives "Main".
    if (text[b] == u'[') {
        qsizetype nb = b + 1, ne = e;
        for (qsizetype i = nb; i < e; ++i)
            if (text[i] == u']') {
                ne = i;
                break;
            }
        Trim(text, nb, ne);
        line.Kind = TLineKind::Section;
        line.NameStart = uint32_t(nb);
        line.NameLength = uint32_t(ne - nb);
    } else if (text[b] != u';') {
        for (qsizetype eq = b; eq < e; ++eq) {
            if (text[eq] != u'=')
                continue;
            qsizetype nb = b, ne = eq;
            Trim(text, nb, ne);
            line.Kind = TLineKind::Key;
            line.NameStart = uint32_t(nb);
            line.NameLength = uint32_t(ne - nb);
            break;
        }
    }
}

void TIniFile::AddLine(std::vector<TLine>& pending, uint32_t start, uint32_t length, uint32_t bytes)
{
    TLine line;
    line.Start = start;
    line.Length = length;
    line.Bytes = bytes;
    SplitLine(Text(line), line);
    if (line.Kind == TLineKind::Section) {
        EndSection(pending);
        FSections.emplace_back();
        line.Repeated = !FSectionIndex.Add(uint32_t(FSections.size() - 1), [&](uint32_t i) {
            // The new header line is still in pending and not yet in the section's Lines, so the
            // newest section's name is read from line itself.
            return i + 1 == FSections.size() ? Name(line) : Name(FSections[i].Lines.front());
        });
    }
    pending.push_back(line);
}

void TIniFile::EndSection(std::vector<TLine>& pending)
{
    FSections.back().Lines.assign(pending.begin(), pending.end());
    pending.clear();
}

QStringView TIniFile::Text(const TLine& l) const
{
    return QStringView((l.Written ? FWritten : FText).constData() + l.Start, l.Length);
}

QStringView TIniFile::Value(const TLine& l) const
{
    // Only blanks stand between a key's name and its "=".
    const QStringView t = Text(l);
    // The value starts after the first "=" that follows the name and is trimmed; a line without
    // "=" gives an empty value.
    qsizetype b = l.NameStart + l.NameLength;
    while (b < t.size() && t[b] != u'=')
        ++b;
    qsizetype e = t.size();
    b = std::min(b + 1, e);
    Trim(t, b, e);
    return t.mid(b, e - b);
}

void TIniFile::IndexSections()
{
    FSectionIndex.Make(FSections.size());
    // Starts at 1 because section 0 has no header and is never in the index. A section is Repeated
    // when Add reports that its name is already there.
    for (size_t i = 1; i < FSections.size(); ++i)
        FSections[i].Lines.front().Repeated =
            !FSectionIndex.Add(uint32_t(i), [this](uint32_t n) { return Name(FSections[n].Lines.front()); });
}

void TIniFile::IndexKeys(TSection& s)
{
    // In a small section, a key is Repeated when a linear FindKey finds an earlier key of the same
    // name.
    if (s.Lines.size() <= KeyIndexFrom) {
        s.Keys.Clear();
        for (size_t i = 1; i < s.Lines.size(); ++i) {
            TLine& l = s.Lines[i];
            l.Repeated = l.Kind == TLineKind::Key && FindKey(s, Name(l)) != int64_t(i);
        }
        return;
    }
    s.Keys.Make(s.Lines.size());
    for (size_t i = 1; i < s.Lines.size(); ++i) {
        TLine& l = s.Lines[i];
        // A key is Repeated when Add returns false for its name, so the first line of a name stays
        // the one that counts.
        l.Repeated = l.Kind == TLineKind::Key && !s.Keys.Add(uint32_t(i), [&](uint32_t n) { return Name(s.Lines[n]); });
    }
}

int64_t TIniFile::FindSection(QStringView section) const
{
    return FSectionIndex.Find(TrimBlanks(section), [this](uint32_t i) { return Name(FSections[i].Lines.front()); });
}

int64_t TIniFile::FindKey(const TSection& s, QStringView key) const
{
    const QStringView name = TrimBlanks(key);
    if (s.Keys.IsMade())
        return s.Keys.Find(name, [&](uint32_t i) { return Name(s.Lines[i]); });
    // The search starts after the header line, and the first key of the name wins.
    for (size_t i = 1; i < s.Lines.size(); ++i)
        if (s.Lines[i].Kind == TLineKind::Key && SameName(Name(s.Lines[i]), name))
            return int64_t(i);
    return -1;
}

size_t TIniFile::InsertPosition(const TSection& s) const
{
    size_t i = s.Lines.size();
    // The position comes before trailing blank lines. For example, lines [header, "a=1", "", ""]
    // give position 2, so the blank lines stay before the next section.
    while (i > 1 && TrimBlanks(Text(s.Lines[i - 1])).isEmpty())
        --i;
    return i;
}

const TIniFile::TLine* TIniFile::FindValue(const QString& section, const QString& key) const
{
    const int64_t sec = FindSection(section);
    if (sec < 0)
        return nullptr;
    const TSection& s = FSections[size_t(sec)];
    const int64_t k = FindKey(s, key);
    return k < 0 ? nullptr : &s.Lines[size_t(k)];
}

bool TIniFile::SectionExists(const QString& section) const
{
    return FindSection(section) >= 0;
}

bool TIniFile::ValueExists(const QString& section, const QString& key) const
{
    return FindValue(section, key) != nullptr;
}

void TIniFile::ForEachSection(const std::function<void(QStringView name)>& onSection) const
{
    // Repeated headers are skipped, so each name is reported once, in file order.
    for (size_t i = 1; i < FSections.size(); ++i)
        if (!FSections[i].Lines.front().Repeated)
            onSection(Name(FSections[i].Lines.front()));
}

void TIniFile::ForEachKey(const QString& section,
                          const std::function<void(QStringView name, QStringView value)>& onKey) const
{
    const int64_t sec = FindSection(section);
    if (sec < 0)
        return;
    // Only the first section of the name is walked; repeated keys are skipped and the values are
    // given unquoted.
    for (const TLine& l : FSections[size_t(sec)].Lines)
        if (l.Kind == TLineKind::Key && !l.Repeated)
            onKey(Name(l), UnquoteValue(Value(l)));
}

QStringList TIniFile::ReadSections() const
{
    QStringList out;
    ForEachSection([&](QStringView name) { out << name.toString(); });
    return out;
}

QStringList TIniFile::ReadSection(const QString& section) const
{
    QStringList out;
    ForEachKey(section, [&](QStringView name, QStringView) { out << name.toString(); });
    return out;
}

QStringView TIniFile::UnquoteValue(QStringView stored)
{
    // Removes one pair of matching quotes of either kind: 'x' gives x, while "x' is left as it is.
    if (stored.size() >= 2 && IsQuote(stored.front()) && stored.back() == stored.front())
        return stored.mid(1, stored.size() - 2);
    return stored;
}

QString TIniFile::QuoteValue(const QString& value)
{
    QString v = value;
    for (QChar& c : v)
        if (c == u'\r' || c == u'\n' || c == u'\0')
            c = u' ';
    const bool blankAtEnd = !v.isEmpty() && (IsTrimmed(v.front()) || IsTrimmed(v.back()));
    const bool quoted = v.size() >= 2 && IsQuote(v.front()) && v.back() == v.front();
    // Quoting keeps blanks at either end that reading would trim, and protects a value that
    // already looks quoted: 'x' is stored as "'x'" and reads back as 'x'.
    if (blankAtEnd || quoted)
        return QLatin1Char('"') + v + QLatin1Char('"');
    return v;
}

QString TIniFile::ReadString(const QString& section, const QString& key, const QString& def) const
{
    const TLine* l = FindValue(section, key);
    return l ? UnquoteValue(Value(*l)).toString() : def;
}

bool TIniFile::ParseInt64(QStringView text, int64_t& value)
{
    const QStringView t = TrimBlanks(text);
    qsizetype i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == u'+' || t[i] == u'-')) {
        negative = t[i] == u'-';
        ++i;
    }
    int base = 10;
    // After an optional sign, a "$" or "0x" prefix switches to hexadecimal.
    if (i < t.size() && t[i] == u'$') {
        base = 16;
        ++i;
    } else if (i + 1 < t.size() && t[i] == u'0' && (t[i + 1] == u'x' || t[i + 1] == u'X')) {
        base = 16;
        i += 2;
    }
    // A sign or prefix with no digits after it fails.
    if (i >= t.size())
        return false;
    // Accumulate as a negative number so that the minimum fits.
    const int64_t minValue = std::numeric_limits<int64_t>::min();
    int64_t acc = 0;
    for (; i < t.size(); ++i) {
        // Only ASCII digits count; other Unicode digits fail.
        const int d = t[i].isDigit() && t[i].unicode() < 0x80 ? t[i].unicode() - u'0'
                      : base == 16 && t[i].unicode() >= u'a' && t[i].unicode() <= u'f'
                          ? t[i].unicode() - u'a' + 10
                      : base == 16 && t[i].unicode() >= u'A' && t[i].unicode() <= u'F'
                          ? t[i].unicode() - u'A' + 10
                          : -1;
        if (d < 0)
            return false;
        // Rejects a step that would go below the minimum. In base 10, acc -922337203685477580 with
        // d 8 still fits and gives exactly INT64_MIN.
        if (acc < (minValue + d) / base)
            return false;
        acc = acc * base - d;
    }
    if (!negative) {
        // The magnitude of INT64_MIN has no positive counterpart, so the positive form fails.
        if (acc == minValue)
            return false;
        acc = -acc;
    }
    value = acc;
    return true;
}

int32_t TIniFile::ReadInteger(const QString& section, const QString& key, int32_t def) const
{
    const TLine* l = FindValue(section, key);
    int64_t v = 0;
    // A number outside the int32 range gives def, as does one that does not parse.
    if (!l || !ParseInt64(UnquoteValue(Value(*l)), v) || v < std::numeric_limits<int32_t>::min() ||
        v > std::numeric_limits<int32_t>::max())
        return def;
    return int32_t(v);
}

int64_t TIniFile::ReadInt64(const QString& section, const QString& key, int64_t def) const
{
    const TLine* l = FindValue(section, key);
    int64_t v = 0;
    if (!l || !ParseInt64(UnquoteValue(Value(*l)), v))
        return def;
    return v;
}

bool TIniFile::ReadBool(const QString& section, const QString& key, bool def) const
{
    const TLine* l = FindValue(section, key);
    int64_t v = 0;
    if (!l || !ParseInt64(UnquoteValue(Value(*l)), v))
        return def;
    // Any nonzero number is true; text that is not a number, such as "yes", gives def.
    return v != 0;
}

void TIniFile::WriteString(const QString& section, const QString& key, const QString& value)
{
    WriteValue(section, key, QuoteValue(value));
}

void TIniFile::WriteQuotedString(const QString& section, const QString& key, const QString& value)
{
    QString v = value;
    for (QChar& c : v)
        if (c == u'\r' || c == u'\n' || c == u'\0')
            c = u' ';
    // Unlike WriteString, the value is always put in double quotes.
    WriteValue(section, key, QLatin1Char('"') + v + QLatin1Char('"'));
}

TIniFile::TLine TIniFile::WrittenLine(TLineKind kind, const QString& text, uint32_t nameStart, uint32_t nameLength)
{
    const qsizetype end = FWritten.size() + text.size();
    // Line offsets are 32-bit, so FWritten may not pass UINT32_MAX characters.
    if (end > qsizetype(std::numeric_limits<uint32_t>::max()))
        throw EIniFileError(Format(rstrIniDataTooLarge, end));
    TLine l;
    l.Kind = kind;
    l.Written = true;
    l.Start = uint32_t(FWritten.size());
    l.Length = uint32_t(text.size());
    l.NameStart = nameStart;
    l.NameLength = nameLength;
    FWritten += text;
    return l;
}

void TIniFile::Drop(const TLine& l)
{
    // Only written text is counted for reclaiming; the space of lines taken from FText is never
    // freed.
    if (l.Written)
        FWrittenUnused += l.Length;
}

void TIniFile::CompactWritten()
{
    // Rewriting the same keys over and over must not make the text grow: once
    // most of it belongs to lines no longer there, the rest is copied anew.
    if (FWrittenUnused < 65536 || FWrittenUnused * 2 < FWritten.size())
        return;
    QString kept;
    kept.reserve(FWritten.size() - FWrittenUnused);
    for (TSection& s : FSections)
        for (TLine& l : s.Lines)
            if (l.Written) {
                const QStringView text = Text(l);
                // Each written line that remains is moved to its new offset in the compacted text.
                l.Start = uint32_t(kept.size());
                kept += text;
            }
    FWritten = std::move(kept);
    FWrittenUnused = 0;
}

void TIniFile::WriteValue(const QString& section, const QString& key, const QString& storedValue)
{
    // A name that would read back as something else (a line break, a section
    // end, "=", or a key that reads as a section or a comment) is refused.
    const QString sectionName = TrimBlanks(section);
    for (QChar c : sectionName)
        if (c == u'\r' || c == u'\n' || c == u'\0' || c == u']')
            throw EIniFileError(Format(rstrIniBadSectionName, section));
    const QString name = TrimBlanks(key);
    // A key starting with "[" or ";" would read back as a section or a comment.
    if (name.startsWith(u'[') || name.startsWith(u';'))
        throw EIniFileError(Format(rstrIniBadKeyName, key));
    for (QChar c : name)
        if (c == u'\r' || c == u'\n' || c == u'\0' || c == u'=')
            throw EIniFileError(Format(rstrIniBadKeyName, key));
    const uint32_t nameLength = uint32_t(name.size());
    // WrittenLine can throw on size before FModified is set or any line changes.
    const TLine line = WrittenLine(TLineKind::Key, name + QLatin1Char('=') + storedValue, 0, nameLength);
    FModified = true;

    const int64_t sec = FindSection(sectionName);
    if (sec < 0) {
        // A new section goes at the end, holding its header and this one key.
        TSection& s = FSections.emplace_back();
        s.Lines.push_back(WrittenLine(TLineKind::Section, QLatin1Char('[') + sectionName + QLatin1Char(']'), 1,
                                      uint32_t(sectionName.size())));
        s.Lines.push_back(line);
        FSectionIndex.Add(uint32_t(FSections.size() - 1),
                          [this](uint32_t i) { return Name(FSections[i].Lines.front()); });
        return;
    }
    TSection& s = FSections[size_t(sec)];
    const int64_t k = FindKey(s, name);
    if (k >= 0) {
        // The first line of the name is replaced in place; later Repeated lines of the name stay
        // as they are.
        Drop(s.Lines[size_t(k)]);
        s.Lines[size_t(k)] = line;
        CompactWritten();
        return;
    }
    // A key of a new name: not repeated, and no key of the index moves.
    const size_t at = InsertPosition(s);
    s.Lines.insert(s.Lines.begin() + qsizetype(at), line);
    if (s.Keys.IsMade())
        s.Keys.Add(uint32_t(at), [&](uint32_t i) { return Name(s.Lines[i]); });
    else if (s.Lines.size() > KeyIndexFrom)
        IndexKeys(s);
}

void TIniFile::WriteInteger(const QString& section, const QString& key, int32_t value)
{
    WriteString(section, key, QString::number(value));
}

void TIniFile::WriteInt64(const QString& section, const QString& key, int64_t value)
{
    WriteString(section, key, QString::number(value));
}

void TIniFile::WriteBool(const QString& section, const QString& key, bool value)
{
    // Stored as "1" or "0".
    WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void TIniFile::DeleteKey(const QString& section, const QString& key)
{
    const int64_t sec = FindSection(section);
    if (sec < 0)
        return;
    TSection& s = FSections[size_t(sec)];
    const int64_t k = FindKey(s, key);
    if (k < 0)
        return;
    Drop(s.Lines[size_t(k)]);
    s.Lines.erase(s.Lines.begin() + k);
    FModified = true;
    // The next key of the name, if any, now counts.
    IndexKeys(s);
    CompactWritten();
}

void TIniFile::EraseSection(const QString& section)
{
    // Every section of the name goes, as on Windows: one pass keeps the
    // other sections in their order.
    const QStringView name = TrimBlanks(QStringView(section));
    auto out = FSections.begin() + 1;
    // Starts at 1, so section 0 is never erased.
    for (auto it = FSections.begin() + 1; it != FSections.end(); ++it) {
        if (SameName(Name(it->Lines.front()), name)) {
            for (const TLine& l : it->Lines)
                Drop(l);
            continue;
        }
        if (out != it)
            *out = std::move(*it);
        ++out;
    }
    if (out == FSections.end())
        return;
    FSections.erase(out, FSections.end());
    FModified = true;
    // Section positions have shifted, so the section index is rebuilt.
    IndexSections();
    CompactWritten();
}

QByteArray TIniFile::ToBytes() const
{
    // Every line, the last included, ends with CR LF.
    const QLatin1String lineEnd("\r\n");
    if (FEncoding == TIniEncoding::Utf8 || FEncoding == TIniEncoding::Utf8Bom) {
        // Lines read with bytes that are no UTF-8 are written as they were.
        QByteArray out = FEncoding == TIniEncoding::Utf8Bom ? kUtf8Bom : QByteArray();
        out.reserve(FText.size() + FWritten.size() + 64);
        for (const TSection& s : FSections)
            for (const TLine& l : s.Lines) {
                // Lines read with bytes that were not valid UTF-8 are written from their kept
                // bytes.
                out += l.Bytes ? FLineBytes[l.Bytes - 1] : Text(l).toUtf8();
                out += lineEnd;
            }
        return out;
    }
    // Counted in characters plus the two line-end characters of each line; the Windows-1250 buffer
    // below is sized from this count.
    qsizetype size = 0;
    for (const TSection& s : FSections)
        for (const TLine& l : s.Lines)
            size += qsizetype(l.Length) + lineEnd.size();
    if (FEncoding == TIniEncoding::Utf16LE) {
        QString text;
        text.reserve(size);
        for (const TSection& s : FSections)
            for (const TLine& l : s.Lines) {
                text += Text(l);
                text += lineEnd;
            }
        QStringEncoder enc(QStringEncoder::Utf16LE, QStringEncoder::Flag::Stateless);
        return kUtf16LEBom + QByteArray(enc(text));
    }
    // One byte a character: the lines go straight into the bytes.
    QByteArray out(size, Qt::Uninitialized);
    char* p = out.data();
    for (const TSection& s : FSections)
        for (const TLine& l : s.Lines) {
            CodePages::TextToWin1250(Text(l), p);
            // Moving on by Length takes one byte per character, matching the size counted above.
            p += l.Length;
            *p++ = '\r';
            *p++ = '\n';
        }
    return out;
}

void TIniFile::UpdateFile()
{
    if (FFileName.isEmpty())
        throw EIniFileError(rstrIniFileNoName.Text());
    QString reason;
    if (!SaveWholeFile(FFileName, ToBytes(), reason))
        throw EIniFileError(Format(rstrIniFileWriteError, FFileName, reason));
    // FModified is only cleared after the file has been saved.
    FModified = false;
}
