#pragma once
// The program's box of conversions: date-time texts (local and UTC), integer
// and amount texts, fixed-width texts, printable notation of control
// characters, Polish code-page letter swaps, hexadecimal and Base64 texts,
// byte-array helpers and the inflation of zlib / raw deflate streams.
//
// TConverter has static operations only and is never instantiated. Every
// operation keeps no state and may run on any thread.

#include "common/Exception.h"
#include "common/Format.h" // EConvertError
#include "common/Types.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <cstdint>
#include <cstring>

class TUnitText;

// A date-time text of the program's formats that does not parse.
ORM_DECLARE_EXCEPTION(EInvalidDateTimeText, Exception);
// A UTC (ISO 8601) text that does not parse.
ORM_DECLARE_EXCEPTION(EInvalidUTCTimeStr, Exception);
// Failures of zlib streams; EZDecompressionError is the one raised by
// TConverter::ZDecompress.
ORM_DECLARE_EXCEPTION(EZLibError, Exception);
ORM_DECLARE_EXCEPTION(EZDecompressionError, EZLibError);

// Message texts of unit "Common.Conversions".
extern TUnitText rstrDateTimeTextConversionFailedFormat; // "%s" text, %s format
extern TUnitText rstrDateTimeTextConversionFailed;       // "%s" text
extern TUnitText rstrInvalidHexValue;                    // (%s) text
extern TUnitText rstrHexTextTooLongForData;              // (%s) text, %d bytes
extern TUnitText rstrDecompressedDataChecksumError;
extern TUnitText rstrDecompressedDataTooLarge;           // %s bytes

// The unknown date-time text; the same in every language.
inline constexpr const char* UnknownDateTimeText = "Nieznana data i czas";

enum class TAlignment { taLeftJustify, taRightJustify, taCenter };

// ---------------------------------------------------------------------------
// Calendar helpers of TDateTime (days since 1899-12-30, fraction = time of
// day). Splitting a value always rounds it to the nearest whole millisecond
// first, so 10:20:30.9996 is 10:20:31.000.

struct TDateTimeParts {
    int Year = 1899, Month = 12, Day = 30;
    int Hour = 0, Minute = 0, Second = 0, Millisecond = 0;
};

// Year 1..9999, month 1..12, a day that exists in the month.
bool TryEncodeDate(int Year, int Month, int Day, TDateTime& Date);
// Hour < 24, minute < 60, second < 60, millisecond < 1000; time of day only.
bool TryEncodeTime(int Hour, int Minute, int Second, int Millisecond, TDateTime& Time);
bool TryEncodeDateTime(const TDateTimeParts& Parts, TDateTime& DateTime);
// False for values that are no date (NaN, infinite, millions of years away).
bool TryDecodeDateTime(TDateTime DateTime, TDateTimeParts& Parts);
// The wall-clock date and time of a QDateTime (in its own time zone), and a
// local QDateTime of a value (invalid when the value is no date).
TDateTime QDateTimeToDateTime(const QDateTime& DateTime);
QDateTime DateTimeToQDateTime(TDateTime DateTime);
// The current local date and time.
TDateTime NowDateTime();

class TConverter {
public:
    TConverter() = delete;

    // ---- Date-time texts ----------------------------------------------------
    // "YYYY-MM-DD HH:NN:SS" or, WithMilliseconds, "YYYY-MM-DD HH:NN:SS,ZZZ";
    // "Nieznana data i czas" for exactly 0 when UnknownDateTimeIfZero (and
    // for values that are no date at all).
    static QString DateTimeToStr(TDateTime DateTime, bool WithMilliseconds, bool UnknownDateTimeIfZero);
    // The same text (ASCII) written into Out; its length.
    static qsizetype DateTimeToChars(TDateTime DateTime, bool WithMilliseconds, bool UnknownDateTimeIfZero,
                                     char (&Out)[32]);
    // Reads either text form (or the unknown text, optionally with a full
    // stop, giving 0); raises EInvalidDateTimeText.
    static TDateTime StrToDateTime(const QString& Str);
    // "YYYY-MM-DD" at fixed positions (separators not checked).
    static bool TryStrToDate(const QString& DateStr, TDateTime& Date);
    // "YYMMDD", year 2000 + YY.
    static bool TryCompressedStrToDate(const QString& DateStr, TDateTime& Date);
    // "HH:NN:SS,ZZZ" at fixed positions, time of day only.
    static bool TryStrToTime(const QString& TimeStr, TDateTime& Time);
    // "HHNNSS" (6 characters) or "HHNNSSZZZ".
    static bool TryCompressedStrToTime(const QString& TimeStr, TDateTime& Time);
    // Every ":" <-> the middle dot U+00B7.
    static QString DateTimeStrToFileNameStr(const QString& DateTimeStr);
    static QString FileNameStrToDateTimeStr(const QString& FileNameStr);
    // UTC -> local time by the system time zone (with its daylight-saving rule
    // for that date); the value unchanged when that is not possible.
    static TDateTime UTCToSystemTime(TDateTime UTC);
    // "YYYY-MM-DDTHH:NN:SS.ZZZ..." as written, no shift; raises EInvalidUTCTimeStr.
    static TDateTime UTCStrToLocalTime(const QString& UTCStr);
    static TDateTime UTCStrToSystemTime(const QString& UTCStr);

    // ---- Numbers and fixed-width texts ------------------------------------
    // Groups of three digits separated by blanks: "-1 234 567".
    static QString IntToStrSep(int64_t Int);
    // Decimal text padded on the left with Fill to len characters (never cut).
    static QString IntToStrLen(int64_t Value, int len, QChar Fill);
    static QString StrToStrLen(const QString& s, int len, TAlignment Alignment, QChar Fill, bool CutIfLonger);
    // Hundredths -> "1234,56" with the process decimal separator.
    static QString IntValueToAmountStr(int64_t Value);
    // The same text appended to Out (no temporary text: reports write
    // millions of amounts).
    static void AppendAmountStr(QString& Out, int64_t Value);
    // The same text with Separator, written to end at End (room for 24
    // characters before it); where it starts.
    static char* AmountToChars(int64_t Value, char Separator, char* End)
    {
        const bool negative = Value < 0;
        const uint64_t mag = negative ? uint64_t(0) - static_cast<uint64_t>(Value) : static_cast<uint64_t>(Value);
        char* o = PutDigitPair(End, mag % 100);
        *--o = Separator;
        o = UnsignedToChars(mag / 100, o);
        if (negative)
            *--o = '-';
        return o;
    }
    // The decimal digits of Value written to end at End (room for 20 before
    // it); where they start.
    static char* UnsignedToChars(uint64_t Value, char* End)
    {
        char* o = End;
        while (Value >= 100) {
            o = PutDigitPair(o, Value % 100);
            Value /= 100;
        }
        if (Value >= 10)
            return PutDigitPair(o, Value);
        *--o = static_cast<char>('0' + Value);
        return o;
    }
    // The two digits of Pair (0..99) written to end at End; where they start.
    static char* PutDigitPair(char* End, uint64_t Pair)
    {
        static constexpr char Pairs[] =
            "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
            "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
            "8081828384858687888990919293949596979899";
        End -= 2;
        std::memcpy(End, Pairs + 2 * Pair, 2);
        return End;
    }
    // "12,34" -> 1234 (halves to even); DefaultValue when the text is no number.
    static int64_t AmountStrToIntValueDef(const QString& Amount, int64_t DefaultValue);
    static QString LeadingSpacesOf(const QString& Text);
    static QString TrailingSpacesOf(const QString& Text);
    // NULs removed from the end, then from the start.
    static QString TrimNUL(const QString& s);
    // Up to the first NUL.
    static QString GetToNUL(const QString& s);

    // ---- Printable notation -----------------------------------------------
    // Control characters as "<NUL>".."<US>" (tab "<WCK>"), other characters
    // outside 32..122 as "<#$hex>"; Masked turns characters below 32 into blanks.
    static QString StrToPrintable(const QString& Text, bool Masked);
    static QString PrintableToStr(const QString& Text);

    // ---- Polish letters between Windows-1250 and ISO 8859-2 / Mazovia ------
    static QString WinToISO8859_2(const QString& Text);
    static QString ISO8859_2ToWin(const QString& Text);
    static QString WinToMazovia(const QString& Text);
    static QString MazoviaToWin(const QString& Text);

    // ---- Hexadecimal --------------------------------------------------------
    // Optional "-", then 1.. hex digits (either case), 64-bit wrap-around;
    // no prefix and no blanks.
    static bool TryHexToInt(const QString& Hex, int64_t& Value);
    static int64_t HexToInt(const QString& Hex); // raises EConvertError
    // Each character's code as at least two upper-case hex digits.
    static QString StrToHexStr(const QString& Str);
    // Pairs of hex digits -> characters 0..255 (a last odd digit is ignored);
    // raises EConvertError.
    static QString HexStrToStr(const QString& HexStr);
    static QString DataToHexStr(const void* Data, int64_t SizeInBytes, bool CapitalLetters, bool InvertByteOrder);
    // Writes length / 2 bytes to Data, which holds DataSize bytes; a text that
    // needs more raises EConvertError before anything is written. A pair that
    // is no hex raises EConvertError; bytes written before it stay written.
    static void HexStrToData(const QString& HexStr, void* Data, int64_t DataSize);
    static QString BytesToHexStr(const QByteArray& Bytes, bool CapitalLetters, bool InvertByteOrder);
    static QByteArray HexStrToBytes(const QString& HexStr); // raises EConvertError

    // ---- Base64 (RFC 4648, standard alphabet) ------------------------------
    // Encoding pads with "="; decoding skips characters outside the alphabet
    // and needs no padding.
    static QByteArray BytesToBase64Bytes(const QByteArray& Input);
    static QByteArray Base64BytesToBytes(const QByteArray& Input);
    static QString BytesToBase64Str(const QByteArray& Bytes);
    static QByteArray Base64StrToBytes(const QString& Base64Str);
    static QString DataToBase64Str(const void* Data, int64_t SizeInBytes);
    static QString Base64StrToStr(const QString& Base64Str);
    static QString StrToBase64Str(const QString& Str);
    // "-" -> "+", "_" -> "/"; no padding added.
    static QByteArray Base64URLToBase64(const QByteArray& Base64URL);

    // ---- Bytes and characters ----------------------------------------------
    static QByteArray DataToBytes(const void* Data, int64_t SizeInBytes);
    // The low byte of each character.
    static QByteArray CharsToBytes(const QString& Chars);
    static QByteArray AnsiCharsToBytes(const QByteArray& Chars);
    // Bytes -> characters U+0000..U+00FF. Offset < 0 counts as 0, Len < 0
    // means to the end; the range is cut to the array. Blanks (U+0020) removed
    // from the start / end on request.
    static QString CharsOf(const QByteArray& Bytes, qsizetype Offset, qsizetype Len,
                           bool WithoutLeadingSpaces, bool WithoutTrailingSpaces);
    // The same as single-byte text (bytes of the ANSI code page; convert with
    // CodePages::Win1250ToText).
    static QByteArray AnsiCharsOf(const QByteArray& Bytes, qsizetype Offset, qsizetype Len,
                                  bool WithoutLeadingSpaces, bool WithoutTrailingSpaces);
    static QByteArray ConcatBytes(const QByteArray& Bytes1, const QByteArray& Bytes2);
    static QByteArray DeleteBytes(const QByteArray& Bytes, qsizetype Index, qsizetype Count);
    static QByteArray ExtractBytes(const QByteArray& Bytes, qsizetype Index, qsizetype Count);
    // -1 when not found.
    static qsizetype IndexOfByte(uint8_t AByte, const QByteArray& Bytes, qsizetype FromIndex);

    // ---- Decompression --------------------------------------------------------
    // The largest result ZDecompress produces unless told otherwise.
    static constexpr int64_t ZDecompressMaxOutputSize = int64_t(512) * 1024 * 1024;
    // CheckAdler32: CompressedData is a whole zlib stream whose Adler-32 is
    // checked by us; on a mismatch RaiseOnError raises, else ResetOnError
    // empties the result, else the data are returned as inflated.
    // !CheckAdler32: CompressedData is raw deflate data; nothing is checked.
    // Raises EZDecompressionError for broken, truncated or over-long input
    // and when the result would exceed MaxOutputSize bytes.
    static QByteArray ZDecompress(const QByteArray& CompressedData, bool CheckAdler32, bool RaiseOnError,
                                  bool ResetOnError, int64_t MaxOutputSize = ZDecompressMaxOutputSize);
};
