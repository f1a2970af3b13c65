#include "common/WholeSettingsFile.h"

#include "common/Format.h"
#include "common/IniFile.h"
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
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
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
// Lost gets a key that did not come back, if any.
bool MergeInto(const QString& Copy, const std::map<QString, QVariant>& Changes, QString* Lost = nullptr)
{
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
        if (!whole && Lost)
            for (const QString& key : keys)
                if (!read.contains(key)) {
                    *Lost = key;
                    break;
                }
    }
    ::unlink(QFile::encodeName(second).constData());
    return whole;
}

// A line as QSettings reads an ini file: it may run over several lines of
// the text while a quotation mark is open; comments (";" first) are none.
struct TLibraryLine {
    enum class TKind { Section, Key, Unreadable };
    qsizetype Start = 0;
    qsizetype End = 0;
    TKind Kind = TKind::Key;
    bool ClosingBracketMissing = false; // a section named up to the line's end
    qsizetype Section = -1;             // the section line a key line is in
};

bool IniSpace(char C)
{
    return C == ' ' || C == '\t' || C == '\n' || C == '\r';
}

// The lines of Text as QSettings' ini reader cuts them, with what each is to
// it. A line without "=" (outside quotation marks) is not read, and makes
// QSettings report a format error for the whole file; so does a section line
// without its "]", whose section runs to the line's end.
std::vector<TLibraryLine> LibraryLines(const QByteArray& Text)
{
    std::vector<TLibraryLine> lines;
    const qsizetype n = Text.size();
    qsizetype at = Text.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    qsizetype section = -1;
    for (;;) {
        qsizetype start = at;
        while (start < n && IniSpace(Text[start]))
            ++start;
        qsizetype i = start;
        bool quoted = false;
        bool equals = false;
        while (i < n) {
            const char c = Text[i++];
            if (c == '=') {
                equals = equals || !quoted;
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
            line.ClosingBracketMissing = Text.indexOf(']', start) < 0 || Text.indexOf(']', start) >= i;
            section = qsizetype(lines.size());
        } else {
            line.Kind = equals ? TLibraryLine::TKind::Key : TLibraryLine::TKind::Unreadable;
            line.Section = section;
        }
        lines.push_back(line);
    }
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

// Text without the lines Left (indexes into Lines), every section line
// closed with its "]": what QSettings reads of it, less those lines, and no
// format error.
QByteArray WithoutLines(const QByteArray& Text, const std::vector<TLibraryLine>& Lines, const QSet<size_t>& Left)
{
    QByteArray kept;
    qsizetype from = 0;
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

// The number of the text line at Offset, from 1.
int TextLineAt(const QByteArray& Text, qsizetype Offset)
{
    int line = 1;
    for (qsizetype i = 0; i < Offset && i < Text.size(); ++i)
        if (Text[i] == '\n' || (Text[i] == '\r' && (i + 1 >= Text.size() || Text[i + 1] != '\n')))
            ++line;
    return line;
}

// What the user is told of a line left out: its number (or first and last),
// the file, its first text line (a prefix of it) and its length.
QString LeftOutNotice(const QString& FileName, const QByteArray& Text, const TLibraryLine& Line)
{
    qsizetype end = Line.End;
    while (end > Line.Start && IniSpace(Text[end - 1]))
        --end;
    const QString whole = QString::fromUtf8(Text.mid(Line.Start, end - Line.Start));
    constexpr qsizetype Shown = 60;
    qsizetype cut = 0;
    while (cut < whole.size() && cut < Shown && whole[cut] != QLatin1Char('\n') && whole[cut] != QLatin1Char('\r'))
        ++cut;
    const QString shown = whole.left(cut) + (cut < whole.size() ? QStringLiteral("…") : QString());
    const int first = TextLineAt(Text, Line.Start);
    const int last = TextLineAt(Text, end - 1);
    if (last > first)
        return Format(rstrSettingsLinesLeftOut, first, last, FileName, shown, whole.size());
    return Format(rstrSettingsLineLeftOut, first, FileName, shown, whole.size());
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

} // namespace

TWholeSettingsFile::TWholeSettingsFile(const QString& FileName)
    : FFileName(FileName), FRead(std::make_unique<QSettings>(FileName, QSettings::IniFormat))
{
}

TWholeSettingsFile::~TWholeSettingsFile() = default;

QVariant TWholeSettingsFile::Value(const QString& Key, const QVariant& Default) const
{
    for (const auto* values : {&FChanged, &FSaved}) {
        const auto it = values->find(Key);
        if (it != values->end())
            return it->second;
    }
    return FRead->value(Key, Default);
}

bool TWholeSettingsFile::Contains(const QString& Key) const
{
    return FChanged.count(Key) != 0 || FSaved.count(Key) != 0 || FRead->contains(Key);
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
    // saved its own values meanwhile.
    QByteArray current;
    QString reason;
    if (!ReadCurrent(FFileName, current, reason))
        fail(reason);
    // A file edited by hand or written by another program may hold lines
    // QSettings does not read: it drops them when it writes the file, and
    // its format error would hide a failed write. They are left out of the
    // copy it merges into, and named.
    const std::vector<TLibraryLine> lines = LibraryLines(current);
    QSet<size_t> left;
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i].Kind == TLibraryLine::TKind::Unreadable)
            left.insert(i);
    const QString copy = work->Path() + QLatin1Char('/') + file.fileName();
    if (!SaveWholeFile(copy, WithoutLines(current, lines, left), reason))
        fail(reason);
    QString merged = copy;
    if (!MergeInto(copy, FChanged)) {
        // QSettings does not tell why: the disk is asked for the room the
        // merge takes, which gives the system's own reason.
        if (const int error = TryRoom(work->Path(), RoomNeeded(current.size(), FChanged)))
            fail(SystemErrorReason(error));
        // With the room there, a line QSettings reads but does not write back
        // readably (a key ending in "/" comes back as "\\=") is found by
        // merging each alone, and left out too; the merge is then tried once
        // more on a fresh copy.
        for (size_t i = 0; i < lines.size(); ++i) {
            if (lines[i].Kind != TLibraryLine::TKind::Key)
                continue;
            const QString alone = work->Path() + QStringLiteral("/line-%1.ini").arg(i);
            std::map<QString, QVariant> own;
            if (SaveWholeFile(alone, LineInItsSection(current, lines, lines[i]), reason)) {
                const QSettings read(alone, QSettings::IniFormat);
                for (const QString& key : read.allKeys())
                    own[key] = read.value(key);
            }
            if (!own.empty() && !MergeInto(alone, own))
                left.insert(i);
            ::unlink(QFile::encodeName(alone).constData());
        }
        merged = copy + QStringLiteral(".again");
        if (!SaveWholeFile(merged, WithoutLines(current, lines, left), reason))
            fail(reason);
        QString lost;
        if (!MergeInto(merged, FChanged, &lost))
            fail(lost.isEmpty() ? QString(rstrSettingsNotWritten) : Format(rstrSettingsKeyNotKept, lost));
    }
    QByteArray bytes;
    if (!ReadWholeFile(merged, TIniFile::MaxFileSize, bytes, reason))
        fail(reason);
    // The copy makes room for the file's save.
    work.reset();
    if (!SaveWholeFile(FFileName, bytes, reason))
        fail(reason);
    for (auto& [key, value] : FChanged)
        FSaved[key] = value;
    FChanged.clear();
    QStringList told;
    for (size_t i = 0; i < lines.size(); ++i)
        if (left.contains(i))
            told << LeftOutNotice(FFileName, current, lines[i]);
    return told.join(QLatin1Char('\n'));
}
