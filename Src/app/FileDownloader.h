#pragma once
// One download of a file: an HTTP(S) GET into a file, or a plain copy when the
// address is a local file, with an optional unzip of a downloaded ".zip".
//
// Everything runs on the main thread: the request is started there and its
// completion arrives there by signal, from the event loop (never from inside
// the call that started or cancelled it). Only a complete 200 response counts
// as a download: any other status, a network or TLS error, a time-out or a
// cancel deletes the target file and ends without OnEndDownload. A downloader
// that is freed drops its running request; no event of it follows.
//
// A size limit bounds a download: a response that declares more bytes, or
// that brings more, is stopped there and its file deleted (LimitReached()
// tells it afterwards); a local file larger than the limit is not copied.
// The response is written to the file as it arrives, with at most
// ReadBufferSize bytes held in memory.

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

class QFile;
class QNetworkAccessManager;
class QNetworkReply;

class TFileDownloader : public QObject {
    Q_OBJECT
public:
    // Notify events: the downloader is the sender.
    using TNotifyEvent = std::function<void(TFileDownloader*)>;

    // Time the response may stay silent before the request is given up.
    static constexpr int DefaultResponseTimeout = 180000;

    explicit TFileDownloader(QObject* parent = nullptr);
    ~TFileDownloader() override;

    // Starts a download of AURL into AFileName (an existing file is
    // replaced). An address that begins with "http" in any case is fetched;
    // any other address naming an existing file is copied at once, with
    // OnEndDownload before the call returns (no unzip on that path); anything
    // else does nothing.
    void StartDownload(const QString& AURL, const QString& AFileName, bool AUnzipIfNeeded);
    // Asks the running request, when there is one, to end.
    void CancelDownload();

    const QString& URL() const { return FURL; }
    // After an unzip: the extracted program (the archive's name with ".exe").
    const QString& FileName() const { return FFileName; }
    // HTTP status of the last response; -1 until one arrives.
    int StatusCode() const { return FStatusCode; }
    const QString& StatusText() const { return FStatusText; }
    // A download runs (its target file is open).
    bool IsProcessing() const { return FDownloadStream != nullptr; }

    // The most bytes a download may have; 0: no limit.
    qint64 SizeLimit() const { return FSizeLimit; }
    void SetSizeLimit(qint64 bytes) { FSizeLimit = bytes; }
    // The last download was stopped at the size limit.
    bool LimitReached() const { return FLimitReached; }
    static constexpr qint64 ReadBufferSize = 1 << 20;

    int ResponseTimeout() const { return FResponseTimeout; }
    void SetResponseTimeout(int ms) { FResponseTimeout = ms; }

    TNotifyEvent OnStartDownload;
    TNotifyEvent OnReceiveData;
    TNotifyEvent OnEndDownload;

private:
    void ReceiveData();
    void CheckDeclaredSize();
    // Stops the running request at the size limit.
    void StopAtLimit();
    void DownloadCompleted();
    void UnzipDownloadedFile();
    void CloseDownloadStream();

    QString FURL;
    QString FFileName;
    bool FUnzipIfNeeded = false;
    QNetworkAccessManager* FClient;
    std::unique_ptr<QFile> FDownloadStream;
    QNetworkReply* FAsyncResult = nullptr;
    bool FWriteFailed = false;
    qint64 FSizeLimit = 0;
    qint64 FReceived = 0;
    bool FLimitReached = false;
    int FStatusCode = -1;
    QString FStatusText;
    int FResponseTimeout = DefaultResponseTimeout;
};

// An owning list of downloaders: removing or clearing frees them.
class TFileDownloaders {
public:
    TFileDownloaders() = default;
    TFileDownloaders(const TFileDownloaders&) = delete;
    TFileDownloaders& operator=(const TFileDownloaders&) = delete;

    TFileDownloader* Add(std::unique_ptr<TFileDownloader> downloader);
    void Clear() { FItems.clear(); }
    int Count() const { return int(FItems.size()); }
    TFileDownloader* Item(int index) const { return FItems.at(size_t(index)).get(); }
    // How many of them run a download.
    int ProcessingCount() const;
    void CancelUnfinishedDownloads();

private:
    std::vector<std::unique_ptr<TFileDownloader>> FItems;
};

// The text after the last "/" of an address; the whole text when it has none.
QString GetURLFileName(const QString& URL);
