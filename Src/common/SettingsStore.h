#pragma once
// Named stored values of a form storage (the main window's settings in the
// per-user ini file, a viewer's own values), and the provider of the
// connection configuration string in force. Lower layers get both injected,
// so they never reach up to the main window.

#include <QString>
#include <QVariant>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>

class TWholeSettingsFile;

class ISettingsStore {
public:
    virtual ~ISettingsStore() = default;
    // The stored value, or `def` when it was never stored.
    virtual QVariant ReadValue(const QString& name, const QVariant& def) const = 0;
    virtual void WriteValue(const QString& name, const QVariant& value) = 0;
    virtual bool Contains(const QString& name) const = 0;
};

// Values in an ini file through QSettings, optionally under a section. The
// changes are saved whole or not at all (TWholeSettingsFile) by Sync() and
// when the store goes; a failure there keeps the file as it was and is told
// in the program log. Lines of the file the save left out are told to the
// user as well (TellSettingsLinesLeftOut): the first save to meet them drops
// them, so a later save has nothing more to tell.
class TIniSettingsStore : public ISettingsStore {
public:
    TIniSettingsStore(const QString& iniFileName, const QString& section = QString());
    ~TIniSettingsStore() override;
    QVariant ReadValue(const QString& name, const QVariant& def) const override;
    void WriteValue(const QString& name, const QVariant& value) override;
    bool Contains(const QString& name) const override;
    // Saves the changes; raises EIniFileError naming the file and the reason.
    void Sync();

private:
    QString Key(const QString& name) const;
    std::unique_ptr<TWholeSettingsFile> FFile;
    QString FSection;
    bool FModified = false;
};

// Tells the user and the program log (once, also where the dialogs write
// what they show into the log) what a save of the settings file gave to be
// told (the lines of it left out, the copy an unreadable file was kept in,
// TWholeSettingsFile::Save); nothing when that is empty.
void TellSettingsLinesLeftOut(const QString& Told);

// Values kept in memory (tests, defaults).
class TMemorySettingsStore : public ISettingsStore {
public:
    QVariant ReadValue(const QString& name, const QVariant& def) const override;
    void WriteValue(const QString& name, const QVariant& value) override;
    bool Contains(const QString& name) const override;

private:
    std::map<QString, QVariant> FValues;
};

// Typed reads of stored values. A value that was never stored, or that does
// not read as its type (an ini file edited by hand), gives `firstRun`.
// Booleans also read the texts "true" (any case) and "1".
int64_t ReadStoredInt(const ISettingsStore& store, const QString& name, int64_t firstRun);
bool ReadStoredBool(const ISettingsStore& store, const QString& name, bool firstRun = false);
// A finite number of days (a date-time); `firstRun` when never stored or
// unreadable.
double ReadStoredDateTime(const ISettingsStore& store, const QString& name, double firstRun = 0.0);

namespace AppServices {

// The connection configuration string in force for this run. The application
// shell installs the provider; until then the text is empty.
using ConfigStringProvider = std::function<QString()>;
void SetConfigStringProvider(ConfigStringProvider provider);
QString ConfigString();

} // namespace AppServices
