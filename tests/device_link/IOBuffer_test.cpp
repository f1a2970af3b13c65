// The channel's character buffers: frame extraction for the pump, extraction
// by count and by terminators for the readers, the appended flag and counters.
#include "device_link/IOBuffer.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

const QByteArray ESC_P("\x1bP", 2);
const QByteArray ESC_BS("\x1b\\", 2);

TEST(IOBuffer, FrameExtraction)
{
    const struct {
        QList<QByteArray> appends;
        QList<QByteArray> extracts; // results of successive Extract calls
        QByteArray left;
    } cases[] = {
        {{"abc"}, {"abc", ""}, ""},
        {{ESC_P + "a1" + ESC_BS + ESC_P + "b2" + ESC_BS}, {ESC_P + "a1" + ESC_BS, ESC_P + "b2" + ESC_BS, ""}, ""},
        {{ESC_P + "half"}, {"", ""}, ESC_P + "half"},
        {{ESC_P + "half", ESC_BS}, {ESC_P + "half" + ESC_BS}, ""},
        {{QByteArray(1, 16)}, {QByteArray(1, 16)}, ""},                    // a status query leaves as it is
        {{"pre" + ESC_P + "x" + ESC_BS}, {"pre", ESC_P + "x" + ESC_BS}, ""}, // text before a frame goes first
        {{ESC_P + ESC_BS}, {ESC_P + ESC_BS}, ""},
        {{ESC_P + "x" + ESC_BS + "tail"}, {ESC_P + "x" + ESC_BS, "tail"}, ""},
    };
    for (const auto& c : cases) {
        TIOBuffer b;
        for (const QByteArray& a : c.appends) {
            if (&a != &c.appends.back()) {
                EXPECT_EQ(b.Extract(), "");
            }
            b.Append(a);
        }
        int64_t taken = 0;
        for (const QByteArray& e : c.extracts) {
            const QByteArray got = b.Extract();
            EXPECT_EQ(got, e);
            taken += got.size();
        }
        EXPECT_EQ(b.ExtractAll(), c.left);
        EXPECT_EQ(b.ExtractedBytesCount(), taken + c.left.size());
    }
}

TEST(IOBuffer, ExtractionByCountAndTerminators)
{
    const struct {
        QByteArray text;
        int64_t count;
        QList<QByteArray> terminators;
        QByteArray result;
    } cases[] = {
        {"abc", 5, {}, ""},
        {"abcdefg", 5, {}, "abcde"},
        {"a\rbX", INT_MAX, {"X", "\r"}, "a\rbX"},           // list order decides, not position
        {"a\rbX", INT_MAX, {"\r", "X"}, "a\r"},
        {"abc", INT_MAX, {}, ""},                              // no terminators and the largest count
        {"abc", 2, {"", ""}, "ab"},                            // empty terminators are skipped
        {"abc", 2, {"Z"}, ""},                                 // a missing terminator: the count no longer counts
        {"abc", 2, {"Z", ""}, ""},
        {"abZc", 2, {"Q", "Z"}, "abZ"},
        {"", 1, {}, ""},
        {"abc", 0, {}, ""},
    };
    for (const auto& c : cases) {
        TIOBuffer b;
        b.Append(c.text);
        EXPECT_EQ(b.Extract(c.count, c.terminators), c.result) << c.text.toStdString();
        EXPECT_EQ(b.ExtractAll(), c.text.mid(c.result.size()));
    }
}

TEST(IOBuffer, AppendedFlagIsReadAndCleared)
{
    TIOBuffer b;
    EXPECT_FALSE(b.NewDataAppended());
    b.Append("x");
    EXPECT_TRUE(b.NewDataAppended());
    EXPECT_FALSE(b.NewDataAppended());
    b.Append("y");
    b.Append("");
    EXPECT_FALSE(b.NewDataAppended()); // an empty append clears the flag
    EXPECT_EQ(b.AppendedBytesCount(), 2);
}

TEST(IOBuffer, ContainsSearchesFromThePositionAndRemembersTheLength)
{
    TIOBuffer b;
    b.Append("abcabc");
    qsizetype pos = 1;
    EXPECT_TRUE(b.Contains("ca", pos));
    EXPECT_EQ(pos, 6);
    EXPECT_FALSE(b.Contains("ab", pos)); // from position 6 only "c" is left
    b.Append("ab");
    EXPECT_TRUE(b.Contains("cab", pos));
    EXPECT_EQ(pos, 8);
}

TEST(IOBuffer, ClearKeepsCountersAndResetZeroesRates)
{
    TIOBuffer b;
    b.Append("abcdef");
    EXPECT_EQ(b.Extract(2, {}), "ab");
    b.Clear();
    EXPECT_EQ(b.Size(), 0);
    EXPECT_EQ(b.AppendedBytesCount(), 6);
    EXPECT_EQ(b.ExtractedBytesCount(), 2);
    b.ResetStatistics();
    EXPECT_EQ(b.AppendedBytesCount(), 0);
    EXPECT_EQ(b.ExtractedBytesPerSecond(), 0.0);
    EXPECT_EQ(b.AppendedBytesPerSecond(), 0.0);
}

TEST(IOBuffer, FrameEndsCanBeChanged)
{
    TIOBuffer b;
    b.SetSTX("\x02");
    b.SetETX("\x03");
    b.Append("\x02" "ab\x03" "\x02" "c");
    EXPECT_EQ(b.Extract(), "\x02" "ab\x03");
    EXPECT_EQ(b.Extract(), "");
    EXPECT_EQ(b.STX(), "\x02");
}

} // namespace
