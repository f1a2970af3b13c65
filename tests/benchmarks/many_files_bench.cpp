// Many files saved whole in a row, next to the same files written the way the
// program wrote them before every file went through the whole-file save:
// - the protected-memory viewer's export of 10 000 documents (20 000 files:
//   the JPK and the printout's text of each), next to the same documents
//   shown, their JPK read again and their two files written through
//   QSaveFile (a temporary file, fdatasync, a rename), as the export did;
// - 1 000 printouts printed as a PDF per document through the Qt printer,
//   next to the same printouts written by Qt's PDF printer straight into a
//   ".part" file renamed over the target.
// Prints each pair of times and their ratio at the end; each must come within
// 1.1. These references are the earlier way rebuilt in this tree; for the
// earlier build itself, side by side, see many_files_run_bench.cpp.
#include "benchmarks/ManyFilesStore.h"
#include "common/CodePages.h"
#include "common/SettingsStore.h"
#include "device_model/DeviceInfo.h"
#include "protected_memory/PMIndex.h"
#include "rendering/Fonts.h"
#include "rendering/gui/PrinterOutput.h"
#include "support/BenchmarkRatioReporter.h"
#include "support/RecordingServices.h"
#include "viewers/ProtectedMemoryViewerModel.h"
#include "viewers/ViewerPrinter.h"
#include "viewers/gui/QtViewerPrinter.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>
#include <QSaveFile>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>

namespace {

constexpr int64_t ExportedDocuments = 10000;
constexpr int64_t PrintedDocuments = 1000;

// The storage folder and the output folders: in the build's own folder, so
// the files go to the disk the program's users have, not a memory file system.
QTemporaryDir& Root()
{
    static QTemporaryDir dir(QDir::currentPath() + QStringLiteral("/many_files_bench-XXXXXX"));
    return dir;
}

QString Config()
{
    return QStringLiteral("StorageFolderName=%1/storage;").arg(Root().path());
}

std::unique_ptr<TDeviceInfo> Device(const QString& Serial)
{
    auto device = std::make_unique<TDeviceInfo>(Config());
    device->SetNumerUnikatowy(Serial);
    device->SetIloscZnakowWLiniiMax(54);
    return device;
}

// A store of Count documents, each with a JPK and a printout of a few records.
void WriteStore(const TDeviceInfo& Device, int64_t Count)
{
    if (!ManyFilesStore::WriteStore(Device, Count))
        std::abort();
}

// The earlier way of saving a file: QSaveFile (a temporary file, fdatasync
// at the commit, a rename).
void SaveAsBefore(const QString& Name, const QByteArray& Bytes)
{
    QSaveFile f(Name);
    if (!f.open(QIODevice::WriteOnly) || f.write(Bytes) != Bytes.size() || !f.commit())
        std::abort();
}

QString FreshFolder(const QString& Name)
{
    const QString folder = Root().path() + QLatin1Char('/') + Name;
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    return folder;
}

void BM_ExportThroughTheWholeFileSave(benchmark::State& state)
{
    const auto device = Device(QStringLiteral("EXP12345678"));
    TRecordingServicesScope services;
    for (auto _ : state) {
        state.PauseTiming();
        const QString folder = FreshFolder(QStringLiteral("export"));
        services.Dialogs->ConfirmAnswers = {true};
        TMemorySettingsStore viewerStore;
        TMemorySettingsStore mainStore;
        TProtectedMemoryViewerModel model(viewerStore, mainStore);
        model.SetDeviceInfo(*device);
        state.ResumeTiming();
        model.ExportDataTo(folder);
        state.PauseTiming();
        if (QDir(folder).count() != 2 + 2 * ExportedDocuments)
            state.SkipWithError("wrong number of files exported");
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ExportThroughTheWholeFileSave)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same documents shown and the same two files of each written the
// earlier way, with the export's own reading of each document's JPK.
void BM_ExportAsBefore(benchmark::State& state)
{
    const auto device = Device(QStringLiteral("EXP12345678"));
    TRecordingServicesScope services;
    for (auto _ : state) {
        state.PauseTiming();
        const QString folder = FreshFolder(QStringLiteral("export-before"));
        TMemorySettingsStore viewerStore;
        TMemorySettingsStore mainStore;
        TProtectedMemoryViewerModel model(viewerStore, mainStore);
        model.SetDeviceInfo(*device);
        state.ResumeTiming();
        for (int64_t i = 0; i < model.DocumentCount(); ++i) {
            model.ShowDocument(static_cast<int>(i));
            const QString stem = folder + QLatin1Char('/') + QString::number(model.Store()->GetJPKId(i));
            // The export reads the JPK once more to see whether there is one.
            QStringList jpk;
            model.Store()->LoadJPK(i, jpk);
            if (!jpk.isEmpty())
                SaveAsBefore(stem + QStringLiteral(".json"), CodePages::TextToWin1250(model.JPKText()));
            if (model.PrintoutVisible()) {
                // As SavePrintout chose the text file by its extension.
                const QString name = stem + QStringLiteral(".txt");
                if (QFileInfo(name).suffix().toUpper() != QLatin1String("TXT"))
                    std::abort();
                QByteArray text;
                for (const QString& line : model.Printer().TextLines()) {
                    text += CodePages::TextToWin1250(line);
                    text += "\r\n";
                }
                SaveAsBefore(name, text);
            }
        }
    }
}
BENCHMARK(BM_ExportAsBefore)->Unit(benchmark::kMillisecond)->UseRealTime();

// The earlier PDF printer: Qt's PDF output straight into "<name>.part",
// renamed over the target when the document ends.
class TPartFilePrinter : public IViewerPrinter {
public:
    explicit TPartFilePrinter(QString Name) : FName(std::move(Name)) {}
    bool Setup() override
    {
        // The PDF printer as it was set up, without the look-up of the
        // system's default printer a printer surface does.
        QPrinter& printer = FSurface.Printer();
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(FName + QStringLiteral(".part"));
        printer.setPageSize(QPageSize(QPageSize::A4));
        printer.setPageOrientation(QPageLayout::Portrait);
        printer.setDuplex(QPrinter::DuplexNone);
        return true;
    }
    IPageSurface& BeginDoc(const QString& Title) override
    {
        FSurface.Printer().setDocName(Title);
        FSurface.BeginDoc();
        return FSurface;
    }
    void EndDoc() override
    {
        FSurface.EndDoc();
        QFile::remove(FName);
        if (!QFile::rename(FName + QStringLiteral(".part"), FName)) {
            QFile::remove(FName + QStringLiteral(".part"));
            std::abort();
        }
    }
    void Abort() override { FSurface.Abort(); }

private:
    QString FName;
    TPrinterPageSurface FSurface;
};

void PrintPdfPerDocument(benchmark::State& state, const QString& Name, const TViewerPdfPrinterFactory& Factory)
{
    const auto device = Device(QStringLiteral("PRN12345678"));
    TRecordingServicesScope services;
    const TViewerPdfPrinterFactory old = AppServices::SetViewerPdfPrinterFactory(Factory);
    for (auto _ : state) {
        state.PauseTiming();
        const QString folder = FreshFolder(Name);
        TMemorySettingsStore viewerStore;
        TMemorySettingsStore mainStore;
        TProtectedMemoryViewerModel model(viewerStore, mainStore);
        model.SetDeviceInfo(*device);
        state.ResumeTiming();
        model.Print(TPMDocumentPrintMode::AsSeparatedPDFs, folder);
        state.PauseTiming();
        if (QDir(folder).count() != 2 + PrintedDocuments)
            state.SkipWithError("wrong number of PDF files");
        state.ResumeTiming();
    }
    AppServices::SetViewerPdfPrinterFactory(old);
}

void BM_PdfPerDocumentThroughTheWholeFileSave(benchmark::State& state)
{
    PrintPdfPerDocument(state, QStringLiteral("pdf"),
                        [](const QString& name) { return std::make_unique<TQtViewerPrinter>(name); });
}
BENCHMARK(BM_PdfPerDocumentThroughTheWholeFileSave)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PdfPerDocumentAsBefore(benchmark::State& state)
{
    PrintPdfPerDocument(state, QStringLiteral("pdf-before"),
                        [](const QString& name) { return std::make_unique<TPartFilePrinter>(name); });
}
BENCHMARK(BM_PdfPerDocumentAsBefore)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    LoadFonts();
    AppServices::SetConfigStringProvider([] { return Config(); });
    WriteStore(*Device(QStringLiteral("EXP12345678")), ExportedDocuments);
    WriteStore(*Device(QStringLiteral("PRN12345678")), PrintedDocuments);
    benchmark::Initialize(&argc, argv);
    TBenchmarkRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const auto ratio = [&](const char* what, const std::string& now, const std::string& before) {
        if (!reporter.Times.count(now) || !reporter.Times.count(before))
            return;
        const double wall = reporter.Times[now] / reporter.Times[before];
        const double cpu = reporter.CPUTimes[now] / reporter.CPUTimes[before];
        std::printf("%s: %.0f ms, earlier way %.0f ms; ratio %.2f wall (%s 1.1), %.2f processor\n", what,
                    reporter.Times[now], reporter.Times[before], wall, wall <= 1.1 ? "within" : "NOT within", cpu);
    };
    ratio("export of 10 000 documents (20 000 files)", "BM_ExportThroughTheWholeFileSave", "BM_ExportAsBefore");
    ratio("1 000 printouts as a PDF per document", "BM_PdfPerDocumentThroughTheWholeFileSave",
          "BM_PdfPerDocumentAsBefore");
    FreeFonts();
    return 0;
}
