#pragma once
// The update check: the version file is fetched from the update server and
// compared with the program's own version; a newer version is offered to the
// user, and on Yes its setup archive is fetched into the "Downloaded" folder.
// The archive is shown to the user (a box naming it, its folder opened in the
// file manager) only when its SHA-256 equals the "SHA256" value of the version
// file; otherwise it is deleted and the user warned. Nothing downloaded is
// ever run or installed by the program.
//
// The server's address is the configuration value "UpdateAddress"; the
// version file is "Quorvel3Version.txt" and the archive "Quorvel3Setup.zip"
// below it. Everything runs on the main thread; the boxes are shown from the
// event loop after a download has completed.

#include "app/FileDownloader.h"
#include "common/UnitText.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <cstdint>

extern TUnitText rstrApplicationIsUpToDate;   // own version, %d four times
extern TUnitText rstrNewVersionIsAvailable;   // own then server version, %d eight times
extern TUnitText rstrSetupDownloaded;         // %s the setup file
extern TUnitText rstrSetupDigestMismatch;     // the downloaded setup was not the expected one

// The update server used when the configuration names none.
inline constexpr const char* DefaultUpdateAddress = "https://updates.quorvel.example/quorvel";
inline constexpr const char* VersionFileName = "Quorvel3Version.txt";
inline constexpr const char* SetupFileName = "Quorvel3Setup.zip";

struct TVersion {
    uint16_t Major = 0;
    uint16_t Minor = 0;
    uint16_t Release = 0;
    uint16_t Build = 0;
};

class TApplicationUpdater : public QObject {
    Q_OBJECT
public:
    explicit TApplicationUpdater(QObject* parent = nullptr);
    ~TApplicationUpdater() override;

    // Cancels and frees the downloads of the check before, deletes the
    // download folder with everything in it and creates it anew.
    void Reset();
    // Starts a check and returns at once. With AShowInfoIfNoUpdates the user
    // is told also when the program is current.
    void Execute(bool AShowInfoIfNoUpdates);

    // Four numbers separated by "."; a part that is not a number reads as 0,
    // each is kept in 16 bits. False for any other number of parts.
    static bool ParseVersion(const QString& text, TVersion& version);
    // The server's version is greater (major, minor, release, build).
    static bool UpdateIsAvailable(const TVersion& server, const TVersion& own);
    // "Version" of the section "Quorvel" of the version file, and the setup's
    // digest from "SHA256" (empty when missing or not 64 hexadecimal digits).
    static bool ReadServerVersion(const QString& fileName, TVersion& version, QByteArray& setupDigest);
    // The program's build version; a version of fewer than four parts is
    // completed with zeros, as file versions always have four.
    static bool ReadApplicationVersion(TVersion& version);
    // SHA-256 of a file's content; empty when it cannot be read or is no
    // regular file (refused at once and told in the program log, naming it).
    static QByteArray FileSHA256(const QString& fileName);

    // The most bytes each download may have: the version file is a few
    // hundred bytes, the setup archive some tens of megabytes. A download
    // beyond its limit is stopped and deleted.
    static constexpr qint64 VersionFileSizeLimit = 64 * 1024;
    static constexpr qint64 SetupFileSizeLimit = qint64(512) << 20;

    static QString ServerAddress();
    static QString GetVersionFileURL();
    static QString GetSetupFileURL();

    QString Directory;
    TFileDownloaders Downloaders;
    bool ShowInfoIfNoUpdates = false;

private:
    // A download of this check into Directory, named after its address, of
    // at most SizeLimit bytes.
    void StartCheckDownload(const QString& url, qint64 SizeLimit, void (TApplicationUpdater::*onEnd)(const QString&));
    void OnVersionFileDownload(const QString& fileName);
    void DownloadSetup();
    void OnSetupDownload(const QString& fileName);

    // Counts the checks, so that a step of an earlier check is dropped.
    uint64_t FCheck = 0;
    QByteArray FSetupDigest;
};

// The program's updater; none (every check does nothing) until one is set.
void SetApplicationUpdater(TApplicationUpdater* updater);
TApplicationUpdater* ApplicationUpdater();
// A check on the program's updater.
void CheckForUpdates(bool AShowInfoIfNoUpdates);
