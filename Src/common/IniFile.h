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

#include "common/Exception.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <cstdint>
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
    // or that is larger than MaxFileSize, raises EIniFileError; a missing
    // file gives an empty ini (created by UpdateFile()).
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

    // The values of a section's keys as ReadString gives them, by key name
    // case-folded (the first key of a name counts): one walk through the
    // section for a reader of many keys.
    QHash<QString, QString> ReadSectionValues(const QString& section) const;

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
    static bool ParseInt64(const QString& text, int64_t& value);

private:
    TIniFile() = default;

    enum class TLineKind { Other, Section, Key };
    struct TLine {
        TLineKind Kind = TLineKind::Other;
        QString Raw;   // the line as read (Other, Section) or as written
        QString Name;  // section or key name, trimmed
        QString Value; // raw value text after "=", trimmed (Key)
        QByteArray Bytes; // the bytes as read, when Raw cannot give them back
    };

    void Parse(const QByteArray& data);
    void AddLine(const QString& raw, const QByteArray& bytes);
    // Index of the section's header line, or -1.
    int FindSection(const QString& section) const;
    // Index of the key's line in the section starting at header `sec`, or -1.
    int FindKey(int sec, const QString& key) const;
    // One past the last line of the section whose header is at `sec`.
    int SectionEnd(int sec) const;
    // Where a new key of the section whose header is at `sec` goes.
    int InsertPosition(int sec) const;
    const TLine* FindValue(const QString& section, const QString& key) const;

    // Writes a value as it is to be stored (quoting done).
    void WriteValue(const QString& section, const QString& key, const QString& storedValue);
    static QString UnquoteValue(const QString& stored);
    static QString QuoteValue(const QString& value);

    QString FFileName;
    TIniEncoding FEncoding = TIniEncoding::Windows1250;
    std::vector<TLine> FLines;
    bool FModified = false;
    // The header line of each section name (case-folded; the first of a name
    // counts), made on the first look-up after a change of the lines, so a
    // look-up does not walk the file.
    mutable QHash<QString, int> FSectionIndex;
    mutable bool FSectionIndexValid = false;
};
