/*
 * Stores a device's printout graphics as 1-bit bitmap files and turns graphic definitions into
 * bitmaps. PrintoutGraphicFromHex builds the dots from hex text. PrintoutGraphicBmpBytes and
 * SavePrintoutGraphic write them to a file named by PrintoutGraphicFileName.
 * FindPrintoutGraphicFile and LoadPrintoutGraphic read back the version that a given document
 * sees, and MissingPrintoutGraphicBox stands in when there is none. The two zero-padded numbers in
 * a file name let a plain string comparison order the versions by document id.
 */
#include "viewers/PrintoutGraphics.h"

#include "common/WholeFileSave.h"
#include "common/Conversions.h"
#include "common/Format.h"
#include "common/RegularFile.h"
#include "rendering/PrintoutRecord.h"

#include <QDir>
#include <QFile>
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include <algorithm>

TUnitText rstrMissingPrintoutGraphic{"ProtectedMemory.Viewer.PrintoutGraphics", " Grafika wydruku o indeksie %d "};
TUnitText rstrPrintoutGraphicNotWritten{"ProtectedMemory.Viewer.PrintoutGraphics",
                                        "Nie można zapisać grafiki wydruku %s: %s"};

namespace {

// Appends the low Bytes bytes of v, least significant first, as bitmap headers need; 40 written as
// 4 bytes gives 28 00 00 00.
void PutLE(QByteArray& b, uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        b.append(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// Reverse of PutLE. The caller must make sure that at + bytes lies within the array.
uint32_t GetLE(const QByteArray& b, int at, int bytes)
{
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = (v << 8) | static_cast<uint8_t>(b[at + i]);
    return v;
}

} // namespace

QString PrintoutGraphicFileName(int GraphicIndex, int64_t JPKId)
{
    // FindPrintoutGraphicFile pads with the same widths, so for ids of up to 8 digits the names of
    // one index differ only in an equal-length id part.
    return Format("%.4d.%.8d", GraphicIndex, JPKId);
}

QString FindPrintoutGraphicFile(const QString& Folder, int GraphicIndex, int64_t JPKId)
{
    if (GraphicIndex < 0 || Folder.isEmpty())
        return {};
    const QString prefix = Format("%.4d", GraphicIndex);
    QDir dir(Folder);
    // Hidden files are listed too. The loop below keeps only names with the exact prefix and a
    // dot, and takes the rest, dot included, as the extension.
    const QStringList names = dir.entryList({prefix + ".*"}, QDir::Files | QDir::Hidden, QDir::NoSort);
    QStringList extensions;
    for (const QString& name : names)
        if (name.startsWith(prefix + '.'))
            extensions.append(name.mid(prefix.size()));
    std::sort(extensions.begin(), extensions.end(),
              [](const QString& a, const QString& b) { return QString::compare(a, b, Qt::CaseSensitive) < 0; });
    const QString key = Format(".%.8d", JPKId);
    QString chosen;
    // Walks up the sorted extensions and keeps the last one not above the key. Example: with
    // .00000100 and .00001000, id 500 gives .00000100, while id 50 matches none and gives an empty
    // result.
    for (const QString& extension : extensions) {
        if (QString::compare(extension, key, Qt::CaseSensitive) > 0)
            break;
        chosen = extension;
    }
    if (chosen.isEmpty())
        return {};
    return QDir(Folder).filePath(prefix + chosen);
}

TMonoBitmap MissingPrintoutGraphicBox(int Width, int GraphicIndex)
{
    const QString label = Format(rstrMissingPrintoutGraphic, GraphicIndex);
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPixelSize(15); // 11 points at 96 pixels per inch
    font.setStyleStrategy(QFont::NoAntialias);
    const QFontMetrics metrics(font);
    const int textWidth = metrics.horizontalAdvance(label);
    const int textHeight = metrics.height();
    // Clamped to at least 1 so the image always has a width.
    const int width = std::max(Width, 1);
    // The 64 extra pixels hold the 4-pixel blank inset on each side, and the hatching fills the
    // rest around the label.
    QImage image(width, textHeight + 64, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        // The painter lives in this block, so it has finished with the image before the image is
        // converted.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing, false);
        const QRect inset = image.rect().adjusted(4, 4, -4, -4);
        painter.setPen(Qt::black);
        painter.setBrush(QBrush(Qt::black, Qt::DiagCrossPattern));
        // With a 1-pixel pen, drawRect covers one pixel more than its rectangle, so shrinking it
        // by 1 keeps the frame inside the inset.
        painter.drawRect(inset.adjusted(0, 0, -1, -1));
        // The label is centred in the inset and shifted by the 4-pixel offset. Example: Width 384
        // gives an inset 376 wide, and a label 200 wide starts at x = 88 + 4 = 92.
        const int x = (inset.width() - textWidth) / 2 + 4;
        const int y = (inset.height() - textHeight) / 2 + 4;
        // A white box one pixel larger than the label on each side keeps the hatching out of the
        // text.
        painter.fillRect(QRect(x - 1, y - 1, textWidth + 2, textHeight + 2), Qt::white);
        painter.setFont(font);
        painter.drawText(QRect(x, y, textWidth, textHeight), Qt::AlignLeft | Qt::AlignTop, label);
    }
    return TMonoBitmap::FromImage(image);
}

TMonoBitmap PrintoutGraphicFromHex(const QByteArray& Hex, int Height)
{
    if (Height <= 0)
        return {};
    // Each row gets an equal share of the characters, and a remainder at the end is ignored. Text
    // shorter than Height gives width 0. Example: 10 characters with Height 2 give 5 per row, 20
    // pixels wide, and row 1 starts at character 5.
    const qsizetype rowChars = Hex.size() / Height;
    TMonoBitmap bitmap(static_cast<int>(rowChars * 4), Height);
    for (int y = 0; y < Height; ++y) {
        const qsizetype start = y * rowChars;
        for (qsizetype i = 0; i < rowChars; ++i) {
            const char c = Hex[start + i];
            const int v = PrintoutHexDigit(c);
            if (v < 0)
                throw EConvertError(Format(rstrInvalidHexValue, QString(QChar(static_cast<uint8_t>(c)))));
            // Each digit gives 4 pixels, most significant bit leftmost; a digit of value 10
            // (binary 1010) sets pixels 0 and 2 of its group.
            for (int bit = 0; bit < 4; ++bit)
                if (v & (8 >> bit))
                    bitmap.SetPixel(static_cast<int>(i * 4 + bit), y, true);
        }
    }
    return bitmap;
}

QByteArray PrintoutGraphicBmpBytes(const TMonoBitmap& Bitmap)
{
    const int width = Bitmap.IsEmpty() ? 0 : Bitmap.Width();
    const int height = Bitmap.IsEmpty() ? 0 : Bitmap.Height();
    // Rows are padded to whole 32-bit words: width 10 needs 4 bytes a row, and width 384 needs 48.
    const int stride = ((width + 31) / 32) * 4;
    const uint32_t pixelBytes = static_cast<uint32_t>(stride) * static_cast<uint32_t>(height);
    // A 14-byte file header, a 40-byte info header and a palette of two 4-byte entries, so the
    // pixels start at byte 62.
    const uint32_t offset = 14 + 40 + 8;
    QByteArray b;
    b.reserve(static_cast<qsizetype>(offset + pixelBytes));
    b.append("BM");
    // File size, a reserved word and the pixel offset come first; then the info header size, the
    // width and a positive height, which makes the rows bottom-up.
    PutLE(b, offset + pixelBytes, 4);
    PutLE(b, 0, 4);
    PutLE(b, offset, 4);
    PutLE(b, 40, 4);
    PutLE(b, static_cast<uint32_t>(width), 4);
    PutLE(b, static_cast<uint32_t>(height), 4);
    PutLE(b, 1, 2); // planes
    PutLE(b, 1, 2); // bits per pixel
    PutLE(b, 0, 4); // no compression
    PutLE(b, pixelBytes, 4);
    PutLE(b, 3780, 4); // 96 pixels per inch
    PutLE(b, 3780, 4);
    // Two palette colours are used, and both are important.
    PutLE(b, 2, 4);
    PutLE(b, 2, 4);
    PutLE(b, 0x00000000, 4); // index 0 black
    PutLE(b, 0x00FFFFFF, 4); // index 1 white
    // Rows are written last to first. A set bit picks palette index 1 (white), so bits are set for
    // the pixels the bitmap leaves unset. An empty bitmap gives only the 62-byte header, with size
    // 0 x 0.
    for (int y = height - 1; y >= 0; --y) {
        QByteArray row(stride, '\0');
        for (int x = 0; x < width; ++x)
            if (!Bitmap.Pixel(x, y))
                row[x / 8] = static_cast<char>(static_cast<uint8_t>(row[x / 8]) | (0x80 >> (x % 8)));
        b.append(row);
    }
    return b;
}

void SavePrintoutGraphic(const TMonoBitmap& Bitmap, const QString& FileName)
{
    QString reason;
    // On failure, the file name and the reason from SaveWholeFile go into EPrintoutGraphicError.
    if (!SaveWholeFile(FileName, PrintoutGraphicBmpBytes(Bitmap), reason))
        throw EPrintoutGraphicError(Format(rstrPrintoutGraphicNotWritten, FileName, reason));
}

bool LoadPrintoutGraphic(const QString& FileName, TMonoBitmap& Bitmap, QString* Reason)
{
    QFile file(FileName);
    QString reason;
    // Only this failure fills Reason. The size limit and a failed decode below return false and
    // leave Reason as it was.
    if (!OpenRegularFile(file, reason)) {
        if (Reason)
            *Reason = reason;
        return false;
    }
    // Graphics are small pictures; anything far larger is no graphic.
    constexpr qint64 MaxGraphicFileSize = 16 * 1024 * 1024;
    if (file.size() > MaxGraphicFileSize)
        return false;
    const QByteArray bytes = file.readAll();
    // Full file and info headers (54 bytes), the bitmap signature and an info header of 40 bytes
    // or more make the width at 18 and the height at 22 safe to read.
    if (bytes.size() >= 54 && bytes.startsWith("BM") && GetLE(bytes, 14, 4) >= 40) {
        const int32_t width = static_cast<int32_t>(GetLE(bytes, 18, 4));
        const int32_t height = static_cast<int32_t>(GetLE(bytes, 22, 4));
        // A bitmap with no pixels in either direction, as written for a deleted graphic, is
        // returned as an empty bitmap without decoding.
        if (width == 0 || height == 0) {
            Bitmap = TMonoBitmap();
            return true;
        }
    }
    QImage image;
    // Anything else goes to Qt's image readers, so any format they know is accepted.
    if (!image.loadFromData(bytes))
        return false;
    Bitmap = TMonoBitmap::FromImage(image);
    return true;
}
