/*
 * Checks the Windows-1250 conversions in CodePages against a per-byte table of code points
 * produced by Python's cp1250 codec, and against Qt's own UTF-8 encoder. It covers single bytes to
 * characters and back, whole byte arrays to text and back, bytes straight to UTF-8 compared with
 * going through QString, and text or UTF-8 back to bytes with a replacement byte for anything the
 * code page lacks. Bytes the code page leaves undefined are expected to decode to the code point
 * of the same number, so every one of the 256 bytes round-trips.
 */
#include "common/CodePages.h"

#include <gtest/gtest.h>

#include <random>

namespace {
// The code point of every byte as Python's cp1250 codec decodes it; -1 for
// the bytes the code page leaves undefined.
constexpr int Expected[256] = {
#include "Cp1250Expected.inc"
};
} // namespace

TEST(CodePages, EveryWindows1250ByteAsThePublishedTable)
{
    int undefined = 0;
    for (int b = 0; b < 256; ++b) {
        // A byte marked -1 in the table is expected to decode to the code point with its own
        // value, so byte n gives U+00nn and must encode back to n.
        const int expected = Expected[b] < 0 ? b : Expected[b];
        undefined += Expected[b] < 0;
        EXPECT_EQ(CodePages::Win1250Char(static_cast<uint8_t>(b)).unicode(), expected) << "byte " << b;
        uint8_t back = 0;
        // ASSERT stops this test when a character cannot be encoded, because back would then hold
        // nothing meaningful to compare.
        ASSERT_TRUE(CodePages::TryWin1250Byte(QChar(char16_t(expected)), back)) << b;
        EXPECT_EQ(back, b);
    }
    // Counting the -1 entries checks the table itself: a table with more or fewer undefined bytes
    // fails here even when every per-byte check passes.
    EXPECT_EQ(undefined, 5);
}

TEST(CodePages, BytesToTextToBytesIsLossless)
{
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all += static_cast<char>(b);
    const QString text = CodePages::Win1250ToText(all);
    // Each byte yields exactly one UTF-16 unit, so 256 bytes give 256 characters and none expands
    // or vanishes.
    EXPECT_EQ(text.size(), 256);
    EXPECT_EQ(CodePages::TextToWin1250(text), all);
    EXPECT_EQ(CodePages::Win1250ToText("Za\xBF\xF3\xB3\xE6 g\xEA\x9Cl\xB9 ja\x9F\xF1"),
              QStringLiteral("Zażółć gęślą jaźń"));
    // The upper-case letters are checked separately from the lower-case ones above, because they
    // use different bytes.
    EXPECT_EQ(CodePages::TextToWin1250(QStringLiteral("ZAŻÓŁĆ GĘŚLĄ JAŹŃ")),
              QByteArray("ZA\xAF\xD3\xA3\xC6 G\xCA\x8CL\xA5 JA\x8F\xD1"));
}

TEST(CodePages, BytesStraightToUtf8AsThroughText)
{
    // Each byte alone against Python's decoder; then every byte in one text
    // and texts of one kind of byte, against Qt's encoder of the text.
    for (int b = 0; b < 256; ++b) {
        const char32_t expected = char32_t(Expected[b] < 0 ? b : Expected[b]);
        // The reference is Qt: one code point through QString::fromUcs4 and then toUtf8, so each
        // byte is expected as one to three UTF-8 bytes.
        EXPECT_EQ(CodePages::Win1250ToUtf8(QByteArray(1, char(b))), QString::fromUcs4(&expected, 1).toUtf8())
            << "byte " << b;
    }
    QByteArray all;
    // Descending order starts the text with the high bytes, the reverse of the ascending text used
    // in BytesToTextToBytesIsLossless.
    for (int b = 255; b >= 0; --b)
        all += static_cast<char>(b);
    // The texts are every byte, nothing, short ASCII ending in CR LF, and 1000 copies of one high
    // byte, each of which widens in UTF-8.
    for (const QByteArray& t : {all, QByteArray(), QByteArray("{\"a\":1}\r\n"), QByteArray(1000, '\xB3')}) {
        for (qsizetype room : {0, 64}) {
            QByteArray utf8 = CodePages::Win1250ToUtf8(t, room);
            EXPECT_EQ(utf8, CodePages::Win1250ToText(t).toUtf8());
            // The second argument asks for free capacity after the converted bytes; both 0 and 64
            // must leave at least that much room beyond size().
            EXPECT_GE(utf8.capacity() - utf8.size(), room);
        }
    }
    // High bytes at every place among runs of ASCII of every length.
    std::mt19937 random(1250);
    for (int i = 0; i < 2000; ++i) {
        QByteArray t;
        for (int n = int(random() % 40); n > 0; --n)
            t += char(random() % 4 ? random() % 0x80 : 0x80 + random() % 0x80);
        // The hex dump of the text is printed so that a failing input can be replayed by hand.
        ASSERT_EQ(CodePages::Win1250ToUtf8(t), CodePages::Win1250ToText(t).toUtf8()) << t.toHex().constData();
    }
}

TEST(CodePages, CharactersOutsideTheCodePage)
{
    uint8_t b = 0;
    EXPECT_FALSE(CodePages::TryWin1250Byte(QChar(0x00E0), b)); // à is not in Windows-1250
    EXPECT_FALSE(CodePages::TryWin1250Byte(QChar(0x20AD), b));
    EXPECT_EQ(CodePages::TextToWin1250(QStringLiteral("a\u00E0b\U0001F600")), QByteArray("a?b??"));
    // The second argument replaces the default '?'.
    EXPECT_EQ(CodePages::TextToWin1250(QStringLiteral("\u00E0"), '_'), QByteArray("_"));
    EXPECT_EQ(CodePages::TextToWin1250(QString()), QByteArray());
}

TEST(CodePages, Utf8ToWindows1250GivesOneReplacementPerCharacter)
{
    // Expected bytes as Python gives them:
    // data.decode("utf-8", "replace").encode("cp1250", "replace").
    const struct {
        const char* What;
        QByteArray Utf8;
        QByteArray Win1250;
    } cases[] = {
        {"Polish letters", "Za\xC5\xBC\xC3\xB3\xC5\x82\xC4\x87", "Za\xBF\xF3\xB3\xE6"},
        {"euro and trade mark", "\xE2\x82\xAC\xE2\x84\xA2", "\x80\x99"},
        {"emoji outside the BMP", "A\xF0\x9F\x98\x80" "B", "A?B"},
        {"two emoji", "\xF0\x9F\x98\x80\xF0\x9F\x98\x81", "??"},
        {"last BMP-less code point", "\xF4\x8F\xBF\xBF", "?"},
        {"CJK character", "\xE4\xB8\xAD", "?"},
        {"cut two-byte sequence at the end", "A\xC5", "A?"},
        {"cut three-byte sequence", "\xE2\x82" "A", "?A"},
        {"cut four-byte sequence at the end", "\xF0\x9F\x98", "?"},
        {"cut four-byte sequence", "\xF0\x9F\x98x", "?x"},
        {"continuation byte alone", "\x80", "?"},
        {"bytes never in UTF-8", "\xFF\xFE", "??"},
        {"overlong slash", "\xC0\xAF", "??"},
        {"overlong three bytes", "\xE0\x80\x80", "???"},
        {"surrogate", "\xED\xA0\x80", "???"},
        {"above U+10FFFF", "\xF4\x90\x80\x80", "????"},
        {"lead byte before ASCII", "\xC3(", "?("},
        {"nothing", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        EXPECT_EQ(CodePages::Utf8ToWin1250(c.Utf8), c.Win1250);
    }
    // A four-byte sequence outside the code page takes a single custom replacement, not one per
    // byte.
    EXPECT_EQ(CodePages::Utf8ToWin1250("\xF0\x9F\x98\x80", '_'), QByteArray("_"));
}
