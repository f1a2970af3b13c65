/*
 * Runs each download through one QNetworkAccessManager owned by the downloader. StartDownload
 * opens the target file and issues the GET; metaDataChanged checks the declared length; readyRead
 * appends each chunk and counts bytes against the limit; the queued finished signal decides in
 * DownloadCompleted whether the file stays. FAsyncResult marks the one request in hand, and a
 * completion from any other reply is ignored. IsProcessing follows the open target file, which
 * only CloseDownloadStream ends. TFileDownloaders owns downloaders and answers for them as a
 * group.
 */
#include "app/FileDownloader.h"

#include "common/Zip.h"

#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

// The client is parented to the downloader, so Qt frees it along with it.
TFileDownloader::TFileDownloader(QObject* parent) : QObject(parent), FClient(new QNetworkAccessManager(this)) {}

TFileDownloader::~TFileDownloader()
{
    // The request goes with the client; no signal of it reaches us any more.
    if (FAsyncResult)
        FAsyncResult->disconnect(this);
    // A download cut off here leaves no part of a file behind.
    if (FDownloadStream) {
        CloseDownloadStream();
        QFile::remove(FFileName);
    }
}

void TFileDownloader::StartDownload(const QString& AURL, const QString& AFileName, bool AUnzipIfNeeded)
{
    if (FAsyncResult) {
        // A new download replaces a running one, which ends without an event.
        QNetworkReply* old = FAsyncResult;
        // Cleared before the abort, so any later signal of the old reply no longer matches
        // FAsyncResult. The old partial file is deleted while FFileName still names it.
        FAsyncResult = nullptr;
        old->disconnect(this);
        old->abort();
        old->deleteLater();
        CloseDownloadStream();
        QFile::remove(FFileName);
    }
    FURL = AURL;
    FFileName = AFileName;
    FUnzipIfNeeded = AUnzipIfNeeded;
    // The counters are reset on every call, so LimitReached describes only the latest download,
    // including a local copy.
    FReceived = 0;
    FLimitReached = false;

    if (AURL.toLower().startsWith(QLatin1String("http"))) {
        auto stream = std::make_unique<QFile>(AFileName);
        // A target that cannot be opened ends the call with no request and no event.
        if (!stream->open(QIODevice::WriteOnly | QIODevice::Truncate))
            return;
        FDownloadStream = std::move(stream);
        FWriteFailed = false;
        QNetworkRequest request{QUrl(AURL)};
        request.setTransferTimeout(FResponseTimeout);
        FAsyncResult = FClient->get(request);
        // Qt buffers at most this many bytes ahead of ReceiveData.
        FAsyncResult->setReadBufferSize(ReadBufferSize);
        connect(FAsyncResult, &QNetworkReply::metaDataChanged, this, &TFileDownloader::CheckDeclaredSize);
        connect(FAsyncResult, &QNetworkReply::readyRead, this, &TFileDownloader::ReceiveData);
        // Queued: the completion runs from the event loop, never inside a
        // cancel, and is dropped when this downloader is gone by then.
        connect(FAsyncResult, &QNetworkReply::finished, this, &TFileDownloader::DownloadCompleted,
                Qt::QueuedConnection);
        if (OnStartDownload)
            OnStartDownload(this);
        return;
    }

    const QFileInfo source(AURL);
    if (!AURL.isEmpty() && source.isFile()) {
        // Example: with limit 1000, a 1001-byte file sets LimitReached and nothing is copied; with
        // limit 0 any size is copied.
        if (FSizeLimit > 0 && source.size() > FSizeLimit) {
            FLimitReached = true;
            return;
        }
        // QFile::copy does not overwrite an existing file, so the target is removed first.
        if (QFileInfo::exists(AFileName))
            QFile::remove(AFileName);
        if (QFile::copy(AURL, AFileName) && OnEndDownload)
            OnEndDownload(this);
    }
}

void TFileDownloader::CancelDownload()
{
    if (FAsyncResult)
        FAsyncResult->abort();
}

void TFileDownloader::ReceiveData()
{
    if (!FAsyncResult || !FDownloadStream)
        return;
    const QByteArray data = FAsyncResult->readAll();
    // The check comes before the write, so a chunk that would cross the limit is not written.
    // Example: limit 100 with 90 received, a 20-byte chunk stops the download with 90 bytes in the
    // file.
    if (FSizeLimit > 0 && FReceived + data.size() > FSizeLimit) {
        StopAtLimit();
        return;
    }
    FReceived += data.size();
    // A short write only marks the failure; reading goes on and DownloadCompleted then deletes the
    // file.
    if (!data.isEmpty() && FDownloadStream->write(data) != data.size())
        FWriteFailed = true;
    if (OnReceiveData)
        OnReceiveData(this);
}

void TFileDownloader::CheckDeclaredSize()
{
    if (!FAsyncResult || FSizeLimit <= 0)
        return;
    const QVariant length = FAsyncResult->header(QNetworkRequest::ContentLengthHeader);
    // A missing Content-Length is no failure; the byte count in ReceiveData still applies.
    if (length.isValid() && length.toLongLong() > FSizeLimit)
        StopAtLimit();
}

void TFileDownloader::StopAtLimit()
{
    FLimitReached = true;
    // The completion (queued) deletes the file.
    FAsyncResult->abort();
}

void TFileDownloader::DownloadCompleted()
{
    QNetworkReply* reply = qobject_cast<QNetworkReply*>(sender());
    // A reply that was replaced by a newer download no longer matches FAsyncResult and is ignored.
    if (!reply || reply != FAsyncResult)
        return;
    if (!FLimitReached)
        ReceiveData();
    // Cleared before the reply is examined, so each reply completes once.
    FAsyncResult = nullptr;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid()) {
        FStatusCode = status.toInt();
        FStatusText = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
    }
    // Only 200 counts: any other 2xx code, or a reply with no HTTP status, fails too.
    const bool ok = reply->error() == QNetworkReply::NoError && status.isValid() && FStatusCode == 200;
    reply->deleteLater();
    // The flush must succeed, so buffered data is on disk before the file counts as complete.
    const bool flushed = FDownloadStream && FDownloadStream->flush();
    CloseDownloadStream();
    if (!ok || !flushed || FWriteFailed || FLimitReached) {
        // An error page, a part of a file or nothing at all is never left as
        // the downloaded file.
        QFile::remove(FFileName);
        return;
    }
    if (FUnzipIfNeeded)
        UnzipDownloadedFile();
    if (OnEndDownload)
        OnEndDownload(this);
}

void TFileDownloader::UnzipDownloadedFile()
{
    const QFileInfo archive(FFileName);
    // Only a ".zip" name, in any case, is unpacked; any other file keeps its name.
    if (archive.suffix().toUpper() != QLatin1String("ZIP"))
        return;
    try {
        UnzipFile(FFileName, archive.absolutePath());
        QFile::remove(FFileName);
        // Example: "/tmp/setup.zip" is unpacked into "/tmp", and FileName becomes
        // "/tmp/setup.exe".
        FFileName = archive.absolutePath() + QLatin1Char('/') + archive.completeBaseName() + QStringLiteral(".exe");
    } catch (...) {
        // The archive stays as it was downloaded.
    }
}

void TFileDownloader::CloseDownloadStream()
{
    if (FDownloadStream) {
        FDownloadStream->close();
        FDownloadStream.reset();
    }
}

TFileDownloader* TFileDownloaders::Add(std::unique_ptr<TFileDownloader> downloader)
{
    FItems.push_back(std::move(downloader));
    return FItems.back().get();
}

int TFileDownloaders::ProcessingCount() const
{
    // Counts the downloaders whose target file is open.
    int n = 0;
    for (const auto& d : FItems)
        n += d->IsProcessing() ? 1 : 0;
    return n;
}

void TFileDownloaders::CancelUnfinishedDownloads()
{
    for (const auto& d : FItems)
        if (d->IsProcessing())
            d->CancelDownload();
}

QString GetURLFileName(const QString& URL)
{
    const qsizetype i = URL.lastIndexOf(QLatin1Char('/'));
    return i < 0 ? URL : URL.mid(i + 1);
}
