// The cost of a store replacement's commit now that every file of the fresh
// store and the folders are synced before the rename that puts it in place
// (and the device folder after it), beside the reference measured in the same
// run: the same fresh store written the same way and put in place as the
// commit did before, by the exchange alone, with no sync. Two stores of the
// sizes a large read leaves:
//
//   chip dump   the record store of a 64 MiB chip dump: FM.BIN 64 MiB,
//               FM.IDX 16 MiB, a copied chip image folder (Bin/FM.bin 64 MiB)
//   .SDF        a store of 100 000 documents: PM.BIN 100 000 x 1 500 bytes,
//               PM.IDX 100 000 x 64 bytes, with "Device.Info" coming along
//
// Each case is timed from the first write of the fresh store to the end of
// the commit (the write alone is cheap; the sync makes the disk take it), with
// the earlier store removed in both. Prints both times and their ratio; the
// storage folder is ORM_BENCH_FOLDER (default: a temporary folder under
// $TMPDIR), so that the cost can be taken on a stick or a share.

#include "common/FolderReplacement.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <unistd.h>

namespace {

struct TCase {
    const char* Name;
    QList<QPair<QString, qint64>> Files; // name in the store, size in bytes
};

void WriteSized(const QString& Path, qint64 Size)
{
    QDir().mkpath(QFileInfo(Path).absolutePath());
    QFile f(Path);
    if (!f.open(QIODevice::WriteOnly)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(Path));
        std::exit(1);
    }
    QByteArray chunk(1 << 20, '\0');
    for (qsizetype k = 0; k < chunk.size(); ++k)
        chunk[k] = char(k * 131 + 7);
    for (qint64 left = Size; left > 0; left -= chunk.size())
        if (f.write(chunk.constData(), qMin<qint64>(left, chunk.size())) < 0) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(Path));
            std::exit(1);
        }
}

void WriteStore(const QString& Folder, const TCase& C)
{
    for (const auto& [name, size] : C.Files)
        WriteSized(Folder + "/" + name, size);
}

// The earlier store in place, on the disk before the timing starts.
void MakeEarlier(const QString& Store)
{
    QDir(Store).removeRecursively();
    WriteSized(Store + "/FM.BIN", 1 << 20);
    ::sync();
}

double Seconds(const std::function<void()>& Work)
{
    const auto start = std::chrono::steady_clock::now();
    Work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The commit as it was: the fresh folder beside the store, exchanged with it
// in one rename, the old contents removed; nothing synced.
double Reference(const QString& Device, const TCase& C)
{
    const QString store = Device + "/FMData";
    MakeEarlier(store);
    const QString fresh = Device + "/.FMData.reading-REFREF";
    return Seconds([&] {
        QDir().mkdir(fresh);
        WriteStore(fresh, C);
        if (::renameat2(AT_FDCWD, QFile::encodeName(fresh).constData(), AT_FDCWD, QFile::encodeName(store).constData(),
                        RENAME_EXCHANGE) != 0) {
            std::perror("renameat2");
            std::exit(1);
        }
        QDir(fresh).removeRecursively();
    });
}

// The commit as it is now.
double Measured(const QString& Device, const TCase& C)
{
    const QString store = Device + "/FMData";
    MakeEarlier(store);
    return Seconds([&] {
        TFolderReplacement r(store, false);
        WriteStore(r.Folder(), C);
        r.Commit();
    });
}

} // namespace

int main()
{
    QTemporaryDir tmp(qEnvironmentVariableIsSet("ORM_BENCH_FOLDER")
                          ? qEnvironmentVariable("ORM_BENCH_FOLDER") + "/folder_commit_bench-XXXXXX"
                          : QDir::tempPath() + "/folder_commit_bench-XXXXXX");
    const QString device = tmp.path() + "/storage/DEV1";
    QDir().mkpath(device);
    QFile info(device + "/Device.Info");
    if (!info.open(QIODevice::WriteOnly) || info.write("[DeviceInfo]\r\n") < 0)
        return 1;
    info.close();

    const TCase cases[] = {
        {"chip dump (64 MiB)", {{"FM.BIN", 64 << 20}, {"FM.IDX", 16 << 20}, {"Bin/FM.bin", 64 << 20}}},
        {".SDF (100 000 documents)",
         {{"PM.BIN", qint64(100000) * 1500}, {"PM.IDX", qint64(100000) * 64}, {".Device.Info.pending", 1500}}},
    };
    std::printf("%-28s %14s %14s %8s\n", "store", "reference [s]", "now [s]", "ratio");
    for (const TCase& c : cases) {
        // Alternating, the best of three each: the page cache and the disk
        // are in the same state for both.
        double reference = 1e9;
        double measured = 1e9;
        for (int k = 0; k < 3; ++k) {
            reference = std::min(reference, Reference(device, c));
            measured = std::min(measured, Measured(device, c));
        }
        std::printf("%-28s %14.3f %14.3f %8.2f\n", c.Name, reference, measured, measured / reference);
    }
    return 0;
}
