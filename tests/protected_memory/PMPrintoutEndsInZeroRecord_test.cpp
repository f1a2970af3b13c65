// The mark a power loss leaves on a printout part: its last record all zero
// bytes. Printouts written from the record layout (PrintoutRecordBuilder.h):
// those a device prints, zero bytes in their attributes, payloads and
// padding included, never carry it; one whose end was zero-filled does.
#include "protected_memory/PMPrintoutEndsInZeroRecord.h"
#include "support/PrintoutRecordBuilder.h"

#include <gtest/gtest.h>

#include <QByteArray>

namespace {

constexpr uint32_t Paper54 = 0x40;

// Text lines of a 54-byte printout, the first telling the paper.
QByteArray TextLines(int Count, int L = 54)
{
    QByteArray b;
    for (int i = 0; i < Count; ++i)
        b += PrintoutRecordBytes(i == 0 && L == 54 ? Paper54 : 0, L == 54 ? 42 : 64, 0, "LINE " + QByteArray::number(i),
                                 L);
    return b;
}

// The record with its payload padded with zero bytes instead of blanks.
QByteArray ZeroPadded(uint32_t Attrs, int Used, int SetKind, const QByteArray& Payload, int L)
{
    QByteArray r = PrintoutRecordBytes(Attrs, Used, SetKind, Payload, int(Payload.size()));
    r.append(QByteArray(L - Payload.size(), '\0'));
    return r;
}

QByteArray ZeroTail(QByteArray Printout, int Bytes)
{
    Printout.replace(Printout.size() - Bytes, Bytes, QByteArray(Bytes, '\0'));
    return Printout;
}

TEST(PMPrintoutEndsInZeroRecordTest, OnlyAPrintoutEndingWithARecordOfZeroBytes)
{
    const QByteArray lines54 = TextLines(4);
    const QByteArray lines82 = TextLines(4, 82);
    // A graphic line (0xF7, a blank, the index) and a QR code's last record,
    // their payloads padded with zero bytes; an empty line with no
    // attributes; a record of attributes 0 and used length 0 but kind 10.
    const QByteArray graphic = ZeroPadded(0, 3, 0, "\xF7 3", 54);
    const QByteArray qrEnd = ZeroPadded(0, 5, 0, "ABCDE", 54);
    const QByteArray emptyLine = PrintoutRecordBytes(0, 0, 0, "", 54);
    const QByteArray kindOnly = ZeroPadded(0, 0, 10, "", 54);
    // An 82-byte printout whose last record ends with 80 zero bytes: more
    // than a 54-byte record, less than its own.
    const QByteArray longPadding = lines82 + ZeroPadded(0, 2, 0, "\xBE\x01", 82);
    // Records of an unknown length (46 bytes: payload 40).
    QByteArray odd = QByteArray("\x01\x00\x00\x00\x28\x00", 6) + QByteArray(40, 'x');
    odd += odd;
    const struct {
        const char* Name;
        QByteArray Printout;
        bool Cut;
    } cases[] = {
        {"empty", QByteArray(), false},
        {"text lines", lines54, false},
        {"ends with a graphic line padded with zeros", lines54 + graphic, false},
        {"ends with a QR code's last record padded with zeros", lines54 + qrEnd, false},
        {"ends with an empty line", lines54 + emptyLine, false},
        {"ends with a record of kind 10 alone", lines54 + kindOnly, false},
        {"82 bytes a record, 80 zeros at its end", longPadding, false},
        {"its last 54-byte record zero-filled", ZeroTail(lines54, 60), true},
        {"zero-filled from inside its last but one record", ZeroTail(lines54, 100), true},
        {"its last 82-byte record zero-filled", ZeroTail(lines82, 88), true},
        {"82 bytes a record, the last one zero but its used length", ZeroTail(lines82, 83), false},
        {"all zero", QByteArray(30, '\0'), true},
        {"records of unknown length, the last one zero-filled", ZeroTail(odd, 46), false},
        {"records of unknown length, the zeros longer than any record", ZeroTail(odd + odd + odd + odd, 6 + 255), true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PMPrintoutEndsInZeroRecord(c.Printout), c.Cut) << c.Name;
}

TEST(PMPrintoutEndsInZeroRecordTest, TheRecordLengthFromTheFirstHeaderOrTheSize)
{
    const struct {
        const char* Name;
        QByteArray Printout;
        int64_t Length;
    } cases[] = {
        {"paPaper54", PrintoutRecordBytes(Paper54, 0, 0, "", 54).repeated(3), 60},
        {"paPaper82", PrintoutRecordBytes(0x80, 0, 0, "", 82).repeated(3), 88},
        {"used length 64", PrintoutRecordBytes(0, 64, 0, "", 82).repeated(2), 88},
        {"used length 42", PrintoutRecordBytes(0, 42, 0, "", 54).repeated(2), 60},
        {"used length 44", PrintoutRecordBytes(0, 44, 0, "", 82).repeated(2), 88},
        {"nothing told, 60 divides", PrintoutRecordBytes(0, 7, 0, "", 54).repeated(3), 60},
        {"nothing told, 88 divides", PrintoutRecordBytes(0, 7, 0, "", 82).repeated(3), 88},
        {"nothing told, both divide", PrintoutRecordBytes(0, 7, 0, "", 54).repeated(22), 0},
        {"the header's length does not divide", PrintoutRecordBytes(Paper54, 0, 0, "", 82).repeated(3), 88},
        {"neither", QByteArray(100, 'x'), 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PMPrintoutRecordLength(c.Printout), c.Length) << c.Name;
}

} // namespace
