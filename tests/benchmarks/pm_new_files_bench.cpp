// Adding many documents to a separate-files protected-memory store: each new
// file of the store now shows under its name only whole (written unnamed, or
// under a working name, then linked or renamed to its name).
//
// The writing of the files, beside the reference measured in the same run:
// the same documents written as the store wrote them before, each new file
// created under its own name and written in place (open with O_EXCL, write,
// close), the document file first. Both go through the same names and the
// same folder, each run into a fresh empty store folder; the runs alternate,
// and the median of each is taken.
//
// A read that adds: the program's reader adding daily reports 2 and on from
// the test device (in this process, the line not paced) to a store that
// holds daily report 1, timed whole, store sync included. Its reference is
// that time less the writing of its files the new way plus their writing the
// way before (the two medians above): an upper bound of the ratio, since
// within the read the files are written while the device answers.
//
// Prints the times and the ratios (goal: at most 1.2). ORM_BENCH_DOCUMENTS:
// the number of documents (default 2 000); ORM_BENCH_RUNS: runs of each
// (default 9); ORM_BENCH_FOLDER: where the store is written (default a
// temporary folder under $TMPDIR), so that the cost can be taken on a stick
// or a share; ORM_BENCH_SYNC=1: each run of the writing also syncs the store
// as a read that adds does before it saves "Device.Info".

#include "common/FolderSync.h"
#include "common/PathComponent.h"
#include "protected_memory/PM.h"
#include "protected_memory/PMInfo.h"
#include "support/PMAddingRead.h"
#include "support/TestDeviceProtectedMemory.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <unistd.h>
#include <vector>

namespace {

const QString Unique = QStringLiteral("ABC1234567890");
constexpr int PerReport = 50;

struct TDocumentParts {
    int64_t Id = 0;
    TDateTime Time = 0;
    int32_t Type = 0;
    QByteArray JPK, JWS, PRN, MTD;
};

int EnvNumber(const char* Name, int Default)
{
    const char* v = std::getenv(Name);
    return v && std::atoi(v) > 0 ? std::atoi(v) : Default;
}

std::vector<TDocumentParts> Documents(int Count)
{
    std::vector<TDocumentParts> out;
    for (const auto& d : TTestDeviceProtectedMemory::MakeDocuments(Count, Unique, PerReport)) {
        TDocumentParts p;
        p.Id = d.JPKId;
        // One document a minute, as the test device dates them.
        p.Time = 45352.0 + double(d.JPKId) / 1440;
        p.Type = d.Type;
        p.JPK = d.JSON;
        p.JWS = d.JPK != d.JSON ? d.JPK : QByteArray();
        p.PRN = d.PRN;
        p.MTD = d.MTD;
        out.push_back(p);
    }
    return out;
}

void Fail(const char* What, const QString& Name)
{
    std::fprintf(stderr, "%s %s\n", What, qPrintable(Name));
    std::exit(1);
}

// The new way: the store itself.
void AppendNewWay(const QString& Folder, const std::vector<TDocumentParts>& Docs)
{
    TPM store(TPMStorageType::SeparateFiles, Folder);
    for (const TDocumentParts& d : Docs)
        store.Append(d.Id, d.Time, d.Type, d.JPK, d.JWS, d.PRN, d.MTD, false);
}

// The way before, for a name not taken: created under its own name with
// O_EXCL and written in place.
void WriteInPlace(const QString& FileName, const QByteArray& Bytes)
{
    const QByteArray name = QFile::encodeName(FileName);
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        Fail("cannot create", FileName);
    const char* data = Bytes.constData();
    for (qint64 left = Bytes.size(); left > 0;) {
        const ssize_t n = ::write(fd, data, size_t(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            Fail("cannot write", FileName);
        data += n;
        left -= n;
    }
    if (::close(fd) != 0)
        Fail("cannot close", FileName);
}

// The store's appends as they were: the same names and checks, the document
// file first, then its companions.
void AppendReference(const QString& Folder, const std::vector<TDocumentParts>& Docs)
{
    TPM store(TPMStorageType::SeparateFiles, Folder);
    const QString folder = store.StorageFolderName();
    for (const TDocumentParts& d : Docs) {
        const QString name = TPMInfo::MakePMDocFileName(d.Id, d.Time, d.Type);
        if (!IsSafePathComponent(TPMInfo::GetPrintoutFileName(name)) || name.startsWith(u'.'))
            Fail("unsafe name", name);
        const QString path = folder + name;
        WriteInPlace(path, d.JPK);
        const std::pair<QString, const QByteArray*> companions[] = {
            {TPMInfo::GetReceiptJWSFileName(path), &d.JWS},
            {TPMInfo::GetPrintoutFileName(path), &d.PRN},
            {TPMInfo::GetMetaDataFileName(path), &d.MTD},
        };
        for (const auto& [file, bytes] : companions) {
            if (bytes->isEmpty()) {
                if (QFileInfo::exists(file) && !QFile::remove(file))
                    Fail("cannot remove", file);
            } else {
                WriteInPlace(file, *bytes);
            }
        }
    }
}

double Median(std::vector<double> Values)
{
    std::sort(Values.begin(), Values.end());
    return Values[Values.size() / 2];
}

// One run into a fresh, empty store folder: the time of the appends (and of
// the store's sync when asked), in seconds.
double TimedRun(const QString& Root, bool Sync,
                const std::function<void(const QString&, const std::vector<TDocumentParts>&)>& Append,
                const std::vector<TDocumentParts>& Docs)
{
    const QString folder = Root + "/PMData/";
    QDir(folder).removeRecursively();
    if (!QDir().mkpath(folder))
        Fail("cannot make", folder);
    SyncFolderTree(Root);
    const auto start = std::chrono::steady_clock::now();
    Append(folder, Docs);
    if (Sync && SyncFolderTree(Root + "/PMData") != 0)
        Fail("cannot sync", folder);
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (QDir(folder).entryList(QDir::Files).isEmpty())
        Fail("nothing written into", folder);
    return s;
}

// Reads the daily reports From and on of Docs from the test device into the
// storage folder Root in stream mode, adding to what it holds.
void AddingRead(const QString& Root, const QList<TTestDeviceProtectedMemory::TDocument>& Docs, int From)
{
    TPMAddingRead read(Unique, Docs);
    read.FromDailyReportNumber = From;
    read.CertificateTimeout = 200;
    bool executed = false;
    const QString outcome = read.Run(Root, nullptr, nullptr, &executed);
    if (outcome != "OK")
        Fail("the read failed:", outcome.mid(QStringLiteral("FAILED:").size()));
    if (!executed)
        Fail("the read failed in", Root);
}

// A read that adds the daily reports 2 and on to a store holding report 1:
// its time in seconds.
double TimedAddingRead(const QString& Root, int Count)
{
    const auto docs = TTestDeviceProtectedMemory::MakeDocuments(Count, Unique, PerReport);
    const QString storage = Root + "/storage";
    QDir(storage).removeRecursively();
    AddingRead(storage, docs.mid(0, PerReport), 1);
    SyncFolderTree(Root);
    const auto start = std::chrono::steady_clock::now();
    AddingRead(storage, docs, 2);
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    QDir(storage).removeRecursively();
    return s;
}

} // namespace

int main()
{
    const int count = EnvNumber("ORM_BENCH_DOCUMENTS", 2000);
    const int runs = EnvNumber("ORM_BENCH_RUNS", 9);
    const bool sync = EnvNumber("ORM_BENCH_SYNC", 0) == 1;
    const char* where = std::getenv("ORM_BENCH_FOLDER");
    QTemporaryDir scratch(where && *where ? QString::fromLocal8Bit(where) + "/pm-new-files-XXXXXX"
                                          : QDir::tempPath() + "/pm-new-files-XXXXXX");
    if (!scratch.isValid())
        Fail("no scratch folder in", where ? QString::fromLocal8Bit(where) : QDir::tempPath());
    const std::vector<TDocumentParts> docs = Documents(count);

    // A warm-up of each, then the runs alternating.
    TimedRun(scratch.path(), sync, AppendReference, docs);
    TimedRun(scratch.path(), sync, AppendNewWay, docs);
    std::vector<double> reference, now;
    for (int k = 0; k < runs; ++k) {
        reference.push_back(TimedRun(scratch.path(), sync, AppendReference, docs));
        now.push_back(TimedRun(scratch.path(), sync, AppendNewWay, docs));
    }
    QDir(scratch.path() + "/PMData").removeRecursively();
    const double r = Median(reference);
    const double n = Median(now);

    PMInfo().SetSaveDataInSeparateFiles(true);
    std::vector<double> reads;
    for (int k = 0; k < std::max(3, runs / 3); ++k)
        reads.push_back(TimedAddingRead(scratch.path(), count + PerReport));
    const double read = Median(reads);

    std::printf("Documents: %d into a separate-files store (%s), %d runs each%s\n", count, qPrintable(scratch.path()),
                runs, sync ? ", with the store's sync" : "");
    std::printf("Writing the files\n");
    std::printf("  reference (new files written in place): %8.1f ms\n", r * 1000);
    std::printf("  new files shown only whole:              %8.1f ms\n", n * 1000);
    std::printf("  ratio: %.2f x the reference (goal: at most 1.2)\n", n / r);
    std::printf("A read that adds them (%zu runs)\n", reads.size());
    std::printf("  the read, new files shown only whole:    %8.1f ms\n", read * 1000);
    std::printf("  reference (its files written in place): %8.1f ms\n", (read - n + r) * 1000);
    std::printf("  ratio: at most %.2f x the reference (goal: at most 1.2)\n", read / (read - n + r));
    return 0;
}
