// The printer frame layer against a test device written from the device's
// side: frames and checksums, status queries, the last error, waiting for the
// end of a command, and a long exchange with lost and damaged answers.
#include "common/Logger.h"
#include "common/UnitText.h"
#include "device_link/DeviceErrorList.h"
#include "device_link/FiscalPrinterDataReader.h"
#include "device_link/TokenReader.h"
#include "device_model/DeviceInfo.h"
#include "support/ManualReaderClock.h"
#include "support/TestDeviceChannel.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace {

// ESC "P" opens a frame and ESC "\" closes it; the explicit length of 2 keeps both bytes.
const QByteArray ESC_P("\x1bP", 2);
const QByteArray ESC_BS("\x1b\\", 2);

// Adds only the frame and no checksum; callers append the checksum themselves where one is wanted,
// e.g. Framed("#n") is the six bytes ESC P # n ESC \.
QByteArray Framed(const QByteArray& body)
{
    return ESC_P + body + ESC_BS;
}

// ---- Frames and checksums ---------------------------------------------------

TEST(FrameProtocol, ChecksumsOfPayloads)
{
    // Exclusive or of 0xFF and every byte, worked out by hand / with python3.
    const struct {
        QByteArray payload;
        QByteArray checksum;
    } cases[] = {
        {"#n", "B2"}, {"", "FF"}, {"A", "BE"}, {"1#E1003", "AA"}, {"#l0;1;0;", "BA"},
        {QByteArray("\x1b\x7f\xff", 3), "64"},
    };
    // Worked example: "#n" is 0x23 ^ 0x6E = 0x4D, and 0xFF ^ 0x4D = 0xB2, written as upper-case
    // "B2"; the empty payload leaves 0xFF.
    for (const auto& c : cases)
        EXPECT_EQ(TFiscalPrinterDataReader::ComputePacketChecksum(c.payload), c.checksum) << c.payload.toStdString();
}

TEST(FrameProtocol, HashNGoesOutAsEightBytes)
{
    // The second argument picks the parts: 3 gives frame and checksum (ESC P # n B 2 ESC \, eight
    // bytes), 1 gives the checksum only and 2 gives the frame only.
    const QByteArray packet = TFiscalPrinterDataReader::BuildPacket("#n", 3);
    EXPECT_EQ(packet, QByteArray("\x1b\x50\x23\x6e\x42\x32\x1b\x5c", 8));
    EXPECT_EQ(TFiscalPrinterDataReader::BuildPacket("#n", 1), "#nB2");
    EXPECT_EQ(TFiscalPrinterDataReader::BuildPacket("#n", 2), Framed("#n"));
}

TEST(FrameProtocol, FrameAndChecksumChecks)
{
    const struct {
        QByteArray text;
        bool framed;
        bool checksumValid;
    } cases[] = {
        {Framed("#nB2"), true, true},
        {Framed("#nb2"), true, true},                    // lower-case digits match
        {Framed("#nB3"), true, false},
        {Framed("#nB2") + "x", false, false},            // text after the closing ESC "\"
        {Framed(""), true, false},                       // no payload, no checksum
        {"#nB2", false, true},                           // unframed: last two characters
        {"x" + Framed("#nB2"), false, false},
        {ESC_P + "a" + ESC_BS + "b" + ESC_BS, false, false}, // first ESC "\" not at the end
    };
    // A text is framed only when it starts with ESC "P" and its first ESC "\" is its last two
    // bytes; the checksum is always taken from the last two payload characters and compared
    // without regard to case.
    for (const auto& c : cases) {
        EXPECT_EQ(TFiscalPrinterDataReader::IsFramed(c.text), c.framed) << c.text.toStdString();
        EXPECT_EQ(TFiscalPrinterDataReader::ChecksumIsValid(c.text), c.checksumValid) << c.text.toStdString();
    }
    // StripFrame removes only ESC "P" and ESC "\", keeps the checksum digits and leaves unframed
    // text as it is.
    QByteArray t = Framed("abCD");
    TFiscalPrinterDataReader::StripFrame(t);
    EXPECT_EQ(t, "abCD");
    t = "abCD";
    TFiscalPrinterDataReader::StripFrame(t);
    EXPECT_EQ(t, "abCD");
    // Information answers lose their checksum before they are split, so a
    // last field without its separator keeps only its own characters.
    EXPECT_EQ(TFiscalPrinterDataReader::AnswerPayload(Framed("1;2;3" + TTestDevice::Checksum("1;2;3"))), "1;2;3");
}

TEST(FrameProtocol, ProcessResponseRejectsBadFramesAndChecksums)
{
    // Null channel and info are enough here, since ProcessResponse only inspects the text it is
    // given.
    TFiscalPrinterDataReader r(nullptr, nullptr);
    EXPECT_NO_THROW(r.ProcessResponse(Framed("#nB2")));
    EXPECT_THROW(r.ProcessResponse("x" + Framed("#nB2")), EInvalidPacketFrame);
    try {
        r.ProcessResponse(Framed("#nB3"));
        FAIL();
    } catch (const EInvalidPacketCRC& e) {
        // The ESC bytes are written as <ESC> in the message, so it stays readable.
        EXPECT_EQ(e.Message(), QString::fromUtf8("Odebrany pakiet <ESC>P#nB3<ESC>\\ ma nieprawidłową sumę kontrolną."));
    }
}

TEST(FrameProtocol, LongGarbledAnswerIsLoggedWholeAndQuotedByItsEnds)
{
    // The logger writes to a temporary file so the test can check that the whole packet reaches
    // the log.
    QTemporaryDir dir;
    const QString logName = dir.filePath("t.log");
    AppServices::SetLogger(std::make_shared<TLogger>(logName));
    // 1994 body bytes plus "00" plus the four frame bytes give 2000; the checksum is really 0xFF ^
    // 'S' ^ 'E' = 0xE9 (the 1992 'a' cancel in pairs), so "00" is invalid.
    QByteArray body(1994, 'a');
    body[0] = 'S';
    body[body.size() - 1] = 'E';
    const QByteArray packet = Framed(body + "00");
    ASSERT_EQ(packet.size(), 2000);
    TFiscalPrinterDataReader r(nullptr, nullptr);
    QString message;
    try {
        r.ProcessResponse(packet);
    } catch (const EInvalidPacketCRC& e) {
        message = e.Message();
    }
    AppServices::SetLogger(nullptr);
    // The message quotes the first 100 raw bytes (ESC, P, S and 97 'a') and the last 100 (95 'a',
    // E, 00, ESC, \), and writes the size with a space as the thousands separator.
    const QString head = QStringLiteral("<ESC>PS") + QString(97, u'a');
    const QString tail = QString(95, u'a') + QStringLiteral("E00<ESC>\\");
    EXPECT_EQ(message, QString::fromUtf8("Odebrany pakiet \r\n\r\n") + head + QStringLiteral("\r\n...\r\n") + tail +
                           QString::fromUtf8("\r\n\r\no rozmiarze 2 000 bajtów ma nieprawidłową sumę kontrolną."));
    QFile f(logName);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray log = f.readAll();
    // The log holds the whole packet exactly once, unlike the shortened message.
    EXPECT_EQ(log.count("Odebrany pakiet: "), 1);
    EXPECT_TRUE(log.contains("Odebrany pakiet: <ESC>PS" + QByteArray(1992, 'a') + "E00<ESC>\\"));
}

TEST(FrameProtocol, TokenReaderWalksFieldsPerObject)
{
    // Each TTokenReader keeps its own position, so walks over two texts can interleave.
    TTokenReader a("1;22;333");
    TTokenReader b("x/y");
    EXPECT_EQ(a.ExtractToken(";"), "1");
    EXPECT_EQ(b.ExtractToken("/"), "x"); // a second walk does not disturb the first
    EXPECT_EQ(a.ExtractToken(";"), "22");
    EXPECT_EQ(a.ExtractToken(";"), "333");
    EXPECT_TRUE(a.AtEnd());
    // Past the end, extraction gives an empty string instead of failing.
    EXPECT_EQ(a.ExtractToken(";"), "");
    EXPECT_EQ(b.ExtractToken("/"), "y");
    // The two-argument form starts a new walk over the text it is given; Rest then returns what
    // follows the first token.
    EXPECT_EQ(a.ExtractToken("a\rb", "\r"), "a");
    EXPECT_EQ(a.Rest(), "b");
}

TEST(FrameProtocol, ExecuteNeedsAChannel)
{
    // Execute needs a channel object but not an open one: without a channel it throws, while an
    // unopened TCommunication is accepted.
    TFiscalPrinterDataReader r(nullptr, nullptr);
    EXPECT_THROW(r.Execute(), ECommunicationObjectNotAssigned);
    TCommunication c;
    TFiscalPrinterDataReader r2(&c, nullptr);
    EXPECT_TRUE(r2.Execute());
}

TEST(FrameProtocol, SendingOnAClosedChannelIsAnError)
{
    TCommunication c;
    TFiscalPrinterDataReader r(&c, nullptr);
    // Writing to an unopened channel fails, and SendCommand turns that failure into
    // ECanNotWriteToDevice, whose message names the last-error query whatever the command was.
    EXPECT_FALSE(c.Write("x"));
    try {
        r.SendCommand("#n");
        FAIL();
    } catch (const ECanNotWriteToDevice& e) {
        EXPECT_EQ(e.Message(), QString::fromUtf8("Nie powiódł się zapis zapytania o błąd ostatniej komendy do urządzenia"));
    }
}

// ---- Status queries -------------------------------------------------------------

TEST(FrameProtocol, DLEAndENQStatusBits)
{
    TTestDeviceChannel t;
    TFiscalPrinterDataReader r(&t.Channel, nullptr);
    // All eight DLE bit combinations come back unchanged, bit 2 to b2 down to bit 0 to b0.
    for (uint8_t bits = 0; bits < 8; ++bits) {
        t.Device->SetDLEBits(bits);
        bool b2 = false, b1 = false, b0 = false;
        ASSERT_TRUE(r.QueryDLEStatus(b2, b1, b0));
        EXPECT_EQ(b2, bool(bits & 4));
        EXPECT_EQ(b1, bool(bits & 2));
        EXPECT_EQ(b0, bool(bits & 1));
    }
    for (uint8_t bits : {0x0, 0x1, 0x2, 0x8, 0xB}) {
        t.Device->SetENQBits(bits);
        bool b3 = false, b2 = false, b1 = false, b0 = false;
        ASSERT_TRUE(r.QueryENQStatus(b3, b2, b1, b0));
        EXPECT_EQ(b3, bool(bits & 8));
        // b2 is set in none of the ENQ inputs, yet it reads true because the test device reports
        // that its last command succeeded.
        EXPECT_TRUE(b2); // the last command succeeded
        EXPECT_EQ(b1, bool(bits & 2));
        EXPECT_EQ(b0, bool(bits & 1));
    }
}

// Ten invalid status answers are absorbed by retries; the eleventh raises ENoDLEAnswer or
// ENoENQAnswer, and the fault counter is set again before each query because the previous query
// used it up.
TEST(FrameProtocol, TenInvalidStatusAnswersAreRetriedTheEleventhRaises)
{
    TTestDeviceChannel t;
    TFiscalPrinterDataReader r(&t.Channel, nullptr);
    bool b3, b2, b1, b0;
    TTestDeviceFaults f;
    f.InvalidStatusAnswers = 10;
    t.Device->SetFaults(f);
    EXPECT_TRUE(r.QueryDLEStatus(b2, b1, b0));
    f.InvalidStatusAnswers = 11;
    t.Device->SetFaults(f);
    EXPECT_THROW(r.QueryDLEStatus(b2, b1, b0), ENoDLEAnswer);
    f.InvalidStatusAnswers = 11;
    t.Device->SetFaults(f);
    EXPECT_THROW(r.QueryENQStatus(b3, b2, b1, b0), ENoENQAnswer);
}

TEST(FrameProtocol, UnansweredStatusQueries)
{
    // The channel's 50 ms time-out lets unanswered queries give up quickly.
    TTestDeviceChannel t(0, 50);
    TFiscalPrinterDataReader r(&t.Channel, nullptr);
    TTestDeviceFaults f;
    f.IgnoreENQ = true;
    f.IgnoreDLE = true;
    t.Device->SetFaults(f);
    bool b3, b2, b1, b0;
    // The two queries fail differently: an unanswered ENQ returns false, while an unanswered DLE
    // throws, and so does CheckLastCommand.
    EXPECT_FALSE(r.QueryENQStatus(b3, b2, b1, b0));
    EXPECT_THROW(r.QueryDLEStatus(b2, b1, b0), ECanNotReadFromDevice);
    EXPECT_THROW(r.CheckLastCommand(false), ECanNotReadFromDevice);
}

// ---- The last error ------------------------------------------------------------------

TEST(FrameProtocol, HashNAnswers)
{
    // A code is read only when "#E" is followed by digits alone or by digits and a valid checksum,
    // e.g. "AA" is the checksum of "1#E1003"; any other answer leaves ErrorCode at -1.
    const struct {
        QByteArray body; // between ESC "P" and ESC "\"
        bool read;
        int32_t code;
    } cases[] = {
        {"1#E1003", true, 1003},                     // as the device sends it
        {"1#E1003AA", true, 1003},                   // with two valid checksum digits
        {"1#E0", true, 0},
        {"1#E1003AB", false, -1},                    // digits that are no checksum
        {"1#Eabc", false, -1},
        {"1#E", false, -1},
        {"1#E12 ", false, -1},
    };
    for (const auto& c : cases) {
        TTestDeviceChannel t;
        // The handler returns c.body as it is, so each case controls the exact bytes of the
        // answer.
        t.Device->AddHandler("#n", [&](const QByteArray&) { return TTestDevice::TAnswer::RawData(c.body); });
        TFiscalPrinterDataReader r(&t.Channel, nullptr);
        EXPECT_EQ(r.ReadLastError(true), c.read) << c.body.toStdString();
        EXPECT_EQ(r.ErrorCode(), c.code) << c.body.toStdString();
    }
}

TEST(FrameProtocol, CheckLastCommand)
{
    TTestDeviceChannel t;
    t.Device->AddHandler("OK", [](const QByteArray&) { return TTestDevice::TAnswer::Done(); });
    t.Device->AddHandler("BAD", [](const QByteArray&) { return TTestDevice::TAnswer::Error(1003); });
    TFiscalPrinterDataReader r(&t.Channel, nullptr);
    // After a successful command ErrorCode stays -1 and no "#n" is sent, so the last error is
    // requested only when the status reports a failure.
    r.SendCommand("OK");
    EXPECT_TRUE(r.CheckLastCommand(false));
    EXPECT_EQ(r.ErrorCode(), -1);
    EXPECT_FALSE(t.Device->Requests().contains("#n"));

    r.SendCommand("BAD");
    // The silent check returns true despite the device error and only records the code 1003.
    EXPECT_TRUE(r.CheckLastCommandSilently());
    EXPECT_EQ(r.ErrorCode(), 1003);

    r.SendCommand("BAD");
    try {
        r.CheckLastCommand(false);
        FAIL();
    } catch (const EFiscalPrinterError& e) {
        EXPECT_EQ(e.Message(), QString::fromUtf8("Urządzenie zgłosiło błąd: \"Brak identyfikatora stawki PTU (1003)\""));
    }

    // Once "#n" answers with an unreadable code, the failure becomes ELastCommandError instead of
    // a device error.
    t.Device->AddHandler("#n", [](const QByteArray&) { return TTestDevice::TAnswer::RawData("1#Ex"); });
    r.SendCommand("BAD");
    EXPECT_THROW(r.CheckLastCommand(false), ELastCommandError);
}

TEST(FrameProtocol, InjectedDeviceErrorReachesTheCallerInTheTablesWords)
{
    TTestDeviceChannel t;
    TTestDeviceFaults f;
    // Every command starting with "P" fails with the injected code. A printer (null info) and a
    // cash register word different codes, 999 and 23, the same way and throw different exception
    // types.
    f.FailPrefix = "P";
    f.FailCode = 999;
    t.Device->SetFaults(f);
    t.Device->AddHandler("P", [](const QByteArray&) { return TTestDevice::TAnswer::Done(); });
    TFiscalPrinterDataReader printer(&t.Channel, nullptr);
    printer.SendCommand("P1");
    try {
        printer.CheckLastCommand(false);
        FAIL();
    } catch (const EFiscalPrinterError& e) {
        EXPECT_EQ(e.Message(), QString::fromUtf8("Urządzenie zgłosiło błąd: \"Brak papieru (999)\""));
    }

    f.FailCode = 23;
    t.Device->SetFaults(f);
    TDeviceInfo ecr{QString()};
    ecr.SetTypUrzadzenia(TTypUrzadzenia::TypKasaSprzetowa);
    TFiscalPrinterDataReader cashRegister(&t.Channel, &ecr);
    cashRegister.SendCommand("P1");
    try {
        cashRegister.CheckLastCommand(false);
        FAIL();
    } catch (const ECashRegisterError& e) {
        EXPECT_EQ(e.Message(), QString::fromUtf8("Urządzenie zgłosiło błąd: \"Brak papieru (23)\""));
    }
}

// ---- Waiting for the end of a command -------------------------------------------------

class TFakeClock : public IReaderClock {
public:
    // Time starts at a fixed value and Sleep only moves it forward, so polling runs without
    // waiting; Sleeps counts the pauses.
    int64_t Now = 1000000;
    int Sleeps = 0;
    int64_t NowMilliseconds() override { return Now; }
    void Sleep(int ms) override
    {
        Now += ms;
        ++Sleeps;
    }
};

TEST(FrameProtocol, WaitForCommandEndTimesOutWhenOnlyDLEIsAnswered)
{
    // The minute of polling passes on the fake clock. Each unanswered ENQ
    // times out on the channel's own clock, which moves past the time-out
    // when the device has let the ENQ go; the answer to each DLE may come as
    // late as a busy machine delivers it.
    TTestDeviceChannel t(0, 300);
    auto channelClock = std::make_shared<TManualReaderClock>();
    t.Channel.SetClock(channelClock);
    TTestDeviceFaults f;
    f.IgnoreENQ = true;
    t.Device->SetFaults(f);
    // After each ignored ENQ the channel clock jumps 301 ms past its 300 ms time-out, so every ENQ
    // read times out without a real wait.
    t.Device->SetIgnoredStatusHook([&](const QByteArray&) { channelClock->AdvanceAfterNextRead(301); });
    TFiscalPrinterDataReader r(&t.Channel, nullptr);
    auto clock = std::make_shared<TFakeClock>();
    r.SetClock(clock);
    std::vector<int> positions;
    bool timedOut = false;
    EXPECT_FALSE(r.WaitForCommandEnd(
        [&](int min, int max, int pos) {
            EXPECT_EQ(min, 0);
            EXPECT_EQ(max, 60000);
            positions.push_back(pos);
        },
        timedOut));
    EXPECT_TRUE(timedOut);
    // One report before the first poll and one after every poll of 500 ms,
    // while at most 60 s have passed.
    ASSERT_EQ(clock->Sleeps, 121);
    ASSERT_EQ(positions.size(), 122u);
    EXPECT_EQ(positions.front(), 0);
    EXPECT_EQ(positions[1], 500);
    EXPECT_EQ(positions.back(), 60500);
    EXPECT_EQ(t.Device->StatusQueries(), 2 * 121); // an ENQ and a DLE per poll
}

TEST(FrameProtocol, WaitForCommandEndEndsWithTheCommand)
{
    // Every query is answered: the channel's time-out is a hang guard only.
    TTestDeviceChannel t(0, 60000);
    TFiscalPrinterDataReader r(&t.Channel, nullptr);
    auto clock = std::make_shared<TFakeClock>();
    r.SetClock(clock);
    bool timedOut = true;
    // The device is idle, so the first poll already shows the command finished: no pause, and
    // timedOut is cleared.
    EXPECT_TRUE(r.WaitForCommandEnd({}, timedOut));
    EXPECT_FALSE(timedOut);
    EXPECT_EQ(clock->Sleeps, 0);

    t.Device->AddHandler("BAD", [](const QByteArray&) { return TTestDevice::TAnswer::Error(999); });
    r.SendCommand("BAD");
    // A device error found while waiting is thrown instead of being reported as a time-out.
    EXPECT_THROW(r.WaitForCommandEnd({}, timedOut), EFiscalPrinterError);
}

// ---- A long exchange with faults ------------------------------------------------------------

class TEchoReader : public TFiscalPrinterDataReader {
public:
    using TFiscalPrinterDataReader::TFiscalPrinterDataReader;
    QByteArray Value;
    QByteArray Expected; // the start of the answer to the request sent
    // The base checks of frame and checksum run first, so the stale check sees only answers that
    // arrived intact.
    void ProcessResponse(const QByteArray& Response) override
    {
        TFiscalPrinterDataReader::ProcessResponse(Response);
        Value = AnswerPayload(Response);
        // A late answer to an earlier attempt is refused like a bad frame.
        if (!Value.startsWith(Expected))
            throw EInvalidPacketFrame(QStringLiteral("stale answer"));
    }
};

std::vector<QByteArray> RunExchange(const TTestDeviceFaults& faults, int commands)
{
    // The channel's 250 ms time-out is longer than the 40 ms delay, so delayed answers still
    // arrive within it.
    TTestDeviceChannel t(0, 250);
    t.Device->SetFaults(faults);
    t.Device->AddHandler("Q", [](const QByteArray& p) {
        // The answer is derived from n: for n = 7 it is 7, then 49 % 9973 = 49, then 7 % 40 = 7
        // copies of 'a' + 7 = 'h', which gives "Q7;49;hhhhhhh".
        const qint64 n = p.mid(1).toLongLong();
        return TTestDevice::TAnswer::Data("Q" + QByteArray::number(n) + ";" + QByteArray::number(n * n % 9973) +
                                          ";" + QByteArray(int(n % 40), char('a' + n % 26)));
    });
    TEchoReader r(&t.Channel, nullptr);
    std::vector<QByteArray> results;
    for (int i = 0; i < commands; ++i) {
        r.Expected = "Q" + QByteArray::number(i) + ";";
        // The second argument counts attempts including the first, e.g. 3 attempts give 2
        // retransmissions.
        r.Exchange("Q" + QByteArray::number(i), 9);
        results.push_back(r.Value);
    }
    return results;
}

TEST(FrameProtocol, ThousandCommandsWithLostAndDamagedAnswersGiveTheFaultFreeResults)
{
    const std::vector<QByteArray> clean = RunExchange({}, 1000);
    TTestDeviceFaults faults;
    // A fixed seed makes the 1 % drops, corruptions and delays the same on every run.
    faults.Seed = 19;
    faults.DropFraction = 0.01;
    faults.CorruptFraction = 0.01;
    faults.DelayFraction = 0.01;
    faults.DelayMs = 40;
    const std::vector<QByteArray> faulty = RunExchange(faults, 1000);
    EXPECT_EQ(faulty, clean);
    EXPECT_EQ(clean[7], "Q7;49;hhhhhhh");
}

TEST(FrameProtocol, RetransmissionsAreBounded)
{
    // Each read times out on the channel's own clock once the device has
    // dropped the answer it waits for, so every request has reached the
    // device when the exchange gives up.
    TTestDeviceChannel t(0, 30);
    auto channelClock = std::make_shared<TManualReaderClock>();
    t.Channel.SetClock(channelClock);
    TTestDeviceFaults faults;
    // Every answer is dropped, and each drop moves the channel clock 31 ms past its 30 ms
    // time-out.
    faults.DropFraction = 1;
    t.Device->SetFaults(faults);
    t.Device->SetDroppedAnswerHook([&] { channelClock->AdvanceAfterNextRead(31); });
    t.Device->AddHandler("Q", [](const QByteArray&) { return TTestDevice::TAnswer::Data("x"); });
    TEchoReader r(&t.Channel, nullptr);
    try {
        r.Exchange("Q1", 3);
        FAIL();
    } catch (const EMaxRetransmissionsCountExceeded& e) {
        EXPECT_EQ(e.Message(), QString::fromUtf8("Nie powiodło się odebranie poprawnych danych. Ilość retransmisji: 2."));
    }
    // All three attempts reach the device before the exchange gives up and reports 2
    // retransmissions.
    EXPECT_EQ(t.Device->Requests().count("Q1"), 3);
}

} // namespace
