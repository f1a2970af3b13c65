#pragma once
// Frames of the cash-register protocol met by the device detector.
//
// A request for command c with request digit d ("0" reads, "1" writes) has
// the payload "S" + c + d + 36 blanks and travels as
//     STX + payload + ETX + checksum (4 upper-case hex digits) + ETX.
// The checksum covers the payload followed by its ETX (STX is not counted):
// starting from 0, each byte at position i (from 1) shifted left by
// (i - 1) mod 9 bits and cut to 16 bits is combined by exclusive or. The read
// request for "A#00" carries 041D, the write request 043D.

#include <QByteArray>
#include <cstdint>

// The checksum of a frame's text (the payload followed by its ETX).
uint16_t CashRegisterChecksum(const QByteArray& Text);

// STX + Payload + ETX + checksum + ETX.
QByteArray FrameCashRegisterPayload(const QByteArray& Payload);

// The request frame for Command with RequestDigit '0' (read) or '1' (write).
QByteArray CashRegisterRequest(const QByteArray& Command, char RequestDigit);

// The frame that sets a register answering its port setting back to "PC2":
// in Answer (STX at position 1) the first of the two-character groups at
// positions 11-12, 13-14, 15-16, 17-18 and 19-20 reading "01" becomes "0A"
// (only groups lying wholly within the answer count); the answer without its
// STX and its last five characters (ETX and checksum) is framed anew. Empty
// when no group reads "01".
QByteArray CashRegisterSwitchFrame(const QByteArray& Answer);
