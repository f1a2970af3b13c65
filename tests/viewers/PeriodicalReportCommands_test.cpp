// The periodical report commands without the viewer's window: the records
// collected from both store kinds (the pruning before the range, the
// trailing records, the new-layout flag, a shuffled folder), the generated
// printout and its warning, the routing of the device printing on a test
// device, and the sale report command over the viewer's stored values.
#include "common/ProgressInfo.h"
#include "common/SettingsStore.h"
#include "device_link/FiscalPrinterDataReader.h"
#include "device_model/DeviceInfo.h"
#include "device_model/FMRecordStore.h"
#include "device_model/FiscalMemoryFilterParameters.h"
#include "device_model/records/CurrencyChangeRecords.h"
#include "device_model/records/DailyReportRecords.h"
#include "device_model/records/IdentityRecords.h"
#include "device_model/records/ServiceRecords.h"
#include "device_model/records/SettingsRecords.h"
#include "rendering/Fonts.h"
#include "support/FMRecordBuilder.h"
#include "support/FMRecordBuilderMore.h"
#include "support/FMStoreBuilder.h"
#include "support/PolishLocaleTest.h"
#include "support/RecordingServices.h"
#include "support/TestDates.h"
#include "support/TestDeviceChannel.h"
#include "viewers/FiscalMemorySaleReportParameters.h"
#include "viewers/PeriodicalReportCollection.h"
#include "viewers/PeriodicalReportCommands.h"
#include "viewers/PeriodicalReportParameters.h"
#include "viewers/PrintoutLinesPicture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <random>

using namespace FMRecordBuilder;
using TestDates::DT;

namespace {

// One record to append: its record number, its type id, and the encoded payload passed to Append.
struct TRec {
    int32_t Number;
    int32_t Id;
    QByteArray Data;
};

// Daily report number `no` made on day `no` of 2024 (January 1 + no - 1).
TRec Daily(int32_t number, uint16_t no, int id = 1)
{
    TDailyReportFields f;
    f.No = no;
    // For example, no 1 gives January 1 and no 14 gives January 14. The report is always made at
    // 23:00.
    const QDate d = QDate(2024, 1, 1).addDays(no - 1);
    f.Date = FMDate(d.year(), d.month(), d.day(), 23, 0);
    return {number, id, DailyReport(id, f)};
}

// The content is the same each time; only the record number varies, and Describe shows the record
// as T.
TRec Rates(int32_t number)
{
    return {number, 4, TaxRatesChange(FMDate(2024, 1, 1), {2300, 800, 500, 0, 9899, 9999, 9999}, {})};
}

TRec Currency(int32_t number)
{
    // The type id is 12. As with Rates, only the record number varies between calls.
    return {number, 12, CurrencyChange(FMDate(2024, 1, 1), FMDate2(2024, 1, 1, 0, 0, 0, 0), "EUR", 100000000)};
}

// The record carries nothing but its type id, which is all Describe needs to show B.
TRec ModeBeg(int32_t number)
{
    return {number, 17, MinimalRecord(17)};
}

TRec Inspection(int32_t number)
{
    return {number, 40, MinimalRecord(40)};
}

// The value is in hundredths: 1230 comes out as "12,30" in the sale report file. Every receipt is
// dated 2024-03-01 10:00.
TRec Receipt(int32_t number, uint32_t value)
{
    return {number, 20, FiscalPrintout(FMDate(2024, 3, 1, 10), QByteArray(20, '\x11'), value)};
}

// What a collection holds, one word per record: D<no>, T (tax rates),
// C (currency), B (fiscal-mode start), E (end), I (inspection), each with its
// record number.
QString Describe(const std::vector<const TFiscalMemoryObject*>& records)
{
    QStringList words;
    for (const TFiscalMemoryObject* o : records) {
        QString w;
        // The casts are tried in turn and the first match names the word; a type matching none of
        // them shows as "?".
        if (auto d = dynamic_cast<const TDailyReport*>(o))
            w = QStringLiteral("D%1").arg(d->Data().No);
        else if (dynamic_cast<const TTaxRatesChange*>(o))
            w = QStringLiteral("T");
        else if (dynamic_cast<const TCurrencyChange*>(o))
            w = QStringLiteral("C");
        else if (dynamic_cast<const TFiscalModeBeg*>(o))
            w = QStringLiteral("B");
        else if (dynamic_cast<const TFiscalModeEnd*>(o))
            w = QStringLiteral("E");
        else if (dynamic_cast<const TServiceInspection*>(o))
            w = QStringLiteral("I");
        else
            w = QStringLiteral("?");
        // The word is suffixed with the record's index, so Daily(13, 10) shows as "D10#13".
        words << w + QLatin1Char('#') + QString::number(o->Index());
    }
    return words.join(QLatin1Char(' '));
}

// Runs every test once per storage kind. SetUp points the sale-report folder at the temporary FOut
// and TearDown restores the old folder, so a generated report file lands only in FOut.
class StoreTest : public TPolishLocaleTest, public ::testing::WithParamInterface<TFMStorageType> {
protected:
    void SetUp() override
    {
        TPolishLocaleTest::SetUp();
        FOldFolder = FMInfo().SaleReportsFolder();
        FMInfo().SetSaleReportsFolder(FOut.path());
    }
    void TearDown() override
    {
        HideProgressInfo();
        FMInfo().SetSaleReportsFolder(FOldFolder);
        TPolishLocaleTest::TearDown();
    }

    // Writes the records into a fresh folder, then reopens it as a new store, so the tests read
    // what was saved rather than the writer's memory. The shuffle uses a fixed seed of 7, so a
    // shuffled order repeats from run to run.
    std::unique_ptr<TFM> Store(std::vector<TRec> records, bool shuffle = false)
    {
        if (shuffle)
            std::shuffle(records.begin(), records.end(), std::mt19937(7));
        const QString folder = FDir.filePath(QStringLiteral("FMData"));
        {
            // The writer lives in its own scope so that it is destroyed before the folder is
            // opened again.
            TFM fm(GetParam(), folder);
            // The index-and-data kind needs its index loaded before appending and sorted and saved
            // afterwards; the separate-files kind needs neither.
            if (GetParam() == TFMStorageType::IndexAndData)
                fm.LoadIndex();
            for (const TRec& r : records)
                fm.Append(r.Number, DT(2024, 1, 1), r.Id, true, true, false, r.Data, false);
            if (GetParam() == TFMStorageType::IndexAndData)
                fm.SortAndSaveIndex();
        }
        auto fm = std::make_unique<TFM>(GetParam(), folder);
        if (GetParam() == TFMStorageType::IndexAndData)
            fm->LoadIndex();
        // The store is filtered with no parameters before it is handed over. The sale-report test
        // later filters it again with the viewer's parameters.
        fm->Filter(nullptr);
        return fm;
    }

    // Collects with the given parameters and describes the result; the layout flag is written only
    // when the caller passes a place for it.
    QString Collect(const TFM& fm, const TPeriodicalReportParameters& p, bool* newLayout = nullptr)
    {
        TPeriodicalReportCollection c(p);
        c.Collect(fm);
        if (newLayout)
            *newLayout = c.NewLayoutDailyReports();
        return Describe(c.Records());
    }

    // The clock is fixed at 2024-06-01, so any default taken from "now" is the same in every run.
    static TPeriodicalReportParameters Numbers(int from, int to)
    {
        TPeriodicalReportParameters p([] { return DT(2024, 6, 1); });
        p.FromReportNumber = from;
        p.ToReportNumber = to;
        return p;
    }

    TRecordingServicesScope Services;
    TDeviceInfo Device{QString()};
    QTemporaryDir FDir;
    QTemporaryDir FOut;
    QString FOldFolder;
};

// Names the two instantiations, so each test's name shows the storage kind it ran on.
std::string KindName(const ::testing::TestParamInfo<TFMStorageType>& i)
{
    return i.param == TFMStorageType::IndexAndData ? "IndexAndData" : "SeparateFiles";
}

// Records 1..20: a fiscal-mode start, daily reports 1..12 with tax-rate
// changes after reports 3 and 7, an inspection after 10, a currency change
// after 12, then daily report 13.
std::vector<TRec> Memory()
{
    return {ModeBeg(1),    Daily(2, 1),    Daily(3, 2),   Daily(4, 3),   Rates(5),     Daily(6, 4),
            Daily(7, 5),   Daily(8, 6),    Daily(9, 7),   Rates(10),     Daily(11, 8), Daily(12, 9),
            Daily(13, 10), Inspection(14), Daily(15, 11), Daily(16, 12), Currency(17), Daily(18, 13)};
}

} // namespace

// The tax-rate change after the last daily report is left out, while the fiscal-mode start before
// the first report stays in.
TEST_P(StoreTest, WholeRangeKeepsTheFiscalModeStart)
{
    const auto fm = Store({ModeBeg(1), Daily(2, 1), Daily(3, 2), Rates(4)});
    EXPECT_EQ(Collect(*fm, Numbers(1, 9999)), QStringLiteral("B#1 D1#2 D2#3"));
}

TEST_P(StoreTest, RangeStartsWithTheLatestTaxRateChangeBeforeIt)
{
    const auto fm = Store(Memory());
    bool newLayout = true;
    // For reports 10 to 12, T#10 (after report 7) is the latest tax-rate change before the range,
    // so T#5 is dropped. The inspection between reports 10 and 11 stays, while the currency change
    // and report 13 after the range are left out. The flag starts as true to prove that Collect
    // writes false.
    EXPECT_EQ(Collect(*fm, Numbers(10, 12), &newLayout), QStringLiteral("T#10 D10#13 I#14 D11#15 D12#16"));
    EXPECT_FALSE(newLayout);
    // A range before any tax-rate change: nothing before the first report.
    EXPECT_EQ(Collect(*fm, Numbers(2, 3)), QStringLiteral("D2#3 D3#4"));
    // Nothing in the range.
    const TPeriodicalReportParameters outside = Numbers(50, 60);
    // With no daily report in 50 to 60, the count is zero and no tax-rate change or other record
    // is kept.
    TPeriodicalReportCollection c(outside);
    c.Collect(*fm);
    EXPECT_EQ(c.DailyCount(), 0);
    EXPECT_EQ(Describe(c.Records()), QString());
}

// Report 14 lies outside 10 to 12 and is not collected, yet the flag turns true, so the flag
// reflects the whole store and not just the range.
TEST_P(StoreTest, NewLayoutReportOutsideTheRangeSetsTheFlag)
{
    auto records = Memory();
    records.push_back(Daily(19, 14, 8));
    const auto fm = Store(records);
    bool newLayout = false;
    EXPECT_EQ(Collect(*fm, Numbers(10, 12), &newLayout), QStringLiteral("T#10 D10#13 I#14 D11#15 D12#16"));
    EXPECT_TRUE(newLayout);
}

// The shuffled writes must give the same collection as the ordered ones in the earlier test.
TEST_P(StoreTest, ShuffledFolderGivesTheSameCollection)
{
    const auto fm = Store(Memory(), true);
    EXPECT_EQ(Collect(*fm, Numbers(10, 12)), QStringLiteral("T#10 D10#13 I#14 D11#15 D12#16"));
}

TEST_P(StoreTest, DateAndMonthSelections)
{
    const auto fm = Store(Memory());
    TPeriodicalReportParameters p = Numbers(0, 0);
    p.UseReportNumber = false;
    p.UseReportDateAndTime = true;
    p.FromReportDateAndTime = DT(2024, 1, 5);
    p.ToReportDateAndTime = DT(2024, 1, 6, 23, 59, 59, 999);
    // Report n is dated January n, so January 5 to the last millisecond of January 6 selects
    // reports 5 and 6, led by T#5, the latest rate change before them.
    EXPECT_EQ(Collect(*fm, p), QStringLiteral("T#5 D5#7 D6#8"));
    p.UseReportDateAndTime = false;
    p.PrepareMonthlyReport = true;
    p.MonthlyReportYear = 2024;
    p.MonthlyReportMonth = 1;
    // All thirteen daily reports fall in January 2024. Counting the letter D works because no
    // other word contains a D.
    EXPECT_EQ(Collect(*fm, p).count(QLatin1Char('D')), 13);
    // No switch on: nothing matches.
    p.PrepareMonthlyReport = false;
    // With all three selection switches off, the collection is empty.
    EXPECT_EQ(Collect(*fm, p), QString());
}

TEST_P(StoreTest, GenerateBuildsTheLinesOrWarns)
{
    const auto fm = Store(Memory());
    TPrintoutLines lines;
    // Beyond the returned lines, a successful run leaves a progress text behind, closes its
    // progress window, and shows no dialog.
    EXPECT_TRUE(GeneratePeriodicalReport(*fm, Device, Numbers(10, 12), lines, [] { return DT(2024, 6, 1); }));
    EXPECT_GT(lines.size(), 10);
    EXPECT_EQ(Services.Progress->MainTexts.value(0), QStringLiteral("Generowanie raportu okresowego..."));
    EXPECT_EQ(ProgressInfoForm(), nullptr);
    EXPECT_TRUE(Services.Dialogs->Calls.empty());

    TPeriodicalReportParameters march = Numbers(1, 9999);
    march.UseReportNumber = false;
    march.PrepareMonthlyReport = true;
    march.MonthlyReportYear = 2023;
    march.MonthlyReportMonth = 3;
    // No daily report falls in March 2023, so generation returns false and warns with the month
    // named in Polish.
    EXPECT_FALSE(GeneratePeriodicalReport(*fm, Device, march, lines));
    EXPECT_EQ(Services.Dialogs->Texts(QStringLiteral("Warning")),
              QStringList{QString::fromUtf8("Nie znaleziono raportów dobowych wykonanych w marcu 2023.")});
}

TEST_P(StoreTest, EscStopsTheReportFromItsFirstRecordOn)
{
    LoadFonts();
    const auto fm = Store(Memory());
    const TPrintoutLine marker{0, QStringLiteral("shown before")};
    int shown = 0;
    // The viewer draws the lines under the same window.
    const auto draw = [&shown](const TPrintoutLines& Lines) {
        DrawPrintoutLines(Lines, TPictureProgress::Lines);
        ++shown;
    };
    // The polls of the Esc key in a whole report, to press it at the very end.
    TPrintoutLines lines;
    // A first run without Esc counts how many times the progress window polls for the key during a
    // whole report.
    ASSERT_TRUE(GeneratePeriodicalReport(*fm, Device, Numbers(1, 9999), lines, {}, draw));
    const int polls = Services.Progress->CancelPolls;
    // The polls must cover nearly every record read and every line drawn; otherwise a stop late in
    // the work could never be noticed.
    ASSERT_GT(polls, static_cast<int>(Memory().size() + lines.size()) - 2)
        << "every record read and every line drawn is a chance to stop";
    struct TCase {
        const char* Name;
        int Poll;     // the poll at which Esc is down (1: the window's first)
        bool Confirm; // the answer to "really stop?"
    };
    for (const TCase c : {TCase{"reading the records", 2, true}, TCase{"drawing the last line", polls, true},
                          TCase{"not confirmed", 2, false}}) {
        Services.Progress->CancelPolls = 0;
        Services.Progress->MainTexts.clear();
        // The first Poll − 1 answers are "not pressed" and the next is "pressed". For example,
        // Poll 2 gives {false, true}, so Esc is seen at the second poll.
        Services.Progress->CancelRequests.assign(static_cast<size_t>(c.Poll - 1), false);
        Services.Progress->CancelRequests.push_back(true);
        Services.Dialogs->ConfirmAnswers = {c.Confirm};
        Services.Dialogs->Calls.clear();
        shown = 0;
        // The lines start as a single marker, so a stop while the records are read can be seen to
        // leave them untouched.
        lines = {marker};
        bool stopped = false;
        try {
            GeneratePeriodicalReport(*fm, Device, Numbers(1, 9999), lines, {}, draw);
        } catch (const EOperationCancelledByUser&) {
            stopped = true;
        }
        EXPECT_EQ(stopped, c.Confirm) << c.Name;
        // A confirmed stop throws before the draw callback finishes, so shown stays 0. An
        // unconfirmed press lets the report finish and draw once.
        EXPECT_EQ(shown, c.Confirm ? 0 : 1) << c.Name << ": nothing shown once stopped";
        EXPECT_EQ(Services.Progress->MainTexts.value(0), QStringLiteral("Generowanie raportu okresowego...")) << c.Name;
        EXPECT_EQ(Services.Dialogs->Texts(QStringLiteral("Confirm")),
                  QStringList{QString::fromUtf8("Czy rzeczywiście przerwać realizowaną operację?")})
            << c.Name;
        // The progress window must be gone even when generation ends by an exception.
        EXPECT_EQ(ProgressInfoForm(), nullptr) << c.Name;
        if (c.Poll == 2 && c.Confirm) {
            EXPECT_EQ(lines, TPrintoutLines{marker}) << "stopped while the records were read, before any line";
        }
    }
}

TEST_P(StoreTest, GenerateCommandEditsThenRefreshes)
{
    const auto fm = Store(Memory());
    TPeriodicalReportParameters p = Numbers(1, 9999);
    std::vector<QString> steps;
    // The first edit sees one step and accepts. The second run starts with four steps (edit,
    // refresh, x, edit) and so cancels.
    const auto previous =
        AppServices::SetPeriodicalReportParametersEditor([&](TPeriodicalReportParameters& e, int, int) {
            steps.push_back(QStringLiteral("edit"));
            e.FromReportNumber = 10;
            e.ToReportNumber = 12;
            return !steps.empty() && steps.size() < 3;
        });
    TPrintoutLines lines;
    EXPECT_TRUE(PeriodicalReportGenerateCommand(
        p, 1, 2, *fm, Device, [&] { steps.push_back(QStringLiteral("refresh")); }, lines));
    // Generation goes in the order edit, then refresh, and the refresh happens once.
    EXPECT_EQ(steps, (std::vector<QString>{"edit", "refresh"}));
    // The viewer keeps the parameters: the next report starts from them.
    EXPECT_EQ(p.FromReportNumber, 10);
    steps.push_back(QStringLiteral("x"));
    EXPECT_FALSE(PeriodicalReportGenerateCommand(
        p, 1, 2, *fm, Device, [&] { steps.push_back("refresh"); }, lines));
    // On cancel no refresh follows, so "edit" stays the last step.
    EXPECT_EQ(steps.back(), QStringLiteral("edit")) << "Cancel ends the command";
    AppServices::SetPeriodicalReportParametersEditor(previous);
}

TEST_P(StoreTest, SaleReportCommandOverTheViewersStoredValues)
{
    auto fm = Store({Daily(1, 1),
                     Receipt(2, 1230),
                     {3, 23, FiscalPrintout(FMDate(2024, 3, 2), QByteArray(20, 0), 7)},
                     Receipt(4, 99)});
    Device.SetNumerUnikatowy(QStringLiteral("ABC12345678"));
    TMemorySettingsStore formStorage;
    TFiscalMemoryViewerParameters viewer;
    int refreshes = 0;
    auto refresh = [&] {
        ++refreshes;
        fm->Filter(&viewer);
    };
    // Cancel: nothing stored, nothing written.
    const auto previous = AppServices::SetFiscalMemorySaleReportParametersEditor({});
    EXPECT_FALSE(FiscalMemorySaleReportCommand(formStorage, viewer, *fm, Device, 0, 0, refresh));
    EXPECT_FALSE(formStorage.Contains(QStringLiteral("FMSaleReportRecordTypes")));
    EXPECT_EQ(refreshes, 0);

    uint64_t shown = 0;
    AppServices::SetFiscalMemorySaleReportParametersEditor([&](TFiscalMemorySaleReportParameters& p, int, int) {
        shown = p.RecordTypes;
        // Only receipts, with totals from 1000 to 2000 hundredths: the 12,30 receipt falls inside,
        // while the 0,99 one does not.
        p.RecordTypes = uint64_t(1) << Ord(TFMRecordType::Receipt);
        p.FromTotalAmount = 1000;
        p.ToTotalAmount = 2000;
        return true;
    });
    EXPECT_TRUE(FiscalMemorySaleReportCommand(formStorage, viewer, *fm, Device, 0, 0, refresh));
    // With nothing stored yet, the editor is shown 30 as the record-type mask.
    EXPECT_EQ(shown, 30u) << "first use: the stored default mask";
    EXPECT_EQ(refreshes, 1);
    EXPECT_EQ(formStorage.ReadValue(QStringLiteral("FMSaleReportFromTotalAmount"), {}).toLongLong(), 1000);
    // The viewer's record types are stored as well as the report's own values.
    EXPECT_TRUE(formStorage.Contains(QStringLiteral("FiscalMemoryViewerRecordTypes")));
    EXPECT_EQ(viewer.RecordTypes, uint64_t(1) << Ord(TFMRecordType::Receipt));
    // The list holds both receipts; the report only the one in the total range.
    EXPECT_EQ(fm->GetFilteredIndexCount(), 2);
    const QStringList files = QDir(FOut.path()).entryList(QDir::Files);
    ASSERT_EQ(files.size(), 1);
    QFile f(FOut.filePath(files[0]));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = f.readAll().split('\n');
    // Splitting on newlines gives a first line, the one receipt's line, and the empty piece after
    // the final newline; the lines end with "\r\n".
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[1].startsWith("Paragon\t2024-03-01 10:00:00\t"));
    // 1230 hundredths is written as "12,30", right-aligned in a ten-character field and using the
    // Polish decimal comma.
    EXPECT_TRUE(lines[1].endsWith("\t     12,30\t\r"));
    EXPECT_EQ(ProgressInfoForm(), nullptr);
    // The next run starts from the stored values.
    AppServices::SetFiscalMemorySaleReportParametersEditor([&](TFiscalMemorySaleReportParameters& p, int, int) {
        shown = p.RecordTypes;
        return false;
    });
    // The editor now receives the receipt-only mask saved by the previous run.
    EXPECT_FALSE(FiscalMemorySaleReportCommand(formStorage, viewer, *fm, Device, 0, 0, refresh));
    EXPECT_EQ(shown, uint64_t(1) << Ord(TFMRecordType::Receipt));
    AppServices::SetFiscalMemorySaleReportParametersEditor(previous);
}

INSTANTIATE_TEST_SUITE_P(Stores, StoreTest,
                         ::testing::Values(TFMStorageType::IndexAndData, TFMStorageType::SeparateFiles), KindName);

// ---- Printing on the device: which device prints ---------------------------------------

namespace {

// Every routing test starts with a VLT-protocol printer on PC1. The editor accepts reports 10 to
// 12 and counts its calls, and the test device answers the print request as done.
class RoutingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FPrevious = AppServices::SetPeriodicalReportParametersEditor([this](TPeriodicalReportParameters& p, int, int) {
            ++Edits;
            p.FromReportNumber = 10;
            p.ToReportNumber = 12;
            return true;
        });
        // The handler matches the request prefix; the full request seen later, "16#o10/12/",
        // carries the edited range.
        Line.Device->AddHandler("16#o", [](const QByteArray&) { return TTestDevice::TAnswer::Done(); });
        Device.SetTypUrzadzenia(TTypUrzadzenia::TypDrukarka);
        Device.SetRodzajProtokolu(TRodzajProtokolu::ProtokolVLT);
        Device.SetPortKomunikacyjny(QStringLiteral("PC1"));
    }
    void TearDown() override { AppServices::SetPeriodicalReportParametersEditor(FPrevious); }

    // The reader of the stored connection string counts its calls, so the tests can tell whether
    // the channel had to be opened.
    TViewerDeviceChannel Channel()
    {
        return {&Line.Channel, [this] {
                    ++ConfigReads;
                    return QStringLiteral("Kind=TCP;");
                }};
    }
    // The two numbers are passed the same way as the editor's two int arguments elsewhere; the
    // stub editor here ignores them.
    void Print() { PeriodicalReportPrintCommand(Device, Parameters, 5, 6, Channel()); }

    TRecordingServicesScope Services;
    TTestDeviceChannel Line;
    TDeviceInfo Device{QString()};
    TPeriodicalReportParameters Parameters{[] { return DT(2024, 6, 1); }};
    int Edits = 0;
    int ConfigReads = 0;
    TPeriodicalReportParametersEditFunction FPrevious;
};

} // namespace

// Each of the three cash-register types gets the same info box, and the editor is never reached.
TEST_F(RoutingTest, CashRegistersGetTheirBoxBeforeAnyEditor)
{
    for (TTypUrzadzenia type :
         {TTypUrzadzenia::TypKasaSprzetowa, TTypUrzadzenia::TypKasaZFakturami, TTypUrzadzenia::TypKasaTaxi}) {
        Device.SetTypUrzadzenia(type);
        Print();
    }
    EXPECT_EQ(Edits, 0);
    const QString box = QString::fromUtf8("Kasa fiskalna nie może drukować raportu okresowego z komputera.\r\n"
                                          "Taka funkcjonalność dostępna jest jedynie w drukarce fiskalnej.");
    EXPECT_EQ(Services.Dialogs->Texts(QStringLiteral("Info")), (QStringList{box, box, box}));

    // A virtual register is refused before the editor too, with a fourth info box, and nothing is
    // sent to the device.
    Device.SetTypUrzadzenia(TTypUrzadzenia::TypKasaWirtualna);
    Print();
    EXPECT_EQ(Edits, 0);
    EXPECT_EQ(Services.Dialogs->Texts(QStringLiteral("Info")).size(), 4);
    EXPECT_TRUE(Line.Device->Requests().isEmpty());
}

// A channel that is already open is used as it stands: no stored string is read and the channel
// stays open afterwards.
TEST_F(RoutingTest, PrinterOnPC1PrintsAndAnOpenChannelStaysOpen)
{
    Print();
    EXPECT_EQ(Edits, 1);
    EXPECT_EQ(Line.Device->Requests(), QList<QByteArray>{"16#o10/12/"});
    EXPECT_TRUE(Line.Channel.IsOpen());
    EXPECT_EQ(ConfigReads, 0);
    EXPECT_TRUE(Services.Dialogs->Calls.empty());
}

// A closed channel is opened with the stored string for the one request and is closed again
// afterwards.
TEST_F(RoutingTest, ClosedChannelIsOpenedWithTheStoredStringAndClosedAgain)
{
    Line.Channel.Close();
    Print();
    EXPECT_EQ(ConfigReads, 1);
    EXPECT_EQ(Line.Channel.ConfigString(), QStringLiteral("Kind=TCP;"));
    EXPECT_EQ(Line.Device->Requests(), QList<QByteArray>{"16#o10/12/"});
    EXPECT_FALSE(Line.Channel.IsOpen());
}

// The editor runs before the port is checked. On another port, nothing is sent and the closed
// channel stays closed.
TEST_F(RoutingTest, OtherPortGetsTheWarningNamingIt)
{
    Device.SetPortKomunikacyjny(QStringLiteral("PC2"));
    Line.Channel.Close();
    Print();
    EXPECT_EQ(Edits, 1);
    EXPECT_EQ(Services.Dialogs->Texts(QStringLiteral("Warning")),
              QStringList{QString::fromUtf8("Drukowanie raportu okresowego nie jest dostępne na porcie PC2.")});
    EXPECT_TRUE(Line.Device->Requests().isEmpty());
    EXPECT_FALSE(Line.Channel.IsOpen());
}

// With another protocol, the parameters are still edited first, then one info box replaces the
// print.
TEST_F(RoutingTest, OtherProtocolIsToldWhyNothingPrints)
{
    Device.SetRodzajProtokolu(TRodzajProtokolu::ProtokolECR);
    Print();
    EXPECT_EQ(Edits, 1);
    EXPECT_EQ(Services.Dialogs->Texts(QStringLiteral("Info")).size(), 1);
    EXPECT_TRUE(Line.Device->Requests().isEmpty());
}

// A cancelled editor means the stored string is never read, so the channel is opened only after
// the editing.
TEST_F(RoutingTest, CancelledEditorSendsNothing)
{
    AppServices::SetPeriodicalReportParametersEditor([](TPeriodicalReportParameters&, int, int) { return false; });
    Line.Channel.Close();
    Print();
    EXPECT_EQ(ConfigReads, 0);
    EXPECT_TRUE(Line.Device->Requests().isEmpty());
}

// A default channel has no line to print on and throws; the application-wide channel is left
// unassigned.
TEST_F(RoutingTest, NoChannel)
{
    EXPECT_THROW(PrintPeriodicalReportOnPrinter(TViewerDeviceChannel(), Device, Parameters),
                 ECommunicationObjectNotAssigned);
    EXPECT_TRUE(AppServices::ViewerDeviceChannel().Channel == nullptr);
}
