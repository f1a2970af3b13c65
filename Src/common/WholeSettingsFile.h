#pragma once
// A settings file in QSettings' ini format whose changes are saved whole or
// not at all. QSettings on its own writes the file through a save that does
// not see a failed last flush: on a full disk it would put an empty or cut
// file in place of the user's settings. Here QSettings works on a copy in a
// private scratch folder; Save() lets it write the copy (merging the changes
// into the file as it is on disk then, as QSettings does), reads the copy
// back to check that it holds every value, and saves it whole over the file
// (TWholeFileSave). A failure leaves the file as it was.

#include <QString>
#include <QTemporaryDir>
#include <memory>

class QSettings;

class TWholeSettingsFile {
public:
    explicit TWholeSettingsFile(const QString& FileName);
    ~TWholeSettingsFile();
    TWholeSettingsFile(const TWholeSettingsFile&) = delete;
    TWholeSettingsFile& operator=(const TWholeSettingsFile&) = delete;

    const QString& FileName() const { return FFileName; }
    // The values, read from the file as it was when this was made.
    QSettings& Settings() { return *FSettings; }
    const QSettings& Settings() const { return *FSettings; }
    // Puts the changes in the file; raises EIniFileError (rstrIniFileWriteError)
    // naming the file and the system's reason when they cannot be saved.
    void Save();

private:
    QString FFileName;
    QTemporaryDir FScratch;
    QString FCopy;
    std::unique_ptr<QSettings> FSettings;
};
