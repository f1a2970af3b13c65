#pragma once
// The main window's stored values: read once from the settings file with the
// window placement when the window is created, kept in memory while the
// program runs (commands and parameter objects change them here only), and
// written back with the placement when the window is destroyed.
//
// In the file the values sit in the section named after the window
// ("MainForm"), each under its own name; the placement is the value
// "Placement" there. Booleans are written "True"/"False" and read from
// "TRUE", "YES", "Y" and "FALSE", "NO", "N" in any case; a text that is none
// of them keeps the default. Integers and date-times that do not read as
// numbers keep their defaults too. Values of other names written during the
// run are kept and written as well. A value read from a line of bytes that are
// not UTF-8 (the settings library reads U+FFFD in their place) is written
// back only when the run changed it.

#include "common/SettingsStore.h"

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <map>
#include <vector>

struct TStoredValueDefault {
    const char* Name;
    QVariant Default;
};

class TFormStorage : public ISettingsStore {
public:
    explicit TFormStorage(QString section = QStringLiteral("MainForm"));

    // The table of the main window's stored values with their defaults.
    static const std::vector<TStoredValueDefault>& Defaults();

    // Every value back to its default, no placement.
    void Reset();
    // Reads the placement and every value of the section from the file; a
    // file that is no regular file (a pipe, a device, a folder) raises
    // EIniFileError naming it before a byte is read.
    void Restore(const QString& iniFileName);
    // Writes the placement and every value into the file; a file that is no
    // regular file raises EIniFileError naming it. Gives what the user is to
    // be told though the file was saved (lines of it left out, as
    // TWholeSettingsFile::Save); empty when nothing.
    QString Save(const QString& iniFileName) const;

    QVariant ReadValue(const QString& name, const QVariant& def) const override;
    void WriteValue(const QString& name, const QVariant& value) override;
    bool Contains(const QString& name) const override;

    // The value as the form storage reads it: the stored one or the default.
    QVariant GetStoredValue(const QString& name) const;
    void SetStoredValue(const QString& name, const QVariant& value);

    // Empty when none is stored.
    const QByteArray& Placement() const { return FPlacement; }
    void SetPlacement(const QByteArray& placement) { FPlacement = placement; }

    // A stored Boolean text, or -1 when it is none.
    static int BooleanText(const QString& text);

private:
    QString FSection;
    std::map<QString, QVariant> FValues;
    QByteArray FPlacement;
    std::map<QString, QVariant> FReadNotUtf8; // values as read from lines that are not UTF-8
};
