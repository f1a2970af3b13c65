#pragma once
// Ini files of the program's data formats ("Device.Info", ".dane",
// "Serwisant.ini", ...) with the semantics of the Windows private-profile
// routines, so files written there read here and the other way round:
//
// - section and key names are compared without regard to case, and both are
//   trimmed of blanks; the first section of a name and the first key of a
//   name in it count, as on Windows;
// - a value is trimmed of blanks, and one pair of matching quotes ("..." or
//   '...') around it is removed when read;
// - everything the program does not touch (other sections, unknown keys,
//   comments, blank lines) is kept, in its order;
// - the file is text in a stated encoding (Windows-1250 unless told
//   otherwise); a UTF-8 or UTF-16 byte-order mark found when reading wins
//   and is written back; lines end with CR LF when written, and CR LF, LF or
//   CR are all accepted when read.
//
// Values are written so that they read back as written: a value with blanks
// at an end, or one that is itself enclosed in matching quotes, is written
// inside one more pair of quotes (which the Windows routines remove again).
// A line break or NUL cannot be kept in an ini value; each is written as a
// blank. Characters the encoding has no byte for are written as "?".
//
// Changes are kept in memory until UpdateFile(), which replaces the file as a
// whole (a failed write leaves the old file as it was).
//
// The file's text is kept once, lines as places in it; sections and the keys
// of large sections are found through indexes of their names, so reading,
// looking up and writing take time and memory linear in the file.

#include "common/Exception.h"
#include "common/NameIndex.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <vector>

ORM_DECLARE_EXCEPTION(EIniFileError, Exception);

// "Nie można odczytać pliku %s: %s", "Nie można zapisać pliku %s: %s" (file,
// reason); also the errors of other small text files the program keeps.
class TUnitText;
extern TUnitText rstrIniFileReadError;
extern TUnitText rstrIniFileWriteError;

enum class TIniEncoding {
    Windows1250, // the Windows ANSI code page of the program's files
    Utf8,
    Utf8Bom,     // UTF-8 with a byte-order mark
    Utf16LE,     // UTF-16 little-endian with a byte-order mark
};

class TIniFile {
public:
    // Reads the file when it exists. A file that exists but cannot be read,
    // that is no regular file (a pipe, a device, a folder: refused before a
    // byte is read) or that is larger than MaxFileSize raises EIniFileError;
    // a missing file gives an empty ini (created by UpdateFile()).
    explicit TIniFile(const QString& fileName, TIniEncoding encoding = TIniEncoding::Windows1250);

    // An ini built from bytes (no file behind it; UpdateFile() needs a name);
    // more than MaxFileSize bytes raise EIniFileError, as a file would.
    static TIniFile FromBytes(const QByteArray& data,
                              TIniEncoding encoding = TIniEncoding::Windows1250);

    static constexpr qint64 MaxFileSize = 16 * 1024 * 1024;

    const QString& FileName() const { return FFileName; }
    // The encoding in force: the stated one, or the one a byte-order mark named.
    TIniEncoding Encoding() const { return FEncoding; }
    bool Modified() const { return FModified; }

    bool SectionExists(const QString& section) const;
    bool ValueExists(const QString& section, const QString& key) const;
    // Section names in file order (each name once, as first spelled).
    QStringList ReadSections() const;
    // Key names of a section in file order (each name once).
    QStringList ReadSection(const QString& section) const;

    // One walk for a reader of many names: onSection gets each section name
    // as ReadSections() lists it; onKey gets each key name of the section as
    // ReadSection() lists it, with its value as ReadString() gives it. The
    // views are valid until the ini is changed.
    void ForEachSection(const std::function<void(QStringView name)>& onSection) const;
    void ForEachKey(const QString& section,
                    const std::function<void(QStringView name, QStringView value)>& onKey) const;

    QString ReadString(const QString& section, const QString& key, const QString& def) const;
    // Decimal, with an optional sign; "$" or "0x" introduce hexadecimal.
    // Text that is no number in range gives `def`.
    int32_t ReadInteger(const QString& section, const QString& key, int32_t def) const;
    int64_t ReadInt64(const QString& section, const QString& key, int64_t def) const;
    // A number other than 0 is true; text that is no number gives `def`.
    bool ReadBool(const QString& section, const QString& key, bool def) const;

    // Replaces the first key of the name in the section, or adds the key at
    // the end of the section (the section at the end of the file). A name that
    // could not read back as itself raises EIniFileError: a section name with
    // a line break, NUL or "]", a key name with a line break, NUL or "=" or
    // beginning with "[" or ";".
    void WriteString(const QString& section, const QString& key, const QString& value);
    // The value always enclosed in one pair of double quotes, as the data
    // files of the readout protocol keep their strings; it reads back as
    // written (blanks at its ends and inner quotes included).
    void WriteQuotedString(const QString& section, const QString& key, const QString& value);
    void WriteInteger(const QString& section, const QString& key, int32_t value);
    void WriteInt64(const QString& section, const QString& key, int64_t value);
    void WriteBool(const QString& section, const QString& key, bool value);

    void DeleteKey(const QString& section, const QString& key);
    void EraseSection(const QString& section);

    // The whole file as it would be written.
    QByteArray ToBytes() const;
    // Writes the file; raises EIniFileError when that fails.
    void UpdateFile();

    // Parsing helper shared with other readers of number texts.
    static bool ParseInt64(QStringView text, int64_t& value);

private:
    TIniFile() = default;

    // A line keeps only where its text is: in the file's text as read, or in
    // the text of the lines the program wrote (Written); its name is counted
    // from its start, and a key's value is what follows the "=" after the
    // name, trimmed of blanks. Lines of a UTF-8 file whose bytes are no UTF-8
    // keep those bytes (Bytes: 1 + their index), so they are written back as
    // they were unless the program changes them.
    enum class TLineKind : uint8_t { Other, Section, Key };
    struct TLine {
        uint32_t Start = 0;
        uint32_t Length = 0;
        uint32_t NameStart = 0;
        uint32_t NameLength = 0;
        uint32_t Bytes = 0;
        TLineKind Kind = TLineKind::Other;
        bool Written = false;
        // A section or key of a name that an earlier one of the section or
        // file holds already: it is kept but never read.
        bool Repeated = false;
    };
    // The lines of a section, its header first. The lines before the first
    // header are section 0, which has no header and is never found by name.
    // A section with many lines has an index of the first key of each name
    // (positions in Lines).
    struct TSection {
        std::vector<TLine> Lines;
        TNameIndex Keys;
    };

    void Parse(const QByteArray& data);
    void AddLine(std::vector<TLine>& pending, uint32_t start, uint32_t length, uint32_t bytes);
    void EndSection(std::vector<TLine>& pending);
    void IndexAllKeys();
    // Room for the sections of a file about to be read.
    void Reserve(size_t sections);
    static void SplitLine(QStringView text, TLine& line);

    QStringView Text(const TLine& l) const;
    QStringView Name(const TLine& l) const { return Text(l).mid(l.NameStart, l.NameLength); }
    QStringView Value(const TLine& l) const;

    // The first section of the name, or -1.
    int64_t FindSection(QStringView section) const;
    // The position in the section's lines of the first key of the name, or -1.
    int64_t FindKey(const TSection& s, QStringView key) const;
    const TLine* FindValue(const QString& section, const QString& key) const;
    // The indexes of section names and of a section's keys, and which names
    // are repeated; a section of few lines has no index of its keys.
    void IndexSections();
    void IndexKeys(TSection& s);
    // Where a new key of the section goes: after its last line that is not blank.
    size_t InsertPosition(const TSection& s) const;

    // A line of the program's own text, with the place of its name.
    TLine WrittenLine(TLineKind kind, const QString& text, uint32_t nameStart, uint32_t nameLength);
    // The line is replaced or removed: its written text is no longer needed.
    void Drop(const TLine& l);
    void CompactWritten();
    // Writes a value as it is to be stored (quoting done).
    void WriteValue(const QString& section, const QString& key, const QString& storedValue);
    static QStringView UnquoteValue(QStringView stored);
    static QString QuoteValue(const QString& value);

    QString FFileName;
    TIniEncoding FEncoding = TIniEncoding::Windows1250;
    QString FText;                // the file as read
    QString FWritten;             // the lines the program wrote
    qsizetype FWrittenUnused = 0; // of FWritten, the text of lines replaced or removed since
    std::vector<QByteArray> FLineBytes;
    std::vector<TSection> FSections{1};
    TNameIndex FSectionIndex; // the first section of each name
    bool FModified = false;
};
