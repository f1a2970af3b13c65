#pragma once
// A small headless 1-bit raster: every pixel is black or white. Printouts,
// font sheets, stripes, bar codes and pictures are drawn on it; the GUI and the
// image output convert it to a QImage (Format_Mono, palette index 0 black,
// index 1 white), a display only the rows it shows.
//
// Pixels are kept as bits, 8 to a byte, in rows of whole 32-bit words (a
// printout of millions of rows stays an eighth of a byte a pixel); bit 7 of a
// row's first byte is its first pixel, a set bit is black, the bits past the
// width are always clear.
//
// All drawing clips to the bitmap: pixels outside it are never read or written
// (reading outside gives white). New pixels are white.

#include <QImage>
#include <QRect>
#include <cstdint>
#include <vector>

class TMonoBitmap {
public:
    // How a copied pixel lands on the destination.
    enum class TRasterOp {
        Copy,         // destination := source
        InvertedCopy, // destination := inverted source (white on black)
        Paint,        // only black source pixels are set black
    };

    TMonoBitmap() = default;
    TMonoBitmap(int width, int height, bool black = false);

    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    bool IsEmpty() const { return FWidth <= 0 || FHeight <= 0; }
    QRect Rect() const { return QRect(0, 0, FWidth, FHeight); }
    // Bytes of one row, and of all pixels (the bitmap's 1-bit size).
    int BytesPerRow() const { return FStride; }
    int64_t ByteSize() const { return static_cast<int64_t>(FBits.size()); }

    // True for a black pixel; outside the bitmap: false (white).
    bool Pixel(int x, int y) const;
    // Ignored outside the bitmap.
    void SetPixel(int x, int y, bool black);

    void Fill(bool black);
    void FillRect(const QRect& r, bool black);
    void Invert();
    void InvertRect(const QRect& r);

    // New size; the content at the top-left is kept, new pixels are white.
    // Negative sizes count as 0.
    void SetSize(int width, int height);
    void SetHeight(int height) { SetSize(FWidth, height); }
    void SetWidth(int width) { SetSize(width, FHeight); }

    // Copies the source rectangle `src` of `source` to (x, y).
    void Blit(int x, int y, const TMonoBitmap& source, const QRect& src,
              TRasterOp op = TRasterOp::Copy);
    void Blit(int x, int y, const TMonoBitmap& source, TRasterOp op = TRasterOp::Copy)
    {
        Blit(x, y, source, source.Rect(), op);
    }
    // Copies `src` of `source` scaled to the rectangle `dst` (nearest pixel:
    // whole-number factors repeat pixels).
    void StretchBlit(const QRect& dst, const TMonoBitmap& source, const QRect& src,
                     TRasterOp op = TRasterOp::Copy);

    // A copy of a part (clipped to the bitmap).
    TMonoBitmap Copy(const QRect& r) const;

    // Number of black pixels in a rectangle (clipped).
    int CountBlack(const QRect& r) const;
    int CountBlack() const { return CountBlack(Rect()); }

    // Format_Mono, color table {black, white}: index 0 is black.
    QImage ToImage() const;
    // The same for the rows [top, top + count) only (clipped to the bitmap;
    // a null image when none is left).
    QImage ToImage(int top, int count) const;
    // Any image: a pixel is black when its gray level is below 128 (fully
    // transparent pixels are white).
    static TMonoBitmap FromImage(const QImage& image);

    bool operator==(const TMonoBitmap& other) const;
    bool operator!=(const TMonoBitmap& other) const { return !(*this == other); }

private:
    uint8_t* Row(int y) { return FBits.data() + static_cast<size_t>(y) * FStride; }
    const uint8_t* Row(int y) const { return FBits.data() + static_cast<size_t>(y) * FStride; }
    // Copies w x h pixels of `source` at (sx, sy) to (x, y); both rectangles
    // lie inside their bitmaps and `source` is not this bitmap.
    void CopyBits(int x, int y, const TMonoBitmap& source, int sx, int sy, int w, int h, TRasterOp op);

    int FWidth = 0;
    int FHeight = 0;
    int FStride = 0;            // bytes a row, a multiple of 4
    std::vector<uint8_t> FBits; // rows top-down
};
