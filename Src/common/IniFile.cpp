#include "common/IniFile.h"

#include "common/CodePages.h"
#include "common/Format.h"
#include "common/UnitText.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>
#include <limits>
#include <unordered_set>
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

bool IsTrimmed(QChar c)
{
    return c.unicode() <= 0x20;
}

QStringView TrimBlanks(QStringView s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && IsTrimmed(s[b]))
        ++b;
    while (e > b && IsTrimmed(s[e - 1]))
        --e;
    return s.mid(b, e - b);
}

QString TrimBlanks(const QString& s)
{
    const QStringView t = TrimBlanks(QStringView(s));
    return t.size() == s.size() ? s : t.toString();
}

bool SameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

bool IsQuote(QChar c)
{
    return c == u'"' || c == u'\'';
}

// Names compared without regard to case (as SameName), hashed without a
// folded copy: ASCII letters are folded in place, other characters as whole
// code points, so names that compare equal always hash alike.
struct TNameHash {
    size_t operator()(QStringView name) const
    {
        size_t h = 0;
        const qsizetype n = name.size();
        for (qsizetype i = 0; i < n; ++i) {
            char32_t u = name[i].unicode();
            if (u < 0x80) {
                if (u >= 'A' && u <= 'Z')
                    u += 'a' - 'A';
            } else {
                if (QChar::isHighSurrogate(u) && i + 1 < n && name[i + 1].isLowSurrogate())
                    u = QChar::surrogateToUcs4(char16_t(u), name[++i].unicode());
                u = QChar::toCaseFolded(u);
            }
            h = h * 31 + u;
        }
        return h;
    }
};

struct TNameEqual {
    bool operator()(QStringView a, QStringView b) const { return a.compare(b, Qt::CaseInsensitive) == 0; }
};

using TNameSet = std::unordered_set<QStringView, TNameHash, TNameEqual>;

// Calls onLine(start, length) for each line of the text or bytes; CR LF, LF and
// CR all end a line, and a last line end gives no empty line after it.
template <typename Seq, typename OnLine>
void ForEachLine(const Seq& s, OnLine onLine)
{
    qsizetype pos = 0;
    const qsizetype n = s.size();
    while (pos < n) {
        qsizetype end = pos;
        while (end < n && s[end] != u'\r' && s[end] != u'\n')
            ++end;
        onLine(pos, end - pos);
        if (end < n && s[end] == u'\r' && end + 1 < n && s[end + 1] == u'\n')
            ++end;
        pos = end + 1;
    }
}

} // namespace

TIniFile::TIniFile(const QString& fileName, TIniEncoding encoding)
    : FFileName(fileName), FEncoding(encoding)
{
    QFile f(fileName);
    if (!f.exists())
        return;
    const QFileInfo info(fileName);
    if (info.isFile() && info.size() > MaxFileSize)
        throw EIniFileError(Format(rstrIniFileTooLarge, fileName, info.size()));
    if (!f.open(QIODevice::ReadOnly))
        throw EIniFileError(Format(rstrIniFileReadError, fileName, f.errorString()));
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
    FLines.clear();
    FSectionIndexValid = false;
    FModified = false;
    QString text;
    QByteArray utf8;
    if (data.startsWith(kUtf16LEBom)) {
        FEncoding = TIniEncoding::Utf16LE;
        QStringDecoder dec(QStringDecoder::Utf16LE, QStringDecoder::Flag::Stateless);
        text = dec(data.mid(2));
    } else if (data.startsWith(kUtf8Bom)) {
        FEncoding = TIniEncoding::Utf8Bom;
        utf8 = data.mid(3);
    } else if (FEncoding == TIniEncoding::Utf8 || FEncoding == TIniEncoding::Utf8Bom) {
        FEncoding = TIniEncoding::Utf8;
        utf8 = data;
    } else if (FEncoding == TIniEncoding::Utf16LE) {
        // Stated UTF-16 but no mark: the Windows routines then read bytes.
        FEncoding = TIniEncoding::Windows1250;
        text = CodePages::Win1250ToText(data);
    } else {
        text = CodePages::Win1250ToText(data);
    }
    if (FEncoding == TIniEncoding::Utf8 || FEncoding == TIniEncoding::Utf8Bom) {
        text = QString::fromUtf8(utf8);
        if (text.toUtf8() != utf8) {
            // Bytes that are no UTF-8: a line holding them keeps its bytes, so
            // it is written back as it was unless the program changes it.
            ForEachLine(utf8, [&](qsizetype pos, qsizetype len) {
                const QByteArray bytes = utf8.mid(pos, len);
                const QString raw = QString::fromUtf8(bytes);
                AddLine(raw, raw.toUtf8() != bytes ? bytes : QByteArray());
            });
            return;
        }
    }
    ForEachLine(text, [&](qsizetype pos, qsizetype len) { AddLine(text.mid(pos, len), QByteArray()); });
}

void TIniFile::AddLine(const QString& raw, const QByteArray& bytes)
{
    TLine line;
    line.Raw = raw;
    line.Bytes = bytes;
    // Views into the line: only the names and values are copied.
    const QStringView t = TrimBlanks(QStringView(line.Raw));
    if (t.startsWith(u'[')) {
        const qsizetype close = t.indexOf(u']');
        line.Kind = TLineKind::Section;
        line.Name = TrimBlanks(close < 0 ? t.mid(1) : t.mid(1, close - 1)).toString();
    } else if (!t.startsWith(u';')) {
        const qsizetype eq = t.indexOf(u'=');
        if (eq >= 0) {
            line.Kind = TLineKind::Key;
            line.Name = TrimBlanks(t.left(eq)).toString();
            line.Value = TrimBlanks(t.mid(eq + 1)).toString();
        }
    }
    FLines.push_back(std::move(line));
    FSectionIndexValid = false;
}

int TIniFile::FindSection(const QString& section) const
{
    if (!FSectionIndexValid) {
        FSectionIndex.clear();
        for (size_t i = 0; i < FLines.size(); ++i) {
            if (FLines[i].Kind != TLineKind::Section)
                continue;
            const QString key = FLines[i].Name.toCaseFolded();
            if (!FSectionIndex.contains(key))
                FSectionIndex.insert(key, int(i));
        }
        FSectionIndexValid = true;
    }
    return FSectionIndex.value(TrimBlanks(section).toCaseFolded(), -1);
}

int TIniFile::SectionEnd(int sec) const
{
    size_t i = size_t(sec) + 1;
    while (i < FLines.size() && FLines[i].Kind != TLineKind::Section)
        ++i;
    return int(i);
}

int TIniFile::FindKey(int sec, const QString& key) const
{
    const QString name = TrimBlanks(key);
    const int end = SectionEnd(sec);
    for (int i = sec + 1; i < end; ++i)
        if (FLines[i].Kind == TLineKind::Key && SameName(FLines[i].Name, name))
            return i;
    return -1;
}

int TIniFile::InsertPosition(int sec) const
{
    int i = SectionEnd(sec);
    while (i > sec + 1 && TrimBlanks(FLines[i - 1].Raw).isEmpty())
        --i;
    return i;
}

const TIniFile::TLine* TIniFile::FindValue(const QString& section, const QString& key) const
{
    const int sec = FindSection(section);
    if (sec < 0)
        return nullptr;
    const int k = FindKey(sec, key);
    return k < 0 ? nullptr : &FLines[k];
}

bool TIniFile::SectionExists(const QString& section) const
{
    return FindSection(section) >= 0;
}

bool TIniFile::ValueExists(const QString& section, const QString& key) const
{
    return FindValue(section, key) != nullptr;
}

QStringList TIniFile::ReadSections() const
{
    size_t sections = 0;
    for (const TLine& l : FLines)
        sections += l.Kind == TLineKind::Section;
    QStringList out;
    out.reserve(qsizetype(sections));
    TNameSet seen;
    seen.reserve(sections);
    for (const TLine& l : FLines)
        if (l.Kind == TLineKind::Section && seen.insert(l.Name).second)
            out << l.Name;
    return out;
}

QStringList TIniFile::ReadSection(const QString& section) const
{
    QStringList out;
    const int sec = FindSection(section);
    if (sec < 0)
        return out;
    const int end = SectionEnd(sec);
    TNameSet seen;
    seen.reserve(size_t(end - sec));
    out.reserve(end - sec);
    for (int i = sec + 1; i < end; ++i)
        if (FLines[i].Kind == TLineKind::Key && seen.insert(FLines[i].Name).second)
            out << FLines[i].Name;
    return out;
}

QString TIniFile::UnquoteValue(const QString& stored)
{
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
    if (blankAtEnd || quoted)
        return QLatin1Char('"') + v + QLatin1Char('"');
    return v;
}

QHash<QString, QString> TIniFile::ReadSectionValues(const QString& section) const
{
    QHash<QString, QString> out;
    const int sec = FindSection(section);
    if (sec < 0)
        return out;
    const int end = SectionEnd(sec);
    for (int i = sec + 1; i < end; ++i) {
        if (FLines[size_t(i)].Kind != TLineKind::Key)
            continue;
        const QString name = FLines[size_t(i)].Name.toCaseFolded();
        if (!out.contains(name))
            out.insert(name, UnquoteValue(FLines[size_t(i)].Value));
    }
    return out;
}

QString TIniFile::ReadString(const QString& section, const QString& key, const QString& def) const
{
    const TLine* l = FindValue(section, key);
    return l ? UnquoteValue(l->Value) : def;
}

bool TIniFile::ParseInt64(const QString& text, int64_t& value)
{
    const QString t = TrimBlanks(text);
    qsizetype i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == u'+' || t[i] == u'-')) {
        negative = t[i] == u'-';
        ++i;
    }
    int base = 10;
    if (i < t.size() && t[i] == u'$') {
        base = 16;
        ++i;
    } else if (i + 1 < t.size() && t[i] == u'0' && (t[i + 1] == u'x' || t[i + 1] == u'X')) {
        base = 16;
        i += 2;
    }
    if (i >= t.size())
        return false;
    // Accumulate as a negative number so that the minimum fits.
    const int64_t minValue = std::numeric_limits<int64_t>::min();
    int64_t acc = 0;
    for (; i < t.size(); ++i) {
        const int d = t[i].isDigit() && t[i].unicode() < 0x80 ? t[i].unicode() - u'0'
                      : base == 16 && t[i].unicode() >= u'a' && t[i].unicode() <= u'f'
                          ? t[i].unicode() - u'a' + 10
                      : base == 16 && t[i].unicode() >= u'A' && t[i].unicode() <= u'F'
                          ? t[i].unicode() - u'A' + 10
                          : -1;
        if (d < 0)
            return false;
        if (acc < (minValue + d) / base)
            return false;
        acc = acc * base - d;
    }
    if (!negative) {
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
    if (!l || !ParseInt64(UnquoteValue(l->Value), v) || v < std::numeric_limits<int32_t>::min() ||
        v > std::numeric_limits<int32_t>::max())
        return def;
    return int32_t(v);
}

int64_t TIniFile::ReadInt64(const QString& section, const QString& key, int64_t def) const
{
    const TLine* l = FindValue(section, key);
    int64_t v = 0;
    if (!l || !ParseInt64(UnquoteValue(l->Value), v))
        return def;
    return v;
}

bool TIniFile::ReadBool(const QString& section, const QString& key, bool def) const
{
    const TLine* l = FindValue(section, key);
    int64_t v = 0;
    if (!l || !ParseInt64(UnquoteValue(l->Value), v))
        return def;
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
    WriteValue(section, key, QLatin1Char('"') + v + QLatin1Char('"'));
}

void TIniFile::WriteValue(const QString& section, const QString& key, const QString& storedValue)
{
    // A name that would read back as something else (a line break, a section
    // end, "=", or a key that reads as a section or a comment) is refused.
    const QString sectionName = TrimBlanks(section);
    for (QChar c : sectionName)
        if (c == u'\r' || c == u'\n' || c == u'\0' || c == u']')
            throw EIniFileError(Format(rstrIniBadSectionName, section));
    TLine line;
    line.Kind = TLineKind::Key;
    line.Name = TrimBlanks(key);
    if (line.Name.startsWith(u'[') || line.Name.startsWith(u';'))
        throw EIniFileError(Format(rstrIniBadKeyName, key));
    for (QChar c : line.Name)
        if (c == u'\r' || c == u'\n' || c == u'\0' || c == u'=')
            throw EIniFileError(Format(rstrIniBadKeyName, key));
    line.Value = storedValue;
    line.Raw = line.Name + QLatin1Char('=') + line.Value;
    FModified = true;

    int sec = FindSection(section);
    if (sec < 0) {
        TLine header;
        header.Kind = TLineKind::Section;
        header.Name = sectionName;
        header.Raw = QLatin1Char('[') + header.Name + QLatin1Char(']');
        FLines.push_back(std::move(header));
        FLines.push_back(std::move(line));
        FSectionIndexValid = false;
        return;
    }
    const int k = FindKey(sec, key);
    if (k >= 0) {
        FLines[k] = std::move(line);
        return;
    }
    FLines.insert(FLines.begin() + InsertPosition(sec), std::move(line));
    FSectionIndexValid = false;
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
    WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void TIniFile::DeleteKey(const QString& section, const QString& key)
{
    const int sec = FindSection(section);
    if (sec < 0)
        return;
    const int k = FindKey(sec, key);
    if (k >= 0) {
        FLines.erase(FLines.begin() + k);
        FModified = true;
        FSectionIndexValid = false;
    }
}

void TIniFile::EraseSection(const QString& section)
{
    // Every section of the name goes, as on Windows: one pass keeps the
    // other lines in their order.
    const QString name = TrimBlanks(section);
    bool erasing = false;
    auto out = FLines.begin();
    for (auto it = FLines.begin(); it != FLines.end(); ++it) {
        if (it->Kind == TLineKind::Section)
            erasing = SameName(it->Name, name);
        if (erasing)
            continue;
        if (out != it)
            *out = std::move(*it);
        ++out;
    }
    if (out != FLines.end()) {
        FLines.erase(out, FLines.end());
        FModified = true;
        FSectionIndexValid = false;
    }
}

QByteArray TIniFile::ToBytes() const
{
    if (FEncoding == TIniEncoding::Utf8 || FEncoding == TIniEncoding::Utf8Bom) {
        // Lines read with bytes that are no UTF-8 are written as they were.
        QByteArray out = FEncoding == TIniEncoding::Utf8Bom ? kUtf8Bom : QByteArray();
        for (const TLine& l : FLines) {
            out += l.Bytes.isNull() ? l.Raw.toUtf8() : l.Bytes;
            out += "\r\n";
        }
        return out;
    }
    QString text;
    for (const TLine& l : FLines) {
        text += l.Raw;
        text += QLatin1String("\r\n");
    }
    switch (FEncoding) {
    case TIniEncoding::Utf8:
        return text.toUtf8();
    case TIniEncoding::Utf8Bom:
        return kUtf8Bom + text.toUtf8();
    case TIniEncoding::Utf16LE: {
        QStringEncoder enc(QStringEncoder::Utf16LE, QStringEncoder::Flag::Stateless);
        return kUtf16LEBom + QByteArray(enc(text));
    }
    case TIniEncoding::Windows1250:
        break;
    }
    return CodePages::TextToWin1250(text);
}

void TIniFile::UpdateFile()
{
    if (FFileName.isEmpty())
        throw EIniFileError(rstrIniFileNoName.Text());
    QSaveFile f(FFileName);
    const QByteArray data = ToBytes();
    if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size() || !f.commit())
        throw EIniFileError(Format(rstrIniFileWriteError, FFileName, f.errorString()));
    FModified = false;
}
