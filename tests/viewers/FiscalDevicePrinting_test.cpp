// Printing on the fiscal device against a test device written from the
// device's side: the exact frames of both commands (checksums worked out by a
// separate Python script), monthly selections as date ranges, times of day
// dropped, device errors, a silent device during a reprint on a fake clock,
// cancelling the wait, and no channel.
#include "common/ProgressInfo.h"
#include "device_link/DeviceErrorList.h"
#include "device_link/FiscalPrinterDataReader.h"
#include "device_model/DeviceInfo.h"
#include "support/Python.h"
#include "support/RecordingServices.h"
#include "support/TestDates.h"
#include "support/TestDeviceChannel.h"
#include "viewers/DeviceDocumentReprint.h"
#include "viewers/FiscalPrinterFiscalMemoryPeriodicalReportPrinter.h"
#include "viewers/FiscalPrinterProtectedMemoryDocumentPrinter.h"
#include "viewers/PeriodicalReportParameters.h"

#include <gtest/gtest.h>

using TestDates::DT;

namespace {

// The frame around a payload starts with these two bytes and ends with ESC_BS; the test expects
// BuildPacket to give exactly ESC_P, the payload, two checksum digits, then ESC_BS.
const QByteArray ESC_P("\x1bP", 2);
const QByteArray ESC_BS("\x1b\\", 2);

// Parameters that select reports by number. The constructor gets a function that always returns
// 2024-06-01, so nothing here depends on the real date.
TPeriodicalReportParameters Numbers(int from, int to)
{
    TPeriodicalReportParameters p([] { return DT(2024, 6, 1); });
    p.FromReportNumber = from;
    p.ToReportNumber = to;
    return p;
}

// Starts from a number selection of 1 to 9999 and switches it off, so the first test shows that
// the held numbers are ignored once dates are in use.
TPeriodicalReportParameters Dates(TDateTime from, TDateTime to)
{
    TPeriodicalReportParameters p = Numbers(1, 9999);
    p.UseReportNumber = false;
    p.UseReportDateAndTime = true;
    p.FromReportDateAndTime = from;
    p.ToReportDateAndTime = to;
    return p;
}

// The held numbers are 0 to 0 and number selection is off. The expected text for Month(2020, 2)
// ends on the 29th, so a leap February runs to its last day.
TPeriodicalReportParameters Month(int year, int month)
{
    TPeriodicalReportParameters p = Numbers(0, 0);
    p.UseReportNumber = false;
    p.PrepareMonthlyReport = true;
    p.MonthlyReportYear = year;
    p.MonthlyReportMonth = month;
    return p;
}

// The checksum digits of each payload, from Python: 0xFF exclusive-or every
// byte, two upper-case hexadecimal digits.
QStringList PythonChecksums(const QList<QByteArray>& payloads)
{
    // Each payload goes to Python as one hex argument, so bytes such as '\r' survive the command
    // line.
    QStringList args;
    for (const QByteArray& p : payloads)
        args << QString::fromLatin1(p.toHex());
    const QString out =
        TestPython::Run(QStringLiteral("import sys\n"
                                       "from functools import reduce\n"
                                       "for a in sys.argv[1:]:\n"
                                       "    print('%02X' % reduce(lambda c, b: c ^ b, bytes.fromhex(a), 0xFF))\n"),
                        args);
    // Python prints one line per argument in argument order, so line i belongs to payload i.
    // SkipEmptyParts drops the empty piece after the final newline.
    return out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// A clock under the test's control. Sleep never waits; it only moves Now forward, so a minute-long
// device wait runs at once.
class FakeClock : public IReaderClock {
public:
    // Positions and Max are filled only while a progress window is shown. Max stays -1 if Sleep
    // never saw a window.
    int64_t Now = 5000000;
    std::vector<int64_t> Positions; // the progress position at every pause
    int64_t Max = -1;
    int64_t NowMilliseconds() override { return Now; }
    void Sleep(int ms) override
    {
        if (TProgressInfo* p = ProgressInfoForm()) {
            Positions.push_back(p->Position());
            Max = p->Max();
        }
        Now += ms;
    }
};

struct DevicePrintingTest : ::testing::Test {
    TRecordingServicesScope Services;
    TDeviceInfo Printer{QString()};
    DevicePrintingTest() { Printer.SetTypUrzadzenia(TTypUrzadzenia::TypDrukarka); }
};

} // namespace

// Example for "16#o0/0/": 0xFF ^ '1' ^ '6' ^ '#' ^ 'o' gives 0xB4, and the two "0/" pairs cancel
// each other, so the listed checksum is B4.
TEST_F(DevicePrintingTest, CommandTextsAndFramesWithPythonChecksums)
{
    const struct {
        TPeriodicalReportParameters parameters;
        QByteArray text;
        // A null checksum means no value is listed for the device. That row still checks its frame
        // against Python's digits.
        const char* checksum; // as listed for the device
    } reports[] = {
        {Dates(DT(2024, 1, 1), DT(2024, 1, 31)), "24;01;01;24;01;31;0#o", "80"},
        // Times of day are dropped.
        {Dates(DT(2024, 1, 1, 23, 59), DT(2024, 1, 31, 0, 0)), "24;01;01;24;01;31;0#o", "80"},
        {Numbers(1, 30), "16#o1/30/", "86"},
        {Numbers(0, 0), "16#o0/0/", "B4"},
        // A month goes as its first to last day, whatever numbers are held.
        {Month(2020, 2), "20;02;01;20;02;29;0#o", "89"},
        {Month(2023, 12), "23;12;01;23;12;31;0#o", nullptr},
    };
    const struct {
        int64_t id;
        bool nonFiscal;
        QByteArray text;
        const char* checksum;
    } reprints[] = {
        {57, false, "0@PR1/7/57\r57\r", "8B"},
        {57, true, "1@PR1/7/57\r57\r", "8A"},
        {1234567890123, false, "0@PR1/7/1234567890123\r1234567890123\r", nullptr},
    };
    // Reports come first and reprints after, in one Python run. The index i therefore carries on
    // from the first loop into the second.
    QList<QByteArray> payloads;
    for (const auto& r : reports)
        payloads << r.text;
    for (const auto& r : reprints)
        payloads << r.text;
    const QStringList sums = PythonChecksums(payloads);
    ASSERT_EQ(sums.size(), payloads.size());

    int i = 0;
    for (const auto& r : reports) {
        const QByteArray text = TFiscalPrinterFiscalMemoryPeriodicalReportPrinter::CommandText(r.parameters);
        EXPECT_EQ(text, r.text);
        if (r.checksum) {
            EXPECT_EQ(sums[i], QString::fromLatin1(r.checksum)) << r.text.toStdString();
        }
        EXPECT_EQ(TFiscalPrinterDataReader::BuildPacket(text, 3), ESC_P + r.text + sums[i].toLatin1() + ESC_BS);
        ++i;
    }
    for (const auto& r : reprints) {
        // The reprint text is the non-fiscal flag as '0' or '1', then "@PR1/7/", then the id,
        // '\r', the id again and '\r'. The 13-digit id checks ids wider than 32 bits.
        const QByteArray text = TFiscalPrinterProtectedMemoryDocumentPrinter::CommandText(r.id, r.nonFiscal);
        EXPECT_EQ(text, r.text);
        if (r.checksum) {
            EXPECT_EQ(sums[i], QString::fromLatin1(r.checksum)) << r.text.toStdString();
        }
        EXPECT_EQ(TFiscalPrinterDataReader::BuildPacket(text, 3), ESC_P + r.text + sums[i].toLatin1() + ESC_BS);
        ++i;
    }
}

TEST_F(DevicePrintingTest, PeriodicalReportOnTheDevice)
{
    TTestDeviceChannel t;
    // Handlers answer by the start of the request, and "20;" is the year 2020 of the monthly
    // command. Requests() records every payload in the order it was sent.
    t.Device->AddHandler("16#o", [](const QByteArray&) { return TTestDevice::TAnswer::Done(); });
    t.Device->AddHandler("20;", [](const QByteArray&) { return TTestDevice::TAnswer::Done(); });
    EXPECT_TRUE(PrintPeriodicalReportOnDevice(&t.Channel, &Printer, Numbers(1, 30)));
    EXPECT_TRUE(PrintPeriodicalReportOnDevice(&t.Channel, &Printer, Month(2020, 2)));
    EXPECT_EQ(t.Device->Requests(), (QList<QByteArray>{"16#o1/30/", "20;02;01;20;02;29;0#o"}));
    // No progress window for the periodical report.
    EXPECT_EQ(Services.Progress->WindowsCreated, 0);
}

TEST_F(DevicePrintingTest, PeriodicalReportDeviceErrorAndSilence)
{
    // The second argument is the channel's wait for an answer in milliseconds, which the
    // silent-device test relies on as 100 ms.
    TTestDeviceChannel t(0, 100);
    t.Device->AddHandler("16#o", [](const QByteArray&) { return TTestDevice::TAnswer::Error(23); });
    EXPECT_THROW(PrintPeriodicalReportOnDevice(&t.Channel, &Printer, Numbers(5, 6)), EFiscalPrinterError);
    // After the error answer the printer code sends "#n" as a second request, and only then
    // throws.
    EXPECT_EQ(t.Device->Requests(), (QList<QByteArray>{"16#o5/6/", "#n"}));

    TTestDeviceFaults f;
    f.IgnoreENQ = true;
    t.Device->SetFaults(f);
    // With ENQ ignored, the periodical report throws a read error. It has no fake clock and no
    // progress window, unlike the reprint.
    EXPECT_THROW(PrintPeriodicalReportOnDevice(&t.Channel, &Printer, Numbers(5, 6)), ECanNotReadFromDevice);
}

TEST_F(DevicePrintingTest, NoChannel)
{
    // A missing channel is rejected before anything is shown, so no progress window is ever
    // created.
    EXPECT_THROW(PrintPeriodicalReportOnDevice(nullptr, &Printer, Numbers(1, 2)), ECommunicationObjectNotAssigned);
    EXPECT_THROW(PrintDocumentOnDevice(nullptr, &Printer, 57, false), ECommunicationObjectNotAssigned);
    EXPECT_EQ(Services.Progress->WindowsCreated, 0);
}

TEST_F(DevicePrintingTest, ReprintEndsWithTheDevice)
{
    TTestDeviceChannel t;
    t.Device->AddHandler("0@PR1/7/", [](const QByteArray&) { return TTestDevice::TAnswer::Done(); });
    auto clock = std::make_shared<FakeClock>();
    EXPECT_TRUE(PrintDocumentOnDevice(&t.Channel, &Printer, 57, false, clock));
    EXPECT_EQ(t.Device->Requests(), QList<QByteArray>{"0@PR1/7/57\r57\r"});
    // The reprint shows a progress window with this main text while it waits for the device. It is
    // hidden on success and also when an error is thrown.
    EXPECT_EQ(Services.Progress->MainTexts.value(0), QStringLiteral("Drukowanie..."));
    EXPECT_EQ(ProgressInfoForm(), nullptr) << "the progress window is hidden afterwards";

    t.Device->AddHandler("1@PR1/7/", [](const QByteArray&) { return TTestDevice::TAnswer::Error(23); });
    EXPECT_THROW(PrintDocumentOnDevice(&t.Channel, &Printer, 58, true, clock), EFiscalPrinterError);
    EXPECT_EQ(ProgressInfoForm(), nullptr);
}

TEST_F(DevicePrintingTest, SilentDeviceEndsTheReprintAfterAMinute)
{
    // The status that says "done" never comes (the device answers only the
    // DLE query that follows an unanswered ENQ). Each unanswered ENQ waits the
    // channel's 100 ms; the minute passes on the fake clock.
    TTestDeviceChannel t(0, 100);
    TTestDeviceFaults f;
    f.IgnoreENQ = true;
    t.Device->SetFaults(f);
    auto clock = std::make_shared<FakeClock>();
    // Pauses were recorded at positions 0, 500, ..., 60000, which is 121 pauses. The window's
    // maximum is the minute in milliseconds, and when it runs out the call returns false without
    // any dialog.
    EXPECT_FALSE(PrintDocumentOnDevice(&t.Channel, &Printer, 57, true, clock));
    EXPECT_TRUE(Services.Dialogs->Calls.empty()) << "no message";
    EXPECT_EQ(clock->Max, 60000);
    ASSERT_EQ(clock->Positions.size(), 121u);
    for (size_t i = 0; i < clock->Positions.size(); ++i)
        EXPECT_EQ(clock->Positions[i], int64_t(i) * 500);
    EXPECT_EQ(ProgressInfoForm(), nullptr);
}

TEST_F(DevicePrintingTest, EscDuringTheWaitCancels)
{
    TTestDeviceChannel t(0, 100);
    TTestDeviceFaults f;
    f.IgnoreENQ = true;
    t.Device->SetFaults(f);
    // The progress service reports a cancel on its third check, and the confirmation question is
    // answered yes. The wait then ends by throwing EOperationCancelledByUser instead of returning
    // false.
    Services.Progress->CancelRequests = {false, false, true};
    Services.Dialogs->ConfirmAnswers = {true};
    auto clock = std::make_shared<FakeClock>();
    EXPECT_THROW(PrintDocumentOnDevice(&t.Channel, &Printer, 57, false, clock), EOperationCancelledByUser);
    EXPECT_EQ(ProgressInfoForm(), nullptr);
}

TEST_F(DevicePrintingTest, ReprintsBetweenStartAndFinishOpenAClosedChannelOnce)
{
    TTestDeviceChannel t;
    t.Device->AddHandler("0@PR1/7/", [](const QByteArray&) { return TTestDevice::TAnswer::Done(); });
    int configReads = 0;
    // The second member reads the channel configuration. The counter shows how many times opening
    // the channel needed that configuration.
    const TViewerDeviceChannel channel{&t.Channel, [&] {
                                           ++configReads;
                                           return QStringLiteral("Kind=TCP;");
                                       }};
    t.Channel.Close();
    TDeviceDocumentReprint reprint(channel);
    reprint.SetClock(std::make_shared<FakeClock>());
    // The channel was closed, so Start opens it and reads the configuration once. Both prints then
    // reuse that open channel.
    reprint.Start();
    EXPECT_TRUE(t.Channel.IsOpen());
    EXPECT_TRUE(reprint.PrintDocument(Printer, 57, false));
    EXPECT_TRUE(reprint.PrintDocument(Printer, 58, false));
    // Finish closes the channel because Start found it closed.
    reprint.Finish();
    EXPECT_FALSE(t.Channel.IsOpen());
    EXPECT_EQ(configReads, 1);
    EXPECT_EQ(t.Device->Requests(), (QList<QByteArray>{"0@PR1/7/57\r57\r", "0@PR1/7/58\r58\r"}));

    // A channel that was open stays open.
    t.Channel.Open();
    // Start finds the channel already open, so it does not read the configuration, and Finish
    // leaves the channel open.
    TDeviceDocumentReprint again(channel);
    again.Start();
    again.Finish();
    EXPECT_TRUE(t.Channel.IsOpen());
    EXPECT_EQ(configReads, 1);

    // Without a channel, Start and Finish do not throw, but printing throws
    // ECommunicationObjectNotAssigned.
    TDeviceDocumentReprint none{TViewerDeviceChannel()};
    none.Start();
    EXPECT_THROW(none.PrintDocument(Printer, 57, false), ECommunicationObjectNotAssigned);
    none.Finish();
}
