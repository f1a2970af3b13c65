// The pace of a protected-memory read that adds to a stored device in place,
// in stream mode from the test device (in this process, the line not paced),
// for both kinds of store: the whole read timed, its note and the sync of the
// store before "Device.Info" included.
//
// The reference, measured in the same run: the same read of the same device
// into a backup file (the documents written as lines of one file, no store,
// no note, nothing synced), which costs the protocol and the parse alone.
// The ratio (adding / backup) tells what storing in place costs beside them;
// comparing it between two versions of the program (run one build's
// benchmark against the other's) tells what a change of the storing costs.
//
// Prints the medians and the ratios. ORM_BENCH_DOCUMENTS: the number of
// documents (default 2 000); ORM_BENCH_PER_REPORT: documents to a daily report
// (default 5: many daily reports, the most work per document for what is
// done after each report); ORM_BENCH_RUNS: runs of each (default 5);
// ORM_BENCH_FOLDER: where the store is written (default a temporary folder).

#include "common/Exception.h"
#include "device_link/ProtectedMemoryReader.h"
#include "device_link/ProtectedMemoryReaderParameters.h"
#include "device_model/DeviceInfo.h"
#include "protected_memory/PMInfo.h"
#include "support/PMAddingRead.h"
#include "support/RecordingServices.h"
#include "support/StoreKindScope.h"
#include "support/TestDeviceChannel.h"
#include "support/TestDeviceProtectedMemory.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

const QString Unique = QStringLiteral("BNC1234567890");

int EnvNumber(const char* Name, int Default)
{
    const char* v = std::getenv(Name);
    return v && std::atoi(v) > 0 ? std::atoi(v) : Default;
}

double Median(std::vector<double> Values)
{
    std::sort(Values.begin(), Values.end());
    return Values.empty() ? 0 : Values[Values.size() / 2];
}

double Seconds(const std::chrono::steady_clock::time_point& From)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - From).count();
}

void Require(bool Ok, const QString& What)
{
    if (!Ok) {
        std::fprintf(stderr, "%s\n", qPrintable(What));
        std::exit(1);
    }
}

// Copies the folder From, with everything in it, as To.
void CopyFolder(const QString& From, const QString& To)
{
    QDir().mkpath(To);
    QDirIterator it(From, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString target = To + path.mid(From.size());
        if (it.fileInfo().isDir())
            Require(QDir().mkpath(target), "cannot make " + target);
        else
            Require(QFile::copy(path, target), "cannot copy " + path);
    }
}

// The read of every daily report after the first into the storage folder,
// adding to what it holds.
double AddingRead(const QString& Storage, const QList<TTestDeviceProtectedMemory::TDocument>& Documents)
{
    TPMAddingRead read(Unique, Documents);
    read.FromDailyReportNumber = 2;
    const auto start = std::chrono::steady_clock::now();
    const QString outcome = read.Run(Storage);
    const double seconds = Seconds(start);
    Require(outcome == "OK", outcome);
    return seconds;
}

// The same read into a backup file.
double BackupRead(const QString& Folder, const QList<TTestDeviceProtectedMemory::TDocument>& Documents)
{
    TRecordingServicesScope services;
    TDeviceInfo info("StorageFolderName=" + Folder + "/storage;");
    info.SetNumerUnikatowy(Unique);
    info.SetTypUrzadzenia(TTypUrzadzenia::TypDrukarka);
    info.SetRodzajProtokolu(TRodzajProtokolu::ProtokolVLT);
    info.SetLiczbaRaportowDobowych(Documents.last().DailyReport);
    info.SetPierwszyRaportDobowyWPamieciChronionej(1);
    info.SetOstatniJPKID(Documents.last().JPKId);
    TTestDeviceChannel link{0, 60000};
    TTestDeviceProtectedMemory pm;
    pm.SetDocuments(Documents);
    pm.Install(*link.Device);
    TProtectedMemoryReaderParameters p(&info);
    p.StreamMode = true;
    p.ClearPreviousData = false;
    p.FromDailyReportNumber = 2;
    QFile::remove(Folder + "/backup.sdf");
    const auto start = std::chrono::steady_clock::now();
    try {
        TProtectedMemoryReader reader(&link.Channel, &info, &p, Folder + "/backup.sdf", false);
        reader.CertificateTimeout = 60000;
        reader.Execute();
    } catch (const Exception& e) {
        Require(false, e.Message());
    }
    return Seconds(start);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int count = EnvNumber("ORM_BENCH_DOCUMENTS", 2000);
    const int perReport = EnvNumber("ORM_BENCH_PER_REPORT", 5);
    const int runs = EnvNumber("ORM_BENCH_RUNS", 5);
    QTemporaryDir tmp(qEnvironmentVariableIsSet("ORM_BENCH_FOLDER")
                          ? qEnvironmentVariable("ORM_BENCH_FOLDER") + "/pm_adding_read_bench-XXXXXX"
                          : QDir::tempPath() + "/pm_adding_read_bench-XXXXXX");
    Require(tmp.isValid(), "cannot make the folder");
    const QList<TTestDeviceProtectedMemory::TDocument> documents =
        TTestDeviceProtectedMemory::MakeDocuments(count, Unique, perReport);
    const QList<TTestDeviceProtectedMemory::TDocument> first = documents.mid(0, perReport);
    std::printf("%d documents, %d to a daily report (%d daily reports), %d runs each\n", count, perReport,
                documents.last().DailyReport, runs);
    for (const bool kind : {true, false}) {
        const TStoreKindScope scope(kind);
        const QString root = tmp.path() + (kind ? "/separate" : "/index");
        // The device as it was stored before: its first daily report.
        {
            TPMAddingRead earlier(Unique, first);
            Require(earlier.Run(root + "/pristine") == "OK", "cannot store the first daily report");
        }
        std::vector<double> adding, backup;
        for (int r = 0; r < runs; ++r) {
            QDir(root + "/storage").removeRecursively();
            CopyFolder(root + "/pristine", root + "/storage");
            adding.push_back(AddingRead(root + "/storage", documents));
            backup.push_back(BackupRead(root, documents));
        }
        const double a = Median(adding);
        const double b = Median(backup);
        std::printf("%-15s adding read %8.3f s   into a backup file %8.3f s   ratio %.2f\n",
                    kind ? "separate files" : "index and data", a, b, b > 0 ? a / b : 0);
    }
    return 0;
}
