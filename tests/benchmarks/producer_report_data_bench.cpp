// Loading a readout protocol data file ("*.dane") of 4, 8 and 16 MiB: the
// time from opening the file to the protocol data in memory, and the growth
// of the process's peak memory while loading, beside the file's size. Each
// load runs in a fresh process (this program started again with --load), so
// one load's freed memory does not hide the next one's peak; three rounds,
// medians printed. The reference measured in the same process: reading the
// file's bytes and decoding them to text, nothing more.
//
// Two kinds of file, both in the layout the protocol form writes:
//   written   periods with all their keys and a remark each, the protocol's
//             remarks and inspections (about 1.3 KB a period);
//   short     periods holding only their report numbers (about 70 bytes a
//             period), the most periods a file of the size can carry.
//
// Goals: the 16 MiB file loads within 2 s and within 10 times its size of
// memory, and the time per MiB of the 16 MiB file stays within 1.5 times that
// of the 4 MiB file (linear growth).
//
//   cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DORM_BENCHMARKS=ON
//   cmake --build build-release --target producer_report_data_bench
//   build-release/tests/producer_report_data_bench [rounds]

#include "common/CodePages.h"
#include "common/IniFile.h"
#include "support/ProcessMemory.h"
#include "viewers/ProducerReportData.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr double GoalSeconds = 2.0;
constexpr double GoalMemoryMultiple = 10.0;
constexpr double GoalLinearity = 1.5;
const int SizesMiB[] = {4, 8, 16};

QByteArray N(int64_t v)
{
    return QByteArray::number(static_cast<qlonglong>(v));
}

QByteArray W(const char16_t* text)
{
    return CodePages::TextToWin1250(QStringView(text));
}

QByteArray Quoted(const QByteArray& key, const QByteArray& value)
{
    return key + "=\"" + value + "\"\r\n";
}

QByteArray Number(const QByteArray& key, int64_t value)
{
    return key + "=" + N(value) + "\r\n";
}

// One period section as the protocol form writes it.
QByteArray WrittenPeriod(int i)
{
    const QByteArray s = "[VATData" + N(i) + "]\r\n";
    QByteArray p = s + Quoted("OdRaportu", N(i * 30 + 1)) + Quoted("DoRaportu", N(i * 30 + 30)) +
                   "OdDaty=2021-03-04\r\nDoDaty=2021-04-02\r\n";
    const int rates[] = {2300, 800, 500, 0, 9899, 9999, 9999};
    for (int l = 0; l < 7; ++l) {
        const QByteArray L(1, char('A' + l));
        p += Number("Stawka" + L, rates[l]) + Number("SprzedazPar" + L, 1234567 + i + l) +
             Number("SprzedazFak" + L, 76543 + l) + Quoted("Waluta" + L, "PLN") + Number("PodatekPar" + L, 230858 + l) +
             Number("PodatekFak" + L, 14313 + l) + Quoted("WalutaPodatku" + L, "PLN");
    }
    p += Number("SprzedazParNO", 4200) + Quoted("WalutaNO", "PLN") + Number("UwagiCount", 1) +
         Quoted("Uwagi0", "Zmiana stawek po raporcie dobowym nr " + N(i * 30 + 30));
    return p;
}

QByteArray ShortPeriod(int i)
{
    return "[VATData" + N(i) + "]\r\n" + Quoted("OdRaportu", N(i * 30 + 1)) + Quoted("DoRaportu", N(i * 30 + 30));
}

struct TFileContents {
    QByteArray Bytes;
    int Periods = 0, Remarks = 0, Inspections = 0;
};

TFileContents MakeFile(bool written, qsizetype size)
{
    QByteArray main = "[Main]\r\n" + Quoted("NaczelnikUS", W(u"Naczelnik Urzędu Skarbowego Warszawa-Mokotów")) +
                      Quoted("NIP", "5251234567") + Quoted("Nazwa", W(u"Sklep Spożywczy")) + Quoted("Kraj", "Polska") +
                      Quoted("SerwisantNazwa", "Kowalski Jan") + Quoted("NrUnikatowy", "ABC12345678") +
                      "DataFiskalizacji=2019-11-02 14:05:09\r\n" + Number("LacznaNaleznosc", 2000000000) +
                      Quoted("LacznaNaleznoscWaluta", "PLN");
    QByteArray remarks, inspections, periods;
    TFileContents f;
    // Room for the count lines and the last keys of "Main", so the file stays
    // within the size (the largest size is the most a data file may hold).
    const qsizetype room = size - 256;
    for (;;) {
        const QByteArray period = written ? WrittenPeriod(f.Periods) : ShortPeriod(f.Periods);
        if (main.size() + remarks.size() + inspections.size() + periods.size() + period.size() + 160 > room)
            break;
        periods += period;
        ++f.Periods;
        if (written) {
            remarks += Quoted("Uwagi" + N(f.Remarks), "Uwaga " + N(f.Remarks) + ": plomba nienaruszona");
            ++f.Remarks;
            if (f.Periods % 4 == 0) {
                inspections +=
                    Quoted("PrzegladyTechniczne" + N(f.Inspections), "2020-0" + N(1 + f.Inspections % 9) + "-15");
                ++f.Inspections;
            }
        }
    }
    f.Bytes = main + Number("UwagiCount", f.Remarks) + remarks + Number("PrzegladyTechniczneCount", f.Inspections) +
              inspections + "DataProtokolu=2024-05-06\r\n" + Quoted("MiejscowoscSporzadzeniaProtokolu", "WARSZAWA") +
              "[VATData]\r\n" + Number("Count", f.Periods) + periods;
    return f;
}

// The child: one load, printed as "seconds peak-kB periods remarks inspections reference-seconds".
int LoadOnce(const QString& path)
{
    QElapsedTimer timer;
    timer.start();
    {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return 2;
        const QString text = CodePages::Win1250ToText(f.readAll());
        if (text.isEmpty())
            return 2;
    }
    const double reference = timer.nsecsElapsed() / 1e9;

    const bool peakKnown = ProcessMemory::ResetPeak();
    const int64_t before = ProcessMemory::StatusKilobytes("VmRSS:");
    timer.restart();
    TProducerReportData data;
    data.Load(TIniFile(path), TProducerReportDataRange::All);
    const double seconds = timer.nsecsElapsed() / 1e9;
    const int64_t peak = ProcessMemory::StatusKilobytes("VmHWM:");
    std::printf("%.6f %lld %d %lld %lld %.6f\n", seconds,
                static_cast<long long>(peakKnown && before >= 0 && peak >= 0 ? peak - before : -1),
                data.VATData.Count(), static_cast<long long>(data.Uwagi.size()),
                static_cast<long long>(data.PrzegladyTechniczne.size()), reference);
    return 0;
}

struct TRun {
    double Seconds = 0, Reference = 0;
    long long PeakKB = 0;
    int Periods = 0;
    long long Remarks = 0, Inspections = 0;
};

bool RunChild(const QString& program, const QString& path, TRun& run)
{
    QProcess p;
    p.start(program, {QStringLiteral("--load"), path});
    if (!p.waitForFinished(600000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return false;
    const QList<QByteArray> f = p.readAllStandardOutput().trimmed().split(' ');
    if (f.size() != 6)
        return false;
    run = {f[0].toDouble(), f[5].toDouble(), f[1].toLongLong(), f[2].toInt(), f[3].toLongLong(), f[4].toLongLong()};
    return true;
}

template <typename T> T Median(std::vector<T> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc == 3 && qstrcmp(argv[1], "--load") == 0)
        return LoadOnce(QString::fromLocal8Bit(argv[2]));
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 3;
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    bool allMet = true;
    for (const bool written : {true, false}) {
        std::printf("%s\n", written ? "written: periods with all their keys, remarks and inspections"
                                    : "short: periods holding only their report numbers");
        std::printf("%8s %8s %9s %9s %9s %10s %8s %10s\n", "size", "periods", "load s", "s/MiB", "peak MB", "x size",
                    "ref s", "load/ref");
        double perMiB4 = 0;
        for (const int mib : SizesMiB) {
            const TFileContents contents = MakeFile(written, qsizetype(mib) * 1024 * 1024);
            const QString path = dir.filePath(QStringLiteral("%1-%2.dane").arg(written ? "w" : "s").arg(mib));
            QFile f(path);
            if (!f.open(QIODevice::WriteOnly) || f.write(contents.Bytes) != contents.Bytes.size())
                return 1;
            f.close();
            std::vector<double> seconds, references;
            std::vector<long long> peaks;
            for (int r = 0; r < rounds; ++r) {
                TRun run;
                if (!RunChild(QCoreApplication::applicationFilePath(), path, run)) {
                    std::printf("%5d MiB: the load failed\n", mib);
                    return 1;
                }
                if (run.Periods != contents.Periods || run.Remarks != contents.Remarks ||
                    run.Inspections != contents.Inspections) {
                    std::printf("%5d MiB: read %d periods, %lld remarks, %lld inspections; written %d, %d, %d\n", mib,
                                run.Periods, run.Remarks, run.Inspections, contents.Periods, contents.Remarks,
                                contents.Inspections);
                    return 1;
                }
                seconds.push_back(run.Seconds);
                references.push_back(run.Reference);
                peaks.push_back(run.PeakKB);
            }
            const double sizeMiB = contents.Bytes.size() / (1024.0 * 1024.0);
            const double s = Median(seconds), ref = Median(references);
            const long long peakKB = Median(peaks);
            const double multiple = peakKB < 0 ? -1 : peakKB / 1024.0 / sizeMiB;
            if (mib == SizesMiB[0])
                perMiB4 = s / sizeMiB;
            std::printf("%5.1f MiB %8d %9.3f %9.3f %9.1f %10.2f %8.3f %10.1f\n", sizeMiB, contents.Periods, s,
                        s / sizeMiB, peakKB / 1024.0, multiple, ref, ref > 0 ? s / ref : 0.0);
            if (mib == 16) {
                const double linearity = perMiB4 > 0 ? (s / sizeMiB) / perMiB4 : 0;
                const bool timeMet = s <= GoalSeconds, memoryMet = multiple >= 0 && multiple <= GoalMemoryMultiple,
                           linearMet = linearity <= GoalLinearity;
                std::printf("16 MiB: %.2f s (goal %.1f s): %s; memory %.2f x its size (goal %.0f x): %s; "
                            "time per MiB %.2f x that of 4 MiB (goal %.1f x): %s\n",
                            s, GoalSeconds, timeMet ? "met" : "NOT MET", multiple, GoalMemoryMultiple,
                            multiple < 0 ? "not measurable here"
                            : memoryMet  ? "met"
                                         : "NOT MET",
                            linearity, GoalLinearity, linearMet ? "met" : "NOT MET");
                allMet = allMet && timeMet && memoryMet && linearMet;
            }
        }
    }
    std::fflush(stdout);
    return allMet ? 0 : 1;
}
