// The fiscal-memory sale report over both store kinds: a golden file
// compared whole (and read back with iconv and Python's csv), the summary of
// non-empty groups only, 64-bit sums, the total range, the file name from a
// fixed clock, and the failures.
#include "common/CodePages.h"
#include "common/Common.h"
#include "common/Conversions.h"
#include "device_model/DeviceInfo.h"
#include "device_model/FMRecordStore.h"
#include "support/FMRecordBuilder.h"
#include "support/FMStoreBuilder.h"
#include "support/PolishLocaleTest.h"
#include "support/Python.h"
#include "support/RecordingServices.h"
#include "viewers/FiscalMemorySaleReport.h"
#include "viewers/FiscalMemorySaleReportParameters.h"
#include "viewers/SaleReport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

using FMStoreBuilder::DateTime;

namespace {

struct TRecord {
    int32_t Number;
    int32_t Id;
    QByteArray Data;
};

// A 20-byte signature whose bytes go up by 7 from first, wrapping past 0xFF. From 0xA0 the hex
// runs ...F4, FB, 02, 09..., as in the golden file.
QByteArray Sign(uint8_t first)
{
    QByteArray s;
    for (int i = 0; i < 20; ++i)
        s += char(uint8_t(first + i * 7));
    return s;
}

// A fiscal printout record dated on the given day of May 2024 at 13:45:30. The golden file lists
// this date, not the 17th that every Append gets, so the listed date comes from the record's data.
QByteArray Printout(int day, uint32_t value, uint8_t signStart)
{
    return FMRecordBuilder::FiscalPrintout(FMRecordBuilder::FMDate(2024, 5, day, 13, 45, 30), Sign(signStart), value);
}

class FMSaleReportTest : public TPolishLocaleTest, public ::testing::WithParamInterface<TFMStorageType> {
protected:
    void SetUp() override
    {
        // The sale reports folder is moved to a temporary folder for each test and put back in
        // TearDown, so written reports never reach the real folder.
        TPolishLocaleTest::SetUp();
        FOldFolder = FMInfo().SaleReportsFolder();
        FMInfo().SetSaleReportsFolder(FOut.path());
        Device.SetNumerUnikatowy(QStringLiteral("ABC12345678"));
    }
    void TearDown() override
    {
        // Hides any progress window a test left shown, so the next test starts with none.
        HideProgressInfo();
        FMInfo().SetSaleReportsFolder(FOldFolder);
        TPolishLocaleTest::TearDown();
    }

    std::unique_ptr<TFM> Store(const std::vector<TRecord>& records)
    {
        // The writing store ends with its scope before a second store opens the same folder, so
        // the report reads what was written to disk. The IndexAndData kind needs LoadIndex on both
        // stores.
        const QString folder = FStore.filePath(QStringLiteral("FMData"));
        {
            TFM fm(GetParam(), folder);
            if (GetParam() == TFMStorageType::IndexAndData)
                fm.LoadIndex();
            for (const TRecord& r : records)
                fm.Append(r.Number, DateTime(2024, 5, 17, 13, 45, 30), r.Id, true, true, false, r.Data, false);
        }
        auto fm = std::make_unique<TFM>(GetParam(), folder);
        if (GetParam() == TFMStorageType::IndexAndData)
            fm->LoadIndex();
        fm->Filter(nullptr);
        return fm;
    }

    QString Run(const TFM& fm, const TFiscalMemorySaleReportParameters& p)
    {
        TFiscalMemorySaleReport report(Device, p, fm);
        // The fixed clock makes the file name end in "2024-06-01 12`34`56.789".
        report.SetClock([] { return DateTime(2024, 6, 1, 12, 34, 56, 789); });
        // The SeparateFiles kind is given the filtered list explicitly; the other kind prepares
        // from the store alone.
        if (GetParam() == TFMStorageType::SeparateFiles)
            report.Prepare(fm.Filtered());
        else
            report.Prepare();
        // The returned file name is empty when nothing was written.
        return report.ReportFileName();
    }

    QStringList Files() const { return QDir(FOut.path()).entryList(QDir::Files); }

    TRecordingServicesScope Services;
    TDeviceInfo Device;
    QTemporaryDir FOut;
    QTemporaryDir FStore;
    QString FOldFolder;
};

std::string KindName(const ::testing::TestParamInfo<TFMStorageType>& i)
{
    return i.param == TFMStorageType::IndexAndData ? "IndexAndData" : "SeparateFiles";
}

// The expected bytes are encoded in Windows-1250, the encoding the report file is written in.
QByteArray Cp1250(const char* utf8)
{
    return CodePages::TextToWin1250(QString::fromUtf8(utf8));
}

} // namespace

TEST_P(FMSaleReportTest, GoldenReportWithSummary)
{
    // Ids 1 and 4 are minimal records that are not listed. Id 20 is listed as Paragon and id 23 as
    // Faktura anulowana.
    const auto fm = Store({
        {1, 1, FMRecordBuilder::MinimalRecord(1)},
        {2, 20, Printout(17, 1230, 0x00)},
        {3, 23, Printout(18, 5, 0xA0)},
        {4, 4, FMRecordBuilder::MinimalRecord(4)},
    });
    TFiscalMemorySaleReportParameters p;
    p.AddSummary = true;
    const QString name = Run(*fm, p);
    EXPECT_EQ(name, FOut.path() + QString::fromUtf8("/Raport sprzedaży ABC12345678 2024-06-01 12`34`56.789.txt"));
    EXPECT_EQ(Files(), QStringList{QFileInfo(name).fileName()});

    // Amounts are right-aligned in ten characters: 1230 becomes "     12,30" and 5 becomes "
    // 0,05". The summary lists only the two groups that have records.
    const QByteArray expected =
        Cp1250("Typ\tData i czas\tPodpis cyfrowy\tŁączna wartość brutto\t\r\n") +
        Cp1250("Paragon\t2024-05-17 13:45:30\t00070E151C232A31383F464D545B626970777E85\t     12,30\t\r\n") +
        Cp1250("Faktura anulowana\t2024-05-18 13:45:30\tA0A7AEB5BCC3CAD1D8DFE6EDF4FB020910171E25\t      0,05\t\r\n") +
        "\r\nPodsumowanie:\r\n\r\n" + Cp1250("Ilość paragonów\t1\t\r\nWartość paragonów\t     12,30\r\n") +
        Cp1250("Ilość anulowanych faktur\t1\t\r\nWartość anulowanych faktur\t      0,05\r\n");
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), expected);
    f.close();

    // Read back as a spreadsheet program would: Windows-1250 through iconv,
    // then tab-separated rows.
    const QString json =
        TestPython::Run(QStringLiteral("import csv, io, json, subprocess, sys\n"
                                       "text = subprocess.run(['iconv', '-f', 'CP1250', '-t', 'UTF-8', sys.argv[1]],\n"
                                       "                      check=True, capture_output=True).stdout.decode('utf-8')\n"
                                       "rows = list(csv.reader(io.StringIO(text, newline=''), delimiter='\\t'))\n"
                                       "print(json.dumps(rows))\n"),
                        {name});
    const QJsonArray rows = QJsonDocument::fromJson(json.toUtf8()).array();
    // There are ten rows: the header, two records, a blank row, "Podsumowanie:", another blank
    // row, and four summary lines.
    ASSERT_EQ(rows.size(), 10);
    EXPECT_EQ(rows[0].toArray()[3].toString(), QString::fromUtf8("Łączna wartość brutto"));
    EXPECT_EQ(rows[1].toArray()[0].toString(), QStringLiteral("Paragon"));
    EXPECT_EQ(rows[1].toArray()[3].toString(), QStringLiteral("     12,30"));
    EXPECT_EQ(rows[2].toArray()[2].toString().size(), 40);
    EXPECT_EQ(rows[4].toArray()[0].toString(), QStringLiteral("Podsumowanie:"));
    EXPECT_EQ(rows[8].toArray()[0].toString(), QString::fromUtf8("Ilość anulowanych faktur"));
    EXPECT_TRUE(rows[3].toArray().isEmpty());

    // Opened with the desktop's default program.
    ASSERT_EQ(Services.Desktop->OpenedUrls.size(), 1u);
    EXPECT_EQ(Services.Desktop->OpenedUrls[0], QUrl::fromLocalFile(name));
    // The progress window followed the records.
    EXPECT_EQ(Services.Progress->MainText, QStringLiteral("Analiza zapisów w pamięci fiskalnej"));
}

TEST_P(FMSaleReportTest, OnlyDailyReportsGiveTheHeaderAndAnEmptySummary)
{
    const auto fm = Store({{1, 1, FMRecordBuilder::MinimalRecord(1)}});
    TFiscalMemorySaleReportParameters p;
    QFile f(Run(*fm, p));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Records that are not sales give a file with just the header. With the summary on, a blank
    // line, "Podsumowanie:" and another blank line follow.
    EXPECT_EQ(f.readAll(), Cp1250("Typ\tData i czas\tPodpis cyfrowy\tŁączna wartość brutto\t\r\n"));
    f.close();
    p.AddSummary = true;
    QFile g(Run(*fm, p));
    ASSERT_TRUE(g.open(QIODevice::ReadOnly));
    EXPECT_EQ(g.readAll(), Cp1250("Typ\tData i czas\tPodpis cyfrowy\tŁączna wartość brutto\t\r\n\r\n"
                                  "Podsumowanie:\r\n\r\n"));
}

TEST_P(FMSaleReportTest, SumsPastThirtyTwoBitsAndTheTotalRange)
{
    const auto fm = Store({
        {1, 20, Printout(17, 4294967295u, 1)},
        {2, 20, Printout(17, 4294967295u, 2)},
        {3, 22, Printout(17, 1500, 3)},
        {4, 21, Printout(17, 2500, 4)},
    });
    TFiscalMemorySaleReportParameters p;
    p.AddSummary = true;
    QFile f(Run(*fm, p));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = f.readAll().split('\n');
    f.close();
    // Each receipt is 4294967295 hundredths, and the two add up to 8589934590, written as
    // "85899345,90" without 32-bit wrap. Id 22 is listed as Faktura with 15,00.
    EXPECT_TRUE(lines[1].endsWith("\t42949672,95\t\r"));
    EXPECT_TRUE(lines.contains(Cp1250("Ilość paragonów\t2\t\r")));
    EXPECT_TRUE(lines.contains(Cp1250("Wartość paragonów\t85899345,90\r")));
    EXPECT_TRUE(lines.contains(Cp1250("Wartość faktur\t     15,00\r")));

    // Only totals from 10,00 to 20,00: the invoice.
    p.FromTotalAmount = 1000;
    p.ToTotalAmount = 2000;
    QFile g(Run(*fm, p));
    ASSERT_TRUE(g.open(QIODevice::ReadOnly));
    const QList<QByteArray> only = g.readAll().split('\n');
    // Splitting on '\n' gives the header, one record, three lines up to the summary, two summary
    // lines, and the empty piece after the final newline.
    EXPECT_EQ(only.size(), 1 + 1 + 3 + 2 + 1);
    EXPECT_TRUE(only[1].startsWith("Faktura\t"));
}

TEST_P(FMSaleReportTest, NothingListedWritesNothing)
{
    const auto fm = Store({});
    TFiscalMemorySaleReportParameters p;
    // An empty store gives an empty file name, no file, and nothing opened.
    EXPECT_EQ(Run(*fm, p), QString());
    EXPECT_TRUE(Files().isEmpty());
    EXPECT_TRUE(Services.Desktop->OpenedUrls.empty());
}

TEST_P(FMSaleReportTest, UnsafeUniqueNumberAndMissingFolder)
{
    const auto fm = Store({{1, 20, Printout(17, 1230, 0)}});
    TFiscalMemorySaleReportParameters p;
    Device.SetNumerUnikatowy(QStringLiteral("../x"));
    // A unique number that would lead out of the folder is rejected before any file is written.
    EXPECT_THROW(Run(*fm, p), EInvalidSaleReportFileName);
    EXPECT_TRUE(Files().isEmpty());

    Device.SetNumerUnikatowy(QStringLiteral("ABC12345678"));
    FMInfo().SetSaleReportsFolder(FOut.filePath(QStringLiteral("missing")));
    EXPECT_THROW(Run(*fm, p), EFileOperationError);
    EXPECT_TRUE(Services.Desktop->OpenedUrls.empty());
    // Neither failure creates a progress window, and none opens a file.
    EXPECT_EQ(Services.Progress->WindowsCreated, 0);
}

// Every test runs on both store kinds, named by KindName.
INSTANTIATE_TEST_SUITE_P(Stores, FMSaleReportTest,
                         ::testing::Values(TFMStorageType::IndexAndData, TFMStorageType::SeparateFiles), KindName);
