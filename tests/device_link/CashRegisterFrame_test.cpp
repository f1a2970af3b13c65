#include "device_link/CashRegisterFrame.h"

#include <gtest/gtest.h>

namespace {

const QByteArray Blanks(36, ' ');

TEST(CashRegisterFrame, RequestVectors)
{
    EXPECT_EQ(CashRegisterRequest("A#00", '0'), "\x02SA#000" + Blanks + "\x03" "041D\x03");
    EXPECT_EQ(CashRegisterRequest("A#00", '1'), "\x02SA#001" + Blanks + "\x03" "043D\x03");
}

TEST(CashRegisterFrame, ChecksumShiftsByPositionModuloNine)
{
    // Worked by hand: 'A' << 0, 'A' << 1 ... 'A' << 8, then 'A' << 0 again.
    EXPECT_EQ(CashRegisterChecksum(QByteArray()), 0);
    EXPECT_EQ(CashRegisterChecksum("A"), 0x41);
    EXPECT_EQ(CashRegisterChecksum("AA"), 0x41 ^ 0x82);
    uint32_t expected = 0;
    for (int i = 0; i < 10; ++i)
        expected ^= (0xFFu << (i % 9)) & 0xFFFF;
    EXPECT_EQ(CashRegisterChecksum(QByteArray(10, '\xFF')), expected);
    // Bits shifted beyond 16 are cut.
    EXPECT_EQ(CashRegisterChecksum(QByteArray(8, '\0') + "\xFF"), 0xFF00);
}

// An answer: STX, text, ETX and four checksum characters.
QByteArray Answer(const QByteArray& Text) { return "\x02" + Text + "\x03" "0000"; }

TEST(CashRegisterFrame, SwitchChangesFirstMatchingGroupOnly)
{
    //                    pos 2........11 13 15 17 19
    const QByteArray text = "XA#00xxxx010201030405";
    const QByteArray frame = CashRegisterSwitchFrame(Answer(text));
    QByteArray edited = text;
    edited[10] = 'A'; // position 12 of the answer
    EXPECT_EQ(frame, FrameCashRegisterPayload(edited));
    EXPECT_TRUE(frame.contains("0A0201"));
}

TEST(CashRegisterFrame, SwitchGroupsAndShortAnswers)
{
    const struct {
        QByteArray answer;
        int changedAt; // 0-based index in the answer, -1 for no switch
    } cases[] = {
        {Answer("123456789" "02" "03" "01" "01" "00"), 15},  // group 15-16
        {Answer("123456789" "02" "03" "04" "05" "01"), 19},  // last group 19-20
        {Answer("123456789" "02" "03" "04" "05" "06"), -1},  // none reads 01
        {QByteArray("\x02" "123456789" "0"), -1},            // fewer than 12 characters
        {QByteArray("\x02" "1234"), -1},
        {QByteArray(), -1},
    };
    for (const auto& c : cases) {
        const QByteArray frame = CashRegisterSwitchFrame(c.answer);
        if (c.changedAt < 0) {
            EXPECT_TRUE(frame.isEmpty()) << c.answer.toHex().toStdString();
            continue;
        }
        QByteArray edited = c.answer;
        edited[c.changedAt] = 'A';
        EXPECT_EQ(frame, FrameCashRegisterPayload(edited.mid(1, edited.size() - 6)));
    }
}

} // namespace
