#include "rendering/PrintoutRecord.h"

#include <QBuffer>
#include <gtest/gtest.h>

namespace {

// One record written from the layout: 4 attribute bytes little-endian, used
// length, set-and-kind, then the payload padded with blanks to L bytes.
QByteArray Rec(uint32_t attrs, int used, int setKind, QByteArray payload, int L = 54)
{
    QByteArray b;
    for (int i = 0; i < 4; ++i)
        b.append(static_cast<char>((attrs >> (8 * i)) & 0xFF));
    b.append(static_cast<char>(used));
    b.append(static_cast<char>(setKind));
    payload.resize(L, ' ');
    return b + payload;
}

std::vector<TPrintoutItem> Items(const QByteArray& data, int previousL = 54)
{
    TPrintoutReader reader(data, previousL);
    return reader.ReadAll();
}

} // namespace

TEST(PrintoutRecord, HeaderFieldsAndWidths)
{
    const QByteArray bytes = Rec(paWideFamily | paNarrowFamily | 0x80000000u, 44, (5 << 5) | 10, "A", 82);
    const TPrintoutRecord r = TPrintoutRecord::FromHeader(bytes.constData());
    EXPECT_EQ(r.Attributes, paWideFamily | paNarrowFamily | 0x80000000u);
    EXPECT_EQ(r.UsedLength, 44);
    EXPECT_EQ(r.FontSet(), 5);
    EXPECT_EQ(r.Kind(), 10);
    EXPECT_EQ(r.PrintableWidth(), 44 * 13);
    EXPECT_EQ(r.LeftMargin(), 64);
    EXPECT_FALSE(r.ForcesNarrowPaper());

    TPrintoutRecord plain;
    plain.UsedLength = 42;
    plain.Attributes = paNarrowContent;
    EXPECT_EQ(plain.PrintableWidth(), 378);
    EXPECT_EQ(plain.LeftMargin(), 0);
    EXPECT_TRUE(plain.ForcesNarrowPaper());

    // Byte 5 exactly 3 or 5 is left out of the signed data.
    for (int b5 : {3, 5})
        EXPECT_FALSE((TPrintoutRecord{0, 0, static_cast<uint8_t>(b5), {}}.IsCoveredBySignature()));
    for (int b5 : {0, 1, 10, 0x23, 0x25})
        EXPECT_TRUE((TPrintoutRecord{0, 0, static_cast<uint8_t>(b5), {}}.IsCoveredBySignature()));

    TPrintoutReader reader(bytes, 54);
    ASSERT_EQ(reader.RecordCount(), 1);
    EXPECT_EQ(reader.Record(0).Bytes(), bytes);
}

TEST(PrintoutRecord, InitialPayloadLength)
{
    EXPECT_EQ(TPrintoutReader::InitialPayloadLength(0), 82);
    EXPECT_EQ(TPrintoutReader::InitialPayloadLength(53), 82);
    EXPECT_EQ(TPrintoutReader::InitialPayloadLength(54), 54);
    EXPECT_EQ(TPrintoutReader::InitialPayloadLength(64), 64);
}

TEST(PrintoutRecord, PayloadLengthAndPaperWidthFromFirstRecord)
{
    struct Case {
        int previous;
        uint32_t attrs;
        int used;
        int L;
        int paper;
    } cases[] = {
        {54, 0, 64, 82, 576},                       // byte 4 = 64, no paper bits
        {82, paPaper54, 64, 54, 384},               // paPaper54 wins
        {82, paPaper54 | paPaper82, 44, 54, 384},   // both: 54
        {54, paPaper82, 42, 82, 400},               // paPaper82 beats byte 4 = 42
        {82, 0, 42, 54, 384},                       // 82 -> 54 on 42
        {54, 0, 44, 82, 400},                       // 54 -> 82 on 44
        {82, 0, 44, 82, 400},                       // unchanged
        {54, 0, 42, 54, 384},                       // unchanged
        {64, 0, 42, 64, 384},                       // neither 54 nor 82: unchanged
        {82, paWideFamily, 44, 82, 576},
        {82, paNarrowContent, 44, 82, 400},
        {82, paNarrowContent, 64, 82, 400},         // narrow content first
        {82, paNarrowContent | paWideFamily, 44, 82, 576},
        {54, paNarrowContent | paWideFamily, 42, 54, 384},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.previous << " " << c.attrs << " " << c.used);
        const int L = TPrintoutReader::DecidePayloadLength(c.previous, TPrintoutRecord{c.attrs, static_cast<uint8_t>(c.used), 0, {}});
        EXPECT_EQ(L, c.L);
        const QByteArray data = Rec(c.attrs, c.used, 0, "X", L) + Rec(0, 42, 0, "Y", L);
        TPrintoutReader reader(data, c.previous);
        EXPECT_EQ(reader.PayloadLength(), c.L);
        EXPECT_EQ(reader.PaperWidth(), c.paper);
        EXPECT_EQ(reader.RecordCount(), 2);
        EXPECT_FALSE(reader.Truncated());
    }
}

TEST(PrintoutRecord, EmptyAndTruncatedPrintouts)
{
    {
        TPrintoutReader reader(QByteArray(), 54);
        EXPECT_EQ(reader.RecordCount(), 0);
        EXPECT_EQ(reader.PayloadLength(), 54);
        EXPECT_FALSE(reader.Truncated());
        TPrintoutItem item;
        EXPECT_FALSE(reader.Next(item));
    }
    const QByteArray two = Rec(0, 42, 0, "FIRST") + Rec(0, 42, 0, "SECOND");
    // Cut inside the header of the third record, inside its payload, and one
    // byte short of the full record: only the complete records count.
    for (int extra : {1, 5, 6, 7, 59}) {
        SCOPED_TRACE(extra);
        const QByteArray data = two + Rec(0, 42, 0, "THIRD").left(extra);
        TPrintoutReader reader(data, 54);
        EXPECT_EQ(reader.RecordCount(), 2);
        EXPECT_TRUE(reader.Truncated());
        const auto items = reader.ReadAll();
        ASSERT_EQ(items.size(), 2u);
        EXPECT_TRUE(items[1].Record.Payload.startsWith("SECOND"));
    }
    // A lone header decides the length but holds no record.
    TPrintoutReader header(Rec(paPaper82, 64, 0, "").left(6), 54);
    EXPECT_EQ(header.PayloadLength(), 82);
    EXPECT_EQ(header.RecordCount(), 0);
    EXPECT_TRUE(header.Truncated());
    // A continuation that is cut short ends the graphic with what is there.
    const QByteArray cut = Rec(0, 42, 0, "IMH0000016016002   F0F0F0F0") + Rec(0, 42, 0, "F0F0").left(20);
    const auto items = Items(cut);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].RecordCount, 1);
    EXPECT_EQ(items[0].PictureText, "F0F0F0F0");
}

TEST(PrintoutRecord, ReadsFromAStream)
{
    QByteArray data = Rec(0, 42, 0, "LINE 1") + Rec(paDoubleHeight, 42, 0x20, "LINE 2");
    QBuffer buffer(&data);
    ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
    TPrintoutReader reader(buffer, 54);
    const auto items = reader.ReadAll();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[1].Kind, TPrintoutItemKind::TextLine);
    EXPECT_EQ(items[1].Record.FontSet(), 1);
    EXPECT_EQ(items[1].Record.Attributes, paDoubleHeight);
    EXPECT_EQ(items[1].Record.Payload.size(), 54);
}

TEST(PrintoutRecord, GraphicDefinitionContinuedOverRecords)
{
    // D = 24 characters, H = 3 rows: 8 characters a row, 32 pixels wide.
    const QByteArray data = Rec(0, 42, 0, "IMH0000024032003xyz  F0000000FF") // 10 after blanks
                            + Rec(0, 42, 0, "  000000800000000F  ")          // 16
                            + Rec(0, 42, 0, "LINE AFTER");
    const auto items = Items(data);
    ASSERT_EQ(items.size(), 2u);
    const TPrintoutItem& g = items[0];
    EXPECT_EQ(g.Kind, TPrintoutItemKind::GraphicDefinition);
    EXPECT_TRUE(g.IsValid()) << g.Error.toStdString();
    EXPECT_EQ(g.RecordCount, 2);
    EXPECT_EQ(g.PictureTextLength, 24);
    EXPECT_EQ(g.PictureWidthField, 32);
    EXPECT_EQ(g.PictureHeight, 3);
    EXPECT_EQ(g.PictureText, "F0000000FF000000800000000F");
    // T = 26, T div H = 8 characters a row; the leftover 2 are not drawn.
    ASSERT_EQ(g.Picture.Width(), 32);
    ASSERT_EQ(g.Picture.Height(), 3);
    EXPECT_EQ(g.Picture.CountBlack(), 4 + 8 + 1);
    for (int x = 0; x < 4; ++x)
        EXPECT_TRUE(g.Picture.Pixel(x, 0));
    EXPECT_FALSE(g.Picture.Pixel(4, 0));
    for (int x = 0; x < 8; ++x)
        EXPECT_TRUE(g.Picture.Pixel(x, 1)); // "FF" opens row 1
    EXPECT_TRUE(g.Picture.Pixel(0, 2));      // "8" is the leftmost pixel
    EXPECT_EQ(items[1].Kind, TPrintoutItemKind::TextLine);
    EXPECT_EQ(items[1].FirstRecord, 2);
}

TEST(PrintoutRecord, BadPictureSizesAreErrorsOfThatRecordOnly)
{
    struct Case {
        const char* payload;
        const char* message;
    } cases[] = {
        {"IMH0000008008000   FFFFFFFF", "zerową wysokość"},             // height "000"
        {"IMH0000008008009   FFFFFFFF", "za mało danych"},              // T div H = 0
        {"IMH0000001000001   FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF", nullptr}, // 128 px: fits
        {"IMH0000008008001   FFFFFFGG", "szesnastkowego"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.payload);
        const auto items = Items(Rec(0, 42, 0, c.payload) + Rec(0, 42, 0, "NEXT"));
        ASSERT_EQ(items.size(), 2u);
        EXPECT_EQ(items[0].Kind, TPrintoutItemKind::GraphicDefinition);
        if (c.message) {
            EXPECT_TRUE(items[0].Error.contains(QString::fromUtf8(c.message))) << items[0].Error.toStdString();
            EXPECT_TRUE(items[0].Picture.IsEmpty());
        } else {
            EXPECT_TRUE(items[0].IsValid()) << items[0].Error.toStdString();
        }
        EXPECT_FALSE(items[0].Fatal);
        EXPECT_EQ(items[1].Kind, TPrintoutItemKind::TextLine);
    }
    // Wider than the paper: 2 rows of 100 characters are 400 pixels on 384-pixel paper.
    QByteArray text(200, 'F');
    QByteArray data = Rec(0, 42, 0, "IMH0000200400002   " + text.left(35));
    for (int i = 35; i < 200; i += 50)
        data += Rec(0, 42, 0, text.mid(i, 50));
    const auto items = Items(data);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].RecordCount, 5);
    EXPECT_TRUE(items[0].Error.contains("400")) << items[0].Error.toStdString();
    EXPECT_TRUE(items[0].Error.contains("384")) << items[0].Error.toStdString();
}

TEST(PrintoutRecord, ClassificationOrderAndGraphicLines)
{
    struct Case {
        uint32_t attrs;
        int setKind;
        QByteArray payload;
        TPrintoutItemKind kind;
        int index;
    } cases[] = {
        {0, 0, "\xBE", TPrintoutItemKind::HeaderGraphic, 0},
        {0, 10, "\xF7 12 LOGO", TPrintoutItemKind::GraphicLine, 12},
        {0, 10, "\xF7 12", TPrintoutItemKind::TextLine, -1},       // no blank after the number
        {0, 10, "\xF7 x1 A", TPrintoutItemKind::TextLine, -1},     // not a number
        {0, 10, "\xF7" "A7 B", TPrintoutItemKind::TextLine, -1},   // byte 1 not a blank
        {0, 10, "  \xF7 7 B", TPrintoutItemKind::TextLine, -1},    // must start with 0xF7
        // Without a font set the kind plays no part: 0xF7, a blank and an index.
        {0, 0, "\xF7 7 B", TPrintoutItemKind::GraphicLine, 7},
        {0, 0, "\xF7 5 G", TPrintoutItemKind::GraphicLine, 5},
        {0, 3, "\xF7 5 G", TPrintoutItemKind::GraphicLine, 5},
        {0, 0, "\xF7 5", TPrintoutItemKind::TextLine, -1},          // no blank after the number
        {0, 0, "\xF7 G 5", TPrintoutItemKind::TextLine, -1},        // not a number
        // With a font set only kind 10 is a graphic line, whatever the payload.
        {0, 0x20 | 3, "\xF7 5 G", TPrintoutItemKind::TextLine, -1},
        {0, 0x20 | 0, "\xF7 5 G", TPrintoutItemKind::TextLine, -1},
        // Leading zeros are part of the number; a value past the int range is none.
        {0, 0, "\xF7 0000000005 G", TPrintoutItemKind::GraphicLine, 5},
        {0, 10, "\xF7 000000000000000000012 G", TPrintoutItemKind::GraphicLine, 12},
        {0, 0x20 | 10, "ab0000000005 x", TPrintoutItemKind::GraphicLine, 5},
        {0, 0x20 | 10, "ab2147483647 x", TPrintoutItemKind::GraphicLine, 2147483647},
        {0, 0x20 | 10, "ab2147483648 x", TPrintoutItemKind::GraphicLine, -1},
        {0, 0, "\xF7 2147483648 G", TPrintoutItemKind::TextLine, -1},
        {0, 0x20 | 10, "ab3 text", TPrintoutItemKind::GraphicLine, 3},
        {0, 0x40 | 10, "whatever", TPrintoutItemKind::GraphicLine, -1},
        {0, 0x20 | 9, "ab3 text", TPrintoutItemKind::TextLine, -1},
        {0, 10, "\xBE", TPrintoutItemKind::HeaderGraphic, 0},      // 0xBE is tested first
        {paBlockBegin, 0, "NOT IN", TPrintoutItemKind::TextLine, -1},
        {paBlockBegin, 0, "\xBD" "EAN 005 08 123", TPrintoutItemKind::BarCode, -1},
        {paUnderline | paHidden, 0, "TEXT", TPrintoutItemKind::TextLine, -1},
        {0, 0, "IMH00000x1008001   FF", TPrintoutItemKind::TextLine, -1}, // fields not numbers
        {0, 0, "QRT", TPrintoutItemKind::TextLine, -1},            // shorter than 20 at L 3
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.payload.toHex().toStdString());
        // The last case needs a payload below 20 bytes: L = 3.
        const int L = c.payload == "QRT" ? 3 : 54;
        const auto items = Items(Rec(c.attrs, 42, c.setKind, c.payload, L), L);
        ASSERT_EQ(items.size(), 1u);
        EXPECT_EQ(items[0].Kind, c.kind);
        EXPECT_EQ(items[0].GraphicIndex, c.index);
        EXPECT_EQ(items[0].RecordCount, 1);
    }
}

TEST(PrintoutRecord, QRCodeTakesUsedLengthOfEachContinuation)
{
    // N = 50: 10 bytes in the first record (used length 30), then 25 and 25
    // from the following records as their byte 4 says, cut to 50.
    const QByteArray first = "QRT0000050xxxxxx004y0123456789IGNORED";
    const QByteArray data = Rec(0, 30, 0, first) + Rec(0, 25, 0, "ABCDEFGHIJKLMNOPQRSTUVWXYZ")
                            + Rec(0, 25, 0, "abcdefghijklmnopqrstuvwxyz")
                            + Rec(0, 42, 0, "AFTER");
    const auto items = Items(data);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].Kind, TPrintoutItemKind::QRCode);
    EXPECT_EQ(items[0].RecordCount, 3);
    EXPECT_EQ(items[0].ModuleSize, 4);
    EXPECT_EQ(items[0].QRDataLength, 50);
    EXPECT_EQ(items[0].QRData, "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYabcdefghijklmno");
    EXPECT_EQ(items[1].FirstRecord, 3);

    // Blanks are data; a used length below 20 takes nothing from the first record,
    // a used length past the payload stops at its end.
    const auto low = Items(Rec(0, 5, 0, "QRT0000004      002 AB") + Rec(0, 4, 0, " C D"));
    ASSERT_EQ(low.size(), 1u);
    EXPECT_EQ(low[0].QRData, " C D");
    const auto high = Items(Rec(0, 255, 0, "QRT0000100      002 AB"));
    ASSERT_EQ(high.size(), 1u);
    EXPECT_EQ(high[0].QRData, "AB" + QByteArray(32, ' '));
}

TEST(PrintoutRecord, BarCodeFields)
{
    const auto items = Items(Rec(0, 42, 0, "\xBD" "EAN 080x12y  5901234123457  "));
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].Kind, TPrintoutItemKind::BarCode);
    EXPECT_TRUE(items[0].IsValid());
    EXPECT_EQ(items[0].BarHeight, 80);
    EXPECT_EQ(items[0].Gap, 12);
    EXPECT_EQ(items[0].BarcodeText, "5901234123457");
}

TEST(PrintoutRecord, NumberFieldsThatAreNotNumbersEndThePrintout)
{
    const QByteArray cases[] = {
        "QRT00000x0      004 DATA",   // length
        "QRT0000004      0-4 DATA",   // module size
        "\xBD" "EAN 0A0 12 123",      // bar height
        "\xBD" "EAN 080     123",     // gap all blank
    };
    for (const QByteArray& p : cases) {
        SCOPED_TRACE(p.toStdString());
        TPrintoutReader reader(Rec(0, 42, 0, "BEFORE") + Rec(0, 42, 0, p) + Rec(0, 42, 0, "AFTER"), 54);
        const auto items = reader.ReadAll();
        ASSERT_EQ(items.size(), 2u);
        EXPECT_TRUE(items[1].Fatal);
        EXPECT_TRUE(items[1].Error.contains("nie jest liczbą")) << items[1].Error.toStdString();
        EXPECT_TRUE(reader.AtEnd());
    }
    int v = -1;
    EXPECT_TRUE(PrintoutNumberField("  42", 0, 4, v));
    EXPECT_EQ(v, 42);
    EXPECT_FALSE(PrintoutNumberField("42  ", 0, 4, v));
    EXPECT_FALSE(PrintoutNumberField("+42", 0, 3, v));
    EXPECT_FALSE(PrintoutNumberField("42", 1, 4, v)); // past the end
}

TEST(PrintoutRecord, SkippedBlocks)
{
    const QByteArray data = Rec(paBlockBegin, 42, 0, "IN block")          // 0
                            + Rec(0, 42, 0, "IMH0000100010001   FF")     // 1: not read as graphic
                            + Rec(paBlockEnd | paNonFiscal, 42, 0, "END") // 2
                            + Rec(0, 42, 0, "PRINTED")                    // 3
                            + Rec(paBlockBegin | paBlockEnd, 42, 0, "IN") // 4: only itself
                            + Rec(0, 42, 0, "PRINTED TOO")                // 5
                            + Rec(paBlockBegin, 42, 0, "IN open")         // 6..7 to the end
                            + Rec(0, 42, 0, "LOST");
    const auto items = Items(data);
    ASSERT_EQ(items.size(), 5u);
    EXPECT_EQ(items[0].Kind, TPrintoutItemKind::SkippedBlock);
    EXPECT_EQ(items[0].RecordCount, 3);
    EXPECT_EQ(items[1].Kind, TPrintoutItemKind::TextLine);
    EXPECT_EQ(items[1].FirstRecord, 3);
    EXPECT_EQ(items[2].Kind, TPrintoutItemKind::SkippedBlock);
    EXPECT_EQ(items[2].RecordCount, 1);
    EXPECT_EQ(items[3].FirstRecord, 5);
    EXPECT_EQ(items[4].Kind, TPrintoutItemKind::SkippedBlock);
    EXPECT_EQ(items[4].RecordCount, 2);
}
