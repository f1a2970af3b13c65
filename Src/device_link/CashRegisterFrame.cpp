/*
 * Builds frames of the form STX, payload, ETX, four upper-case hex digits of the checksum over
 * payload and ETX, then a closing ETX.
 */
#include "device_link/CashRegisterFrame.h"

namespace {
constexpr char STX = 0x02;
constexpr char ETX = 0x03;
} // namespace

uint16_t CashRegisterChecksum(const QByteArray& Text)
{
    uint32_t sum = 0;
    // Each byte is shifted left by its index modulo 9, cut to 16 bits and XORed in. For example,
    // 0x41 at index 1 adds 0x82, and at index 9 it adds 0x41.
    for (int i = 0; i < Text.size(); ++i)
        sum ^= (uint32_t(uint8_t(Text.at(i))) << (i % 9)) & 0xFFFFu;
    return uint16_t(sum);
}

QByteArray FrameCashRegisterPayload(const QByteArray& Payload)
{
    QByteArray text = Payload;
    text.append(ETX);
    QByteArray frame(1, STX);
    frame += text;
    // Padding keeps four digits, so a sum of 0x3A is written as "003A".
    frame += QByteArray::number(CashRegisterChecksum(text), 16).toUpper().rightJustified(4, '0');
    frame.append(ETX);
    return frame;
}

QByteArray CashRegisterRequest(const QByteArray& Command, char RequestDigit)
{
    QByteArray payload("S");
    payload += Command;
    payload.append(RequestDigit);
    payload += QByteArray(36, ' ');
    return FrameCashRegisterPayload(payload);
}

QByteArray CashRegisterSwitchFrame(const QByteArray& Answer)
{
    QByteArray edited = Answer;
    bool changed = false;
    // Checks the pairs at indexes 10–11, 12–13, up to 18–19, and turns the first "01" into "0A".
    for (int pos = 11; pos <= 19 && !changed; pos += 2) {
        if (pos + 1 > edited.size())
            break;
        if (edited.mid(pos - 1, 2) == "01") {
            edited[pos] = 'A';
            changed = true;
        }
    }
    if (!changed || edited.size() < 6)
        return QByteArray();
    // Drops the first byte and the last five before framing again.
    return FrameCashRegisterPayload(edited.mid(1, edited.size() - 6));
}
