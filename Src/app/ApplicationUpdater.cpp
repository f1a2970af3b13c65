/*
 * Runs the update check as a chain of downloads advanced from the event loop. Execute resets and
 * fetches the version file, then OnVersionFileDownload compares versions and asks the user.
 * DownloadSetup fetches the archive, and OnSetupDownload compares its SHA-256 with the digest the
 * version file gave. FCheck numbers the checks: every completion keeps the number current when its
 * download began, and its step is dropped once a later Reset has raised it. FSetupDigest carries
 * the digest from the version step to the setup step.
 */
#include "app/ApplicationUpdater.h"

#include "common/ConfigString.h"
#include "common/DesktopServices.h"
#include "common/Dialog.h"
#include "common/Folders.h"
#include "common/Format.h"
#include "common/IniFile.h"
#include "common/PathComponent.h"
#include "common/RegularFile.h"
#include "common/SettingsStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <openssl/evp.h>

TUnitText rstrApplicationIsUpToDate{"AutoUpdate", "Wersja aplikacji Quorvel %d.%d.%d.%d jest aktualna."};
TUnitText rstrNewVersionIsAvailable{
    "AutoUpdate", "Dostępna jest nowa wersja aplikacji Quorvel.\r\nAktualna wersja: %d.%d.%d.%d, nowa wersja: "
                  "%d.%d.%d.%d.\r\n\r\nCzy uruchomić proces jej instalacji?"};
TUnitText rstrSetupDownloaded{"AutoUpdate", "Pobrano instalator nowej wersji aplikacji Quorvel:\r\n%s\r\n\r\n"
                                            "Folder z plikiem zostanie otwarty. Zainstaluj nową wersję po "
                                            "zamknięciu aplikacji."};
TUnitText rstrSetupDigestMismatch{"AutoUpdate", "Pobrany instalator nowej wersji aplikacji Quorvel nie ma sumy "
                                                "kontrolnej SHA-256 podanej przez serwer aktualizacji. Plik "
                                                "został usunięty."};

namespace {

// Not owned here; stays null until SetApplicationUpdater, and CheckForUpdates does nothing while
// it is null.
TApplicationUpdater* GlobalUpdater = nullptr;

QString VersionText(const TVersion& v, const QString& fmt)
{
    return Format(fmt, int(v.Major), int(v.Minor), int(v.Release), int(v.Build));
}

// A SHA-256 digest in hex is 32 bytes, two digits each, so exactly 64 characters of either case
// are accepted.
bool IsHexDigest(const QByteArray& text)
{
    if (text.size() != 64)
        return false;
    for (const char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')))
            return false;
    return true;
}

} // namespace

TApplicationUpdater::TApplicationUpdater(QObject* parent) : QObject(parent) {}

TApplicationUpdater::~TApplicationUpdater()
{
    Downloaders.CancelUnfinishedDownloads();
    Downloaders.Clear();
}

void TApplicationUpdater::Reset()
{
    // Raised first, so any completion the old check has already queued finds a different number
    // and is dropped.
    ++FCheck;
    FSetupDigest.clear();
    Downloaders.CancelUnfinishedDownloads();
    // A freed downloader drops its request: no completion of it follows.
    Downloaders.Clear();
    const QString folder = GetDownloadedFolder(false);
    // The trailing delimiter is removed so QFileInfo tests the folder itself; a missing folder is
    // simply not removed.
    if (QFileInfo(ExcludeTrailingPathDelimiter(folder)).isDir())
        QDir(folder).removeRecursively();
    Directory = GetDownloadedFolder(true);
}

void TApplicationUpdater::Execute(bool AShowInfoIfNoUpdates)
{
    Reset();
    ShowInfoIfNoUpdates = AShowInfoIfNoUpdates;
    StartCheckDownload(GetVersionFileURL(), VersionFileSizeLimit, &TApplicationUpdater::OnVersionFileDownload);
}

void TApplicationUpdater::StartCheckDownload(const QString& url, qint64 SizeLimit,
                                             void (TApplicationUpdater::*onEnd)(const QString&))
{
    // The file is saved under the last part of its address; a name that IsSafePathComponent
    // refuses starts no download and the check ends silently.
    const QString name = GetURLFileName(url);
    if (!IsSafePathComponent(name))
        return;
    TFileDownloader* d = Downloaders.Add(std::make_unique<TFileDownloader>());
    d->SetSizeLimit(SizeLimit);
    const uint64_t check = FCheck;
    // The step runs from the event loop, outside the downloader's completion,
    // and only while its check is the current one.
    d->OnEndDownload = [this, check, onEnd](TFileDownloader* sender) {
        const QString fileName = sender->FileName();
        // The file name is copied into the deferred call, since the downloader that holds it may
        // be freed by a Reset before the call runs.
        QTimer::singleShot(0, this, [this, check, onEnd, fileName] {
            if (check == FCheck)
                (this->*onEnd)(fileName);
        });
    };
    d->StartDownload(url, Directory + name, false);
}

void TApplicationUpdater::OnVersionFileDownload(const QString& fileName)
{
    TVersion server;
    TVersion own;
    QByteArray digest;
    // An unreadable or malformed version file, or an empty application version, ends the check
    // without any message.
    if (!ReadServerVersion(fileName, server, digest) || !ReadApplicationVersion(own))
        return;
    if (!UpdateIsAvailable(server, own)) {
        if (ShowInfoIfNoUpdates)
            TDialog::ShowInfo(VersionText(own, rstrApplicationIsUpToDate));
        return;
    }
    const uint64_t check = FCheck;
    const QString text = Format(rstrNewVersionIsAvailable, int(own.Major), int(own.Minor), int(own.Release),
                                int(own.Build), int(server.Major), int(server.Minor), int(server.Release),
                                int(server.Build));
    // The confirmation is modal, so a new check may start while it is open; FCheck then differs
    // and the old answer is ignored.
    if (!TDialog::Confirmed(text, true) || check != FCheck)
        return;
    // The digest may be empty when the version file lacked a valid one; DownloadSetup then warns
    // and downloads nothing.
    FSetupDigest = digest;
    DownloadSetup();
}

void TApplicationUpdater::DownloadSetup()
{
    if (FSetupDigest.isEmpty()) {
        // Without the expected digest no setup can be trusted.
        TDialog::ShowWarning(rstrSetupDigestMismatch);
        return;
    }
    StartCheckDownload(GetSetupFileURL(), SetupFileSizeLimit, &TApplicationUpdater::OnSetupDownload);
}

void TApplicationUpdater::OnSetupDownload(const QString& fileName)
{
    // toHex yields lower case and the stored digest was lowered, so the case of the server's
    // digits does not matter. A file that cannot be read hashes to empty, never matches, and is
    // deleted.
    if (FileSHA256(fileName).toHex() != FSetupDigest.toLower()) {
        QFile::remove(fileName);
        TDialog::ShowWarning(rstrSetupDigestMismatch);
        return;
    }
    const QString folder = QFileInfo(fileName).absolutePath();
    TDialog::ShowInfo(Format(rstrSetupDownloaded, QDir::toNativeSeparators(fileName)));
    OpenOnDesktop(folder);
}

bool TApplicationUpdater::ParseVersion(const QString& text, TVersion& version)
{
    // Split as lines: a "." at the very end makes no empty last part.
    QStringList parts = text.split(QLatin1Char('.'));
    if (text.isEmpty())
        parts.clear();
    else if (text.endsWith(QLatin1Char('.')))
        parts.removeLast();
    if (parts.size() != 4)
        return false;
    uint16_t v[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        const int n = parts[i].trimmed().toInt(&ok, 10);
        v[i] = ok ? uint16_t(n) : 0;
    }
    version = TVersion{v[0], v[1], v[2], v[3]};
    return true;
}

bool TApplicationUpdater::UpdateIsAvailable(const TVersion& server, const TVersion& own)
{
    const auto key = [](const TVersion& v) {
        return (uint64_t(v.Major) << 48) | (uint64_t(v.Minor) << 32) | (uint64_t(v.Release) << 16) | v.Build;
    };
    return key(server) > key(own);
}

bool TApplicationUpdater::ReadServerVersion(const QString& fileName, TVersion& version, QByteArray& setupDigest)
{
    try {
        // A failure of TIniFile is reported by an Exception, which makes the read false.
        const TIniFile ini(fileName);
        const QByteArray digest =
            ini.ReadString(QStringLiteral("Quorvel"), QStringLiteral("SHA256"), QString()).trimmed().toLatin1();
        // A missing or malformed digest does not fail the read; the version is still returned with
        // an empty digest.
        setupDigest = IsHexDigest(digest) ? digest.toLower() : QByteArray();
        return ParseVersion(ini.ReadString(QStringLiteral("Quorvel"), QStringLiteral("Version"), QString()),
                            version);
    } catch (const Exception&) {
        return false;
    }
}

bool TApplicationUpdater::ReadApplicationVersion(TVersion& version)
{
    QString text = QCoreApplication::applicationVersion();
    if (text.isEmpty())
        return false;
    for (qsizetype parts = text.count(QLatin1Char('.')) + 1; parts < 4; ++parts)
        text += QStringLiteral(".0");
    return ParseVersion(text, version);
}

QByteArray TApplicationUpdater::FileSHA256(const QString& fileName)
{
    // Only a regular file: a pipe or a device in the download's place would
    // never end.
    QFile f(fileName);
    if (!OpenRegularFileTellingTheLog(f))
        return QByteArray();
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    if (!ctx)
        return QByteArray();
    QByteArray result;
    if (EVP_DigestInit_ex(ctx, EVP_sha256(), nullptr) == 1) {
        bool ok = true;
        // Reads in 64 KiB pieces, so a large archive never needs to fit in memory.
        QByteArray buffer(1 << 16, Qt::Uninitialized);
        for (;;) {
            const qint64 n = f.read(buffer.data(), buffer.size());
            if (n < 0) {
                ok = false;
                break;
            }
            if (n == 0)
                break;
            if (EVP_DigestUpdate(ctx, buffer.constData(), size_t(n)) != 1) {
                ok = false;
                break;
            }
        }
        unsigned char md[EVP_MAX_MD_SIZE];
        unsigned int len = 0;
        // A read error or a failed update leaves result empty, just like an unopenable file.
        if (ok && EVP_DigestFinal_ex(ctx, md, &len) == 1)
            result = QByteArray(reinterpret_cast<const char*>(md), int(len));
    }
    EVP_MD_CTX_free(ctx);
    return result;
}

QString TApplicationUpdater::ServerAddress()
{
    QString address = GetConfigValue(AppServices::ConfigString(), QStringLiteral("UpdateAddress"),
                                      QString::fromLatin1(DefaultUpdateAddress));
    // Trailing slashes are removed so the "/" added by the URL getters never doubles.
    while (address.endsWith(QLatin1Char('/')))
        address.chop(1);
    return address;
}

QString TApplicationUpdater::GetVersionFileURL()
{
    return ServerAddress() + QLatin1Char('/') + QLatin1String(VersionFileName);
}

QString TApplicationUpdater::GetSetupFileURL()
{
    return ServerAddress() + QLatin1Char('/') + QLatin1String(SetupFileName);
}

void SetApplicationUpdater(TApplicationUpdater* updater) { GlobalUpdater = updater; }
TApplicationUpdater* ApplicationUpdater() { return GlobalUpdater; }

void CheckForUpdates(bool AShowInfoIfNoUpdates)
{
    if (GlobalUpdater)
        GlobalUpdater->Execute(AShowInfoIfNoUpdates);
}
