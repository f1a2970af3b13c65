#include "common/CodePages.h"

#include <gtest/gtest.h>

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
        const int expected = Expected[b] < 0 ? b : Expected[b];
        undefined += Expected[b] < 0;
        EXPECT_EQ(CodePages::Win1250Char(static_cast<uint8_t>(b)).unicode(), expected) << "byte " << b;
        uint8_t back = 0;
        ASSERT_TRUE(CodePages::TryWin1250Byte(QChar(char16_t(expected)), back)) << b;
        EXPECT_EQ(back, b);
    }
    EXPECT_EQ(undefined, 5);
}

TEST(CodePages, BytesToTextToBytesIsLossless)
{
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all += static_cast<char>(b);
    const QString text = CodePages::Win1250ToText(all);
    EXPECT_EQ(text.size(), 256);
    EXPECT_EQ(CodePages::TextToWin1250(text), all);
    EXPECT_EQ(CodePages::Win1250ToText("Za\xBF\xF3\xB3\xE6 g\xEA\x9Cl\xB9 ja\x9F\xF1"),
              QStringLiteral("Zażółć gęślą jaźń"));
    EXPECT_EQ(CodePages::TextToWin1250(QStringLiteral("ZAŻÓŁĆ GĘŚLĄ JAŹŃ")),
              QByteArray("ZA\xAF\xD3\xA3\xC6 G\xCA\x8CL\xA5 JA\x8F\xD1"));
}

TEST(CodePages, CharactersOutsideTheCodePage)
{
    uint8_t b = 0;
    EXPECT_FALSE(CodePages::TryWin1250Byte(QChar(0x00E0), b)); // à is not in Windows-1250
    EXPECT_FALSE(CodePages::TryWin1250Byte(QChar(0x20AD), b));
    EXPECT_EQ(CodePages::TextToWin1250(QStringLiteral("a\u00E0b\U0001F600")), QByteArray("a?b??"));
    EXPECT_EQ(CodePages::TextToWin1250(QStringLiteral("\u00E0"), '_'), QByteArray("_"));
    EXPECT_EQ(CodePages::TextToWin1250(QString()), QByteArray());
}
