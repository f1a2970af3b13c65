// A command-line run of the protected-memory viewer's two ways of saving many
// files, for timing the whole process from outside and side by side with an
// earlier build of the program:
//   many_files_run_bench store ROOT          builds ROOT/storage: one device
//                                            with 10 000 documents, one with
//                                            1 000 (not timed; once)
//   many_files_run_bench export ROOT OUT     the export of the 10 000
//                                            documents into OUT (20 000 files)
//   many_files_run_bench pdf ROOT OUT        the 1 000 printouts printed to
//                                            files, a PDF per document, in OUT
// "export" and "pdf" first remove OUT, then open the store and call the
// viewer model's ExportDataTo or Print(AsSeparatedPDFs) with the printers the
// program installs, as the viewer's commands do after their folder dialog. They
// print the time of that call alone (wall and processor) and exit 0 when every
// file is there.
//
// Against an earlier build: check the earlier commit out beside this tree
// (git worktree add --detach ../earlier COMMIT), copy this file and
// ManyFilesStore.h into its tests/benchmarks (they build there unchanged as
// far back as the protected-memory viewer model's ExportDataTo and Print),
// build both in Release
//   cmake -S . -B build-rel -G Ninja -DCMAKE_BUILD_TYPE=Release -DORM_TESTS=ON
//         -DORM_BENCHMARKS=ON -DORM_SANITIZE=OFF -DORM_SHARED_LIBS=OFF
//   cmake --build build-rel --target many_files_run_bench
// make one store with either build on the disk to be measured (not a tmpfs),
// and time the two builds in turn on the same pinned cores, for example
//   N=build-rel/tests/many_files_run_bench E=../earlier/build-rel/tests/many_files_run_bench
//   $N store /var/tmp/mf
//   for i in 1 2 3 4 5 6 7; do for b in $N $E; do
//     taskset -c 6,7 /usr/bin/time -f "$b %e s wall %U+%S s cpu" $b export /var/tmp/mf /var/tmp/mf/out
//   done; done
// and the same with "pdf"; compare the medians.
#include "benchmarks/ManyFilesStore.h"
#include "common/SettingsStore.h"
#include "device_model/DeviceInfo.h"
#include "protected_memory/PMIndex.h"
#include "rendering/Fonts.h"
#include "support/RecordingServices.h"
#include "viewers/ProtectedMemoryViewerModel.h"
#include "viewers/gui/QtViewerPrinter.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sys/resource.h>

namespace {

constexpr int64_t ExportedDocuments = 10000;
constexpr int64_t PrintedDocuments = 1000;
const char* const ExportSerial = "EXP12345678";
const char* const PrintSerial = "PRN12345678";

QString Root;

QString Config()
{
    return QStringLiteral("StorageFolderName=%1/storage;").arg(Root);
}

std::unique_ptr<TDeviceInfo> Device(const char* Serial)
{
    auto device = std::make_unique<TDeviceInfo>(Config());
    device->SetNumerUnikatowy(QString::fromLatin1(Serial));
    device->SetIloscZnakowWLiniiMax(54);
    return device;
}


double ProcessorSeconds()
{
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

int Usage()
{
    std::fprintf(stderr, "usage: many_files_run_bench store ROOT | export ROOT OUT | pdf ROOT OUT\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        return Usage();
    const QByteArray mode = argv[1];
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Root = QDir(QString::fromLocal8Bit(argv[2])).absolutePath();
    AppServices::SetConfigStringProvider([] { return Config(); });
    if (mode == "store") {
        QDir(Root + QStringLiteral("/storage")).removeRecursively();
        const bool ok =
            ManyFilesStore::WriteStore(*Device(ExportSerial), ExportedDocuments) && ManyFilesStore::WriteStore(*Device(PrintSerial), PrintedDocuments);
        return ok ? 0 : 1;
    }
    if (argc < 4 || (mode != "export" && mode != "pdf"))
        return Usage();
    const QString out = QDir(QString::fromLocal8Bit(argv[3])).absolutePath();
    QDir(out).removeRecursively();
    QDir().mkpath(out);
    LoadFonts();
    ViewersGui::InstallQtServices();
    TRecordingServicesScope services;
    services.Dialogs->ConfirmAnswers = {true};
    const auto device = Device(mode == "export" ? ExportSerial : PrintSerial);
    TMemorySettingsStore viewerStore;
    TMemorySettingsStore mainStore;
    TProtectedMemoryViewerModel model(viewerStore, mainStore);
    model.SetDeviceInfo(*device);

    const auto start = std::chrono::steady_clock::now();
    const double startCpu = ProcessorSeconds();
    if (mode == "export")
        model.ExportDataTo(out);
    else
        model.Print(TPMDocumentPrintMode::AsSeparatedPDFs, out);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double cpu = ProcessorSeconds() - startCpu;

    const auto expected = uint(mode == "export" ? 2 * ExportedDocuments : PrintedDocuments);
    const uint files = QDir(out).entryList(QDir::Files | QDir::Hidden | QDir::System).size();
    std::printf("%s: %u files, %.3f s wall, %.3f s processor\n", mode.constData(), files, wall, cpu);
    FreeFonts();
    return files == expected ? 0 : 1;
}
