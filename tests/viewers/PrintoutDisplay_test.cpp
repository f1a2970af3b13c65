/*
 * Checks TPrintoutDisplay against printout records built from bytes. Small helpers wrap
 * PrintoutRecordBytes to make text lines, graphic definitions spread over several records, and
 * lines that call for a stored graphic. The fixture draws into a TVirtualPrinter over a
 * TMonoBitmap that starts 400 pixels wide, and keeps graphics in a PGData folder under the
 * temporary directory. Tests first store or extract graphics with StoreGraphic or
 * ExtractPrintoutGraphics. They then call RenderPrintout with a JPK id and read back the paper's
 * size and pixels and the printer's text lines. Fonts are loaded once for the suite, and every
 * test starts with the folder made and 54 characters a line.
 */
#include "viewers/PrintoutDisplay.h"

#include "common/CodePages.h"
#include "common/Format.h"
#include "common/Logger.h"
#include "rendering/Fonts.h"
#include "rendering/VirtualPrinter.h"
#include "viewers/PrintoutGraphics.h"

#include "rendering/ZbarDecoder.h"
#include "support/PrintoutRecordBuilder.h"
#include "support/TempFolderTest.h"
#include "support/TestApp.h"

#include <QDir>
#include <QProcess>
#include <gtest/gtest.h>

namespace {

// Passes every field to PrintoutRecordBytes unchanged; L is the record length the display must
// read with, 54 unless a test gives another.
QByteArray Rec(uint32_t attrs, int used, int setKind, QByteArray payload, int L = 54)
{
    return PrintoutRecordBytes(attrs, used, setKind, std::move(payload), L);
}

QByteArray Text(const QByteArray& line, int L = 54, uint32_t attrs = 0)
{
    // Font set 0 and a used length of 42. WidthToggleTable shows that this used length switches a
    // current count of 82 to 54 when it appears in a first record.
    return Rec(attrs, 42, 0, line, L);
}

// A graphic definition: "IMH", length, width, height, 3 unused bytes, then
// the hex data from byte 19 continued in the payloads of following records.
QByteArray Definition(const QByteArray& hex, int height, int L = 54)
{
    // The head is 19 bytes: 3 + a 7-digit hex length + a width field written as 000 + a 3-digit
    // height + 3 blanks. For example, 8 hex characters and height 2 give IMH0000008000002 followed
    // by three blanks.
    QByteArray head = "IMH" + QByteArray::number(hex.size()).rightJustified(7, '0') + "000" +
                      QByteArray::number(height).rightJustified(3, '0') + "   ";
    QByteArray out;
    QByteArray rest = hex;
    // The first record holds the head plus as much hex as fits in L, which is 35 characters at L
    // 54. left() on a shorter string takes all of it.
    QByteArray first = head + rest.left(L - head.size());
    // mid() past the end yields an empty array, so a short definition makes one record and the
    // loop below never runs.
    rest = rest.mid(L - head.size());
    out += Rec(0, 42, 0, first, L);
    // Each further record takes up to L of the remaining characters; 100 hex characters at L 54
    // split as 35, 54 and 11.
    while (!rest.isEmpty()) {
        out += Rec(0, 42, 0, rest.left(L), L);
        rest = rest.mid(L);
    }
    return out;
}

QByteArray GraphicLine(int index, int L = 54)
{
    // The index is written in decimal between two marker bytes and blanks. RenderPrintout looks up
    // the graphic stored for this index and the JPK id it is given.
    return Rec(0, 42, 0, QByteArray("\xF7 ") + QByteArray::number(index) + " \xF7", L);
}

// Heading that the programming and deletion tests use to name the graphic of index 0.
const QByteArray HeaderHeading = "NAG\xA3\xD3WKA GRAFICZNEGO";

} // namespace

namespace {

class PrintoutDisplayTest : public TTempFolderTest {
protected:
    static void SetUpTestSuite()
    {
        // Built once before the suite's first test; the fonts are freed by TearDownTestSuite after
        // its last one.
        TestApp();
        LoadFonts();
    }
    static void TearDownTestSuite() { FreeFonts(); }

    // Members are built in declaration order, and each of Paper, Printer and Display is built from
    // the one before, so this order must stay. Rendering resets the paper's width from the first
    // record, for example to 384 or 576.
    TMonoBitmap Paper{400, 0};
    TVirtualPrinter Printer{&Paper};
    QString Graphics() const { return P("PGData"); }
    // Tmp.path() is used directly because Graphics() is a member function. The tests store files
    // through Graphics() and expect the display to find them here.
    TPrintoutDisplay Display{Printer, Tmp.path() + "/PGData"};

    void SetUp() override
    {
        // The folder must exist before StoreGraphic or ExtractPrintoutGraphics writes into it.
        QDir().mkpath(Graphics());
        // The carried length changes how a first record without paper attributes is read, so each
        // test starts from 54.
        Display.SetLineCharCount(54);
    }

    // A stored graphic of a given size, all black.
    void StoreGraphic(int index, int64_t jpkId, int width, int height)
    {
        // The file name joins a 4-digit index and an 8-digit JPK id; index 2 and id 100 give
        // 0002.00000100, as the lookup cases read back.
        SavePrintoutGraphic(TMonoBitmap(width, height, true), Graphics() + "/" + PrintoutGraphicFileName(index, jpkId));
    }
};

} // namespace

// Paper attributes decide first, and paPaper54 wins when both are set. Without them, a used length
// of 64 gives 82, 42 moves 82 to 54 and 44 moves 54 to 82. Every other case keeps the current
// count, 40 included.
TEST_F(PrintoutDisplayTest, WidthToggleTable)
{
    struct Case {
        int current;
        uint32_t attrs;
        int used;
        int expected;
    } cases[] = {
        {82, paPaper54, 30, 54},
        {54, paPaper82, 30, 82},
        {54, 0, 64, 82},
        {82, 0, 42, 54},
        {54, 0, 44, 82},
        {54, 0, 42, 54},
        {82, 0, 44, 82},
        {82, 0, 30, 82},
        {54, 0, 30, 54},
        {40, 0, 30, 40},
        {82, paPaper54 | paPaper82, 30, 54},
    };
    for (const Case& c : cases) {
        TPrintoutRecord header;
        header.Attributes = c.attrs;
        header.UsedLength = static_cast<uint8_t>(c.used);
        EXPECT_EQ(TPrintoutDisplay::UpdateLineCharCount(c.current, header), c.expected)
            << c.current << " attrs " << c.attrs << " used " << c.used;
    }
}

// The first record decides both the record length and the paper width. paPaper82 alone keeps 400
// pixels, while paWideFamily or a used length of 64 gives 576. paNarrowContent keeps the current
// length at 400 pixels.
TEST_F(PrintoutDisplayTest, PaperWidthAndRecordLengthFromTheFirstRecord)
{
    struct Case {
        int current;
        uint32_t attrs;
        int used;
        int length;
        int paper;
    } cases[] = {
        {82, paPaper54, 30, 54, 384},
        {54, paPaper82 | paWideFamily, 30, 82, 576},
        {54, paPaper82, 30, 82, 400},
        {54, 0, 64, 82, 576},
        {82, paNarrowContent, 30, 82, 400},
        {54, paNarrowContent, 30, 54, 400},
        // Carried length: 82 and a first line of 42 characters is the narrow
        // paper; 54 and one of 44 the wide one.
        {82, 0, 42, 54, 384},
        {54, 0, 44, 82, 400},
    };
    for (const Case& c : cases) {
        Display.SetLineCharCount(c.current);
        // Three records of the expected length: read with any other length
        // the count of drawn lines would differ.
        const QByteArray prn =
            Rec(c.attrs, c.used, 0, "ONE", c.length) + Text("TWO", c.length) + Text("THREE", c.length);
        Display.RenderPrintout(prn, 1);
        EXPECT_EQ(Display.LineCharCount(), c.length) << c.attrs << " used " << c.used;
        EXPECT_EQ(Paper.Width(), c.paper) << c.attrs << " used " << c.used;
        // Exactly three lines, with THREE last, show that every record was cut at the chosen
        // length.
        ASSERT_EQ(Printer.TextLines().size(), 3);
        EXPECT_TRUE(Printer.TextLines()[2].startsWith("THREE"));
    }
}

// Lookup takes the highest stored id not above the document's. 00020.00000100 has a five-digit
// index and must not count as index 2. Id 50 lies below every stored id, so nothing is found.
TEST_F(PrintoutDisplayTest, GraphicLookupTakesTheNewestNotLaterThanTheDocument)
{
    StoreGraphic(2, 100, 16, 3);
    StoreGraphic(2, 300, 16, 5);
    StoreGraphic(3, 150, 16, 7);
    // Not a graphic of index 2.
    TempFolder::WriteFile(Graphics() + "/00020.00000100", "x");
    struct Case {
        int64_t jpkId;
        QString file;
    } cases[] = {
        {200, "0002.00000100"}, {100, "0002.00000100"},  {299, "0002.00000100"},
        {300, "0002.00000300"}, {5000, "0002.00000300"}, {50, ""},
    };
    for (const Case& c : cases) {
        const QString found = FindPrintoutGraphicFile(Graphics(), 2, c.jpkId);
        EXPECT_EQ(QFileInfo(found).fileName(), c.file) << c.jpkId;
    }
    EXPECT_TRUE(FindPrintoutGraphicFile(Graphics(), -1, 100).isEmpty());

    // The paper takes the graphic's height: 3 rows from the file of id 100 and 5 from that of id
    // 300.
    Display.RenderPrintout(GraphicLine(2), 200);
    EXPECT_EQ(Paper.Height(), 3);
    Display.RenderPrintout(GraphicLine(2), 300);
    EXPECT_EQ(Paper.Height(), 5);

    // JPK id 50: the box labelled with index 2, as wide as the paper.
    Display.RenderPrintout(GraphicLine(2), 50);
    // With no file found, the box labelled with the index stands in, drawn at the paper's width.
    const TMonoBitmap box = MissingPrintoutGraphicBox(Paper.Width(), 2);
    EXPECT_EQ(Paper.Height(), box.Height());
    // More than half the box's black pixels must be on the paper, so what was drawn is the box and
    // not blank rows.
    EXPECT_GT(Paper.CountBlack(), box.CountBlack() / 2);
    EXPECT_GT(box.Height(), 64);
    // The box keeps a blank margin: (4,4) is black and (3,3) is white.
    EXPECT_TRUE(box.Pixel(4, 4));
    EXPECT_FALSE(box.Pixel(3, 3));
}

TEST_F(PrintoutDisplayTest, DeletionHidesTheGraphicFromItsDocumentOn)
{
    StoreGraphic(2, 100, 16, 3);
    StoreGraphic(2, 300, 16, 5);
    Display.SetLineCharCount(54);
    // A deletion line for index 2 in document 400 writes an empty graphic under id 400. Lookups
    // from 400 on find it and draw nothing, while 399 still reaches the file of id 300.
    Display.ExtractPrintoutGraphics(Text("ZEROWANIE GRAFIKI WYDRUKU : 2"), 400);
    const QString deleted = Graphics() + "/0002.00000400";
    ASSERT_TRUE(QFileInfo::exists(deleted));
    TMonoBitmap bitmap(1, 1);
    ASSERT_TRUE(LoadPrintoutGraphic(deleted, bitmap));
    EXPECT_TRUE(bitmap.IsEmpty());

    for (int64_t id : {400, 401, 90000}) {
        Display.RenderPrintout(GraphicLine(2), id);
        EXPECT_EQ(Paper.Height(), 0) << id;
    }
    Display.RenderPrintout(GraphicLine(2), 399);
    EXPECT_EQ(Paper.Height(), 5);

    // The deletion prefix before the header heading targets index 0.
    Display.ExtractPrintoutGraphics(Text("ZEROWANIE " + HeaderHeading), 410);
    EXPECT_TRUE(QFileInfo::exists(Graphics() + "/0000.00000410"));
}

TEST_F(PrintoutDisplayTest, ProgrammingPrintoutsWriteAndShowTheirGraphic)
{
    // 2 rows of 4 characters: 16 x 2 pixels.
    const QByteArray hex = "F00F0FF0";
    struct Case {
        QList<QByteArray> lines;
        int index;
    } cases[] = {
        {{"PROGRAMOWANIE", "GRAFIKI WYDRUKU : 5"}, 5},
        {{"  PROGRAMOWANIE  ", HeaderHeading}, 0},
        // The line after the programming line names nothing: the next one does.
        {{"PROGRAMOWANIE", "----", "GRAFIKI WYDRUKU : 7"}, 7},
    };
    // Each case gets its own id (1000, 1001, 1002), so the files checked after the loop can be
    // told apart.
    int64_t id = 1000;
    for (const Case& c : cases) {
        QByteArray prn;
        for (const QByteArray& line : c.lines)
            prn += Text(line);
        prn += Definition(hex, 2) + Text("KONIEC");
        Display.SetLineCharCount(54);
        Display.ExtractPrintoutGraphics(prn, id);
        const QString file = Graphics() + "/" + PrintoutGraphicFileName(c.index, id);
        TMonoBitmap bitmap;
        ASSERT_TRUE(LoadPrintoutGraphic(file, bitmap)) << file.toStdString();
        EXPECT_EQ(bitmap, PrintoutGraphicFromHex(hex, 2));
        EXPECT_EQ(bitmap.Width(), 16);
        EXPECT_TRUE(bitmap.Pixel(0, 0));
        EXPECT_FALSE(bitmap.Pixel(4, 0));

        // The display shows the stored graphic in place of the definition
        // and skips the data; "KONIEC" is the last line.
        Display.RenderPrintout(prn, id);
        EXPECT_TRUE(Printer.TextLines().last().startsWith("KONIEC"));
        // Only the lines before the definition plus KONIEC; the definition's records add no text
        // lines.
        EXPECT_EQ(Printer.TextLines().size(), c.lines.size() + 1);
        ++id;
    }
    // A later document, id 5000, finds the file of id 1000 for index 5 and the file of id 1001 for
    // index 0.
    EXPECT_EQ(FindPrintoutGraphicFile(Graphics(), 5, 5000), Graphics() + "/0005.00001000");
    EXPECT_EQ(FindPrintoutGraphicFile(Graphics(), 0, 5000), Graphics() + "/0000.00001001");

    // Data without a programming line: nothing written, the box for -1 shown.
    const int filesBefore = QDir(Graphics()).entryList(QDir::Files).size();
    Display.ExtractPrintoutGraphics(Definition(hex, 2), 2000);
    EXPECT_EQ(QDir(Graphics()).entryList(QDir::Files).size(), filesBefore);
    Display.RenderPrintout(Definition(hex, 2), 2000);
    // Without a programming line the index is -1, and the box for -1 fills the paper.
    EXPECT_EQ(Paper.Height(), MissingPrintoutGraphicBox(Paper.Width(), -1).Height());
}

TEST_F(PrintoutDisplayTest, BadGraphicDataIsLoggedAndPassedOver)
{
    QTemporaryDir logs;
    auto logger = std::make_shared<TLogger>(logs.path() + "/test.log");
    AppServices::SetLogger(logger);
    Display.SetLineCharCount(54);
    // A height of 0 in document 1 and a non-hex character in document 2 are each logged, and
    // neither writes a file.
    Display.ExtractPrintoutGraphics(Text("PROGRAMOWANIE") + Text("GRAFIKI WYDRUKU : 4") + Definition("F00F", 0), 1);
    Display.ExtractPrintoutGraphics(Text("PROGRAMOWANIE") + Text("GRAFIKI WYDRUKU : 4") + Definition("F0XF", 1), 2);
    AppServices::SetLogger(nullptr);
    EXPECT_TRUE(QDir(Graphics()).entryList(QDir::Files).isEmpty());
    // The log file is in Windows-1250 and is converted before the Polish messages are matched.
    const QString log = CodePages::Win1250ToText(TempFolder::ReadFile(logger->FileName()));
    EXPECT_TRUE(log.contains("Grafika wydruku 4 z dokumentu JPK 1 ma zerową wysokość")) << log.toStdString();
    EXPECT_TRUE(log.contains("Nieprawidłowa wartość heksadecymalna")) << log.toStdString();
    // The next document is extracted as usual.
    Display.ExtractPrintoutGraphics(Text("PROGRAMOWANIE") + Text("GRAFIKI WYDRUKU : 4") + Definition("F00F", 1), 3);
    EXPECT_TRUE(QFileInfo::exists(Graphics() + "/0004.00000003"));
}

TEST_F(PrintoutDisplayTest, EachRowStartsAtItsOwnPlaceCheckedWithPIL)
{
    // 3 rows of 9 characters (odd): 36 x 3 pixels.
    const QByteArray hex = "0123456789ABCDEF0123456789A";
    // Nine characters a row is an odd count, so a row ends in the middle of a byte.
    ASSERT_EQ(hex.size(), 27);
    Display.SetLineCharCount(54);
    Display.ExtractPrintoutGraphics(Text("PROGRAMOWANIE") + Text("GRAFIKI WYDRUKU : 9") + Definition(hex, 3), 77);
    const QString file = Graphics() + "/0009.00000077";
    ASSERT_TRUE(QFileInfo::exists(file));

    // Pillow from the system's Python reads the file; the expected dots are
    // worked out from the hex text alone.
    QString python;
    // Tries python3 from the path, then /usr/bin/python3. A candidate counts only if importing PIL
    // exits normally with code 0.
    for (const QString& candidate : {QStringLiteral("python3"), QStringLiteral("/usr/bin/python3")}) {
        QProcess probe;
        probe.start(candidate, {"-c", "import PIL"});
        if (probe.waitForFinished(8 * 60 * 1000) && probe.exitStatus() == QProcess::NormalExit &&
            probe.exitCode() == 0) {
            python = candidate;
            break;
        }
    }
    if (python.isEmpty())
        GTEST_SKIP() << "Pillow not found (Debian package python3-pil)";
    // The script checks the BMP format and size. For each pixel it takes bit 3 - x%4 of hex digit
    // x/4 in that row's slice; a set bit must read as gray 0 and a clear bit as 255. It prints the
    // image mode and the count of pixels that differ.
    const char* script = R"(
import sys
from PIL import Image
hexText, height, path = sys.argv[1], int(sys.argv[2]), sys.argv[3]
im = Image.open(path)
assert im.format == 'BMP', im.format
rowChars = len(hexText) // height
width = rowChars * 4
assert im.size == (width, height), im.size
gray = im.convert('L')
bad = 0
for y in range(height):
    row = hexText[y * rowChars:(y + 1) * rowChars]
    for x in range(width):
        dot = (int(row[x // 4], 16) >> (3 - x % 4)) & 1
        expected = 0 if dot else 255
        if gray.getpixel((x, y)) != expected:
            bad += 1
print(im.mode, bad)
)";
    QProcess p;
    p.start(python, {"-c", script, QString::fromLatin1(hex), "3", file});
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    // Mode 1 (one bit a pixel) with 0 pixels that differ.
    EXPECT_EQ(QString::fromUtf8(p.readAllStandardOutput()).trimmed(), "1 0");
}

// paBlockBegin hides every line up to and including the one with paBlockEnd. In both cases only A
// and the first line after the block remain.
TEST_F(PrintoutDisplayTest, HiddenBlocks)
{
    // "IN" that also ends the block hides only itself.
    Display.RenderPrintout(Text("A", 54, paPaper54) + Text("IN", 54, paBlockBegin | paBlockEnd) + Text("B"), 1);
    ASSERT_EQ(Printer.TextLines().size(), 2);
    EXPECT_TRUE(Printer.TextLines()[1].startsWith("B"));

    Display.RenderPrintout(
        Text("A", 54, paPaper54) + Text("IN", 54, paBlockBegin) + Text("X") + Text("Y", 54, paBlockEnd) + Text("C"), 1);
    ASSERT_EQ(Printer.TextLines().size(), 2);
    EXPECT_TRUE(Printer.TextLines()[1].startsWith("C"));
}

TEST_F(PrintoutDisplayTest, FontSetAboveTwoDrawsInSetZero)
{
    // set0 must hold black pixels, or the equality below would prove nothing.
    Display.RenderPrintout(Rec(paPaper54, 42, 0, "Zestaw 0 ABC"), 1);
    const TMonoBitmap set0 = Paper;
    // Set kind 7 << 5 must draw exactly the pixels of set 0.
    Display.RenderPrintout(Rec(paPaper54, 42, 7 << 5, "Zestaw 0 ABC"), 1);
    EXPECT_GT(set0.CountBlack(), 0);
    EXPECT_EQ(Paper, set0);
}

// Trailing bytes too short for a record end the input quietly. The two whole records still draw,
// three stray bytes alone draw nothing, and extraction after a bare programming line throws
// nothing.
TEST_F(PrintoutDisplayTest, ShortDataEndsQuietly)
{
    const QByteArray prn = Text("A", 54, paPaper54) + Text("PROGRAMOWANIE");
    Display.RenderPrintout(prn + "\x01\x02", 1);
    EXPECT_EQ(Printer.TextLines().size(), 2);
    Display.RenderPrintout(QByteArray("\x01\x02\x03"), 1);
    EXPECT_EQ(Paper.Height(), 0);
    EXPECT_NO_THROW(Display.ExtractPrintoutGraphics(prn, 1));
}

TEST_F(PrintoutDisplayTest, BadCodeFieldsRaise)
{
    QByteArray qr = "QRT00000x0      003 DATA";
    // An 'x' among the digits of the QR header raises EConvertError, and the text line drawn
    // before it stays on the printer.
    EXPECT_THROW(Display.RenderPrintout(Text("A", 54, paPaper54) + Rec(0, 30, 0, qr), 1), EConvertError);
    EXPECT_EQ(Printer.TextLines().size(), 1);
    QByteArray bar = QByteArray("\xBD") + "EAN 0x0 02 ABC";
    // The same holds for an 'x' in the bar code's header.
    EXPECT_THROW(Display.RenderPrintout(Rec(0, 30, 0, bar), 1), EConvertError);
}

TEST_F(PrintoutDisplayTest, RenderedCodesDecodeWithZbar)
{
    if (!ZbarDecoder::Available())
        GTEST_SKIP() << ZbarDecoder::MissingMessage();
    // QR: data length 10; the used length (200) says more than the payload
    // holds, so the first record's data stops at the payload's end and is then
    // cut to the declared length.
    QByteArray qr = "QRT0000010      004 0123456789ABCDEFGHIJ";
    Display.RenderPrintout(Rec(paPaper82 | paWideFamily, 200, 0, qr, 82), 1);
    ZbarDecoder::Result r = ZbarDecoder::Decode(Paper.ToImage());
    ASSERT_TRUE(r.Ok) << r.Error.toStdString();
    // Only the first 10 characters of the data are in the code.
    EXPECT_EQ(r.Data, "0123456789");

    QByteArray bar = QByteArray("\xBD") + "EAN 080 02 ABC-123   ";
    Display.RenderPrintout(Rec(paPaper82 | paWideFamily, 40, 0, bar, 82), 1);
    // One pixel a module: enlarged for the decoder, as a printed code is.
    r = ZbarDecoder::Decode(Paper.ToImage().scaled(Paper.Width() * 3, Paper.Height() * 3), true);
    ASSERT_TRUE(r.Ok) << r.Error.toStdString();
    EXPECT_EQ(r.Data, "ABC-123");
}
