#pragma once
// A settings file in QSettings' ini format whose changes are saved whole or
// not at all. QSettings on its own writes the file through a save that does
// not see a failed last flush: on a full disk it would put an empty or cut
// file in place of the user's settings. Here the file is only read through
// QSettings; the changes are kept aside until Save(), which lets QSettings
// merge them into a copy of the file as it is on disk then (another window
// may have saved its own values meanwhile), reads the copy back to check that
// it holds every value, and saves it whole over the file (TWholeFileSave).
// The copy lies in a hidden working folder beside the file
// (SettingsFolderPrefix, common/WorkingNames.h), on the file's own disk, and
// goes when the save ends; the clean-up of an interrupted run removes one a
// kill left. A failure leaves the file as it was and names the system's own
// reason in the user's language.
//
// A file edited by hand or written by another program may hold lines
// QSettings cannot read (a line without "=", a quotation mark never closed),
// would write back changed (bytes that are not UTF-8, which it reads as
// U+FFFD; a section line so goes with its section's lines) or would not
// write back readably (a key ending in "/"): those lines are left out of the
// save, which keeps everything else, and Save() names them. They are found
// in one pass over the file, and the file is merged and saved once whatever
// their number (a key QSettings loses unforeseen costs one merge more). A
// section line without its "]" keeps its section, closed. The saved file
// keeps the form of the earlier one: a byte order mark, CR LF line ends,
// UTF-16 (common/SettingsFileText.h). A value read from a line of bytes that
// are not UTF-8 (U+FFFD in their place) and set again unchanged is no change:
// it is never written back, whichever save left that line out.
//
// A file that is no text the library can read (SettingsFileText.h) gives no
// values; the save that replaces it first keeps its bytes in a visible copy
// beside it (common/KeptAsideCopy.h), whose name Save() tells.

#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <map>
#include <memory>

class QSettings;

class TWholeSettingsFile {
public:
    explicit TWholeSettingsFile(const QString& FileName);
    ~TWholeSettingsFile();
    TWholeSettingsFile(const TWholeSettingsFile&) = delete;
    TWholeSettingsFile& operator=(const TWholeSettingsFile&) = delete;

    const QString& FileName() const { return FFileName; }
    // The value of Key ("Section/Name", as QSettings names it): as set here,
    // else as the file held it when this was made; Default when neither.
    QVariant Value(const QString& Key, const QVariant& Default = QVariant()) const;
    bool Contains(const QString& Key) const;
    // The keys the file held when this was made, as QSettings names them.
    QStringList ReadKeys() const;
    // Whether Key stood on a line of bytes that are not UTF-8 when this was
    // made: the library read its value with U+FFFD in their place, and a save
    // leaves it out unless it was set changed (where the key stands on a line
    // that is UTF-8 as well, that line is kept).
    bool ReadFromLineNotUtf8(const QString& Key) const;
    void SetValue(const QString& Key, const QVariant& Value);
    // Puts the changes in the file; raises EIniFileError (rstrIniFileWriteError)
    // naming the file and the system's reason when they cannot be saved.
    // Gives what the user is to be told though the file was saved: the lines
    // of the file left out (one named with the file; more with the file named
    // once, the first ten and a count of the rest, one per line of the text),
    // or the copy an unreadable file was kept in; empty when neither.
    QString Save();

private:
    QString FFileName;
    std::unique_ptr<QSettings> FRead;     // the file as it was read (none when unreadable); never written
    QSet<QString> FReadNotUtf8;           // keys (as looked up) of lines that are not UTF-8
    std::map<QString, QVariant> FChanged; // set here and not saved yet
    std::map<QString, QVariant> FSaved;   // set here and saved
};
