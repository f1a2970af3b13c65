#include "rendering/MonoBitmap.h"

#include <algorithm>

namespace {

inline uint8_t Apply(TMonoBitmap::TRasterOp op, uint8_t dst, uint8_t src)
{
    switch (op) {
    case TMonoBitmap::TRasterOp::Copy:
        return src;
    case TMonoBitmap::TRasterOp::InvertedCopy:
        return src ? 0 : 1;
    case TMonoBitmap::TRasterOp::Paint:
        return src ? 1 : dst;
    }
    return src;
}

} // namespace

TMonoBitmap::TMonoBitmap(int width, int height, bool black)
{
    FWidth = std::max(0, width);
    FHeight = std::max(0, height);
    FPixels.assign(static_cast<size_t>(FWidth) * FHeight, black ? 1 : 0);
}

bool TMonoBitmap::Pixel(int x, int y) const
{
    if (x < 0 || y < 0 || x >= FWidth || y >= FHeight)
        return false;
    return FPixels[static_cast<size_t>(y) * FWidth + x] != 0;
}

void TMonoBitmap::SetPixel(int x, int y, bool black)
{
    if (x < 0 || y < 0 || x >= FWidth || y >= FHeight)
        return;
    FPixels[static_cast<size_t>(y) * FWidth + x] = black ? 1 : 0;
}

void TMonoBitmap::Fill(bool black)
{
    std::fill(FPixels.begin(), FPixels.end(), black ? 1 : 0);
}

void TMonoBitmap::FillRect(const QRect& r, bool black)
{
    const QRect c = r.intersected(Rect());
    if (c.isEmpty())
        return;
    for (int y = c.top(); y <= c.bottom(); ++y) {
        uint8_t* row = FPixels.data() + static_cast<size_t>(y) * FWidth;
        std::fill(row + c.left(), row + c.left() + c.width(), black ? 1 : 0);
    }
}

void TMonoBitmap::Invert()
{
    for (uint8_t& p : FPixels)
        p ^= 1;
}

void TMonoBitmap::InvertRect(const QRect& r)
{
    const QRect c = r.intersected(Rect());
    if (c.isEmpty())
        return;
    for (int y = c.top(); y <= c.bottom(); ++y) {
        uint8_t* row = FPixels.data() + static_cast<size_t>(y) * FWidth;
        for (int x = c.left(); x <= c.right(); ++x)
            row[x] ^= 1;
    }
}

void TMonoBitmap::SetSize(int width, int height)
{
    width = std::max(0, width);
    height = std::max(0, height);
    if (width == FWidth && height == FHeight)
        return;
    if (width == FWidth) {
        // Same rows: only cut or extend at the bottom.
        FPixels.resize(static_cast<size_t>(width) * height, 0);
        FHeight = height;
        return;
    }
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height, 0);
    const int w = std::min(width, FWidth);
    const int h = std::min(height, FHeight);
    for (int y = 0; y < h; ++y)
        std::copy_n(FPixels.data() + static_cast<size_t>(y) * FWidth, w,
                    pixels.data() + static_cast<size_t>(y) * width);
    FPixels.swap(pixels);
    FWidth = width;
    FHeight = height;
}

void TMonoBitmap::Blit(int x, int y, const TMonoBitmap& source, const QRect& src,
                       TRasterOp op)
{
    // Clip the source rectangle to the source, then the target to this bitmap.
    QRect s = src.intersected(source.Rect());
    if (s.isEmpty())
        return;
    x += s.left() - src.left();
    y += s.top() - src.top();
    const QRect target = QRect(x, y, s.width(), s.height()).intersected(Rect());
    if (target.isEmpty())
        return;
    const int sx0 = s.left() + (target.left() - x);
    const int sy0 = s.top() + (target.top() - y);
    // A bitmap copied onto itself: work from a copy.
    const TMonoBitmap* from = &source;
    TMonoBitmap tmp;
    if (&source == this) {
        tmp = source;
        from = &tmp;
    }
    for (int row = 0; row < target.height(); ++row) {
        const uint8_t* sp =
            from->FPixels.data() + static_cast<size_t>(sy0 + row) * from->FWidth + sx0;
        uint8_t* dp = FPixels.data() + static_cast<size_t>(target.top() + row) * FWidth
                      + target.left();
        for (int col = 0; col < target.width(); ++col)
            dp[col] = Apply(op, dp[col], sp[col]);
    }
}

void TMonoBitmap::StretchBlit(const QRect& dst, const TMonoBitmap& source, const QRect& src,
                              TRasterOp op)
{
    if (dst.isEmpty() || src.isEmpty())
        return;
    if (dst.size() == src.size()) {
        Blit(dst.left(), dst.top(), source, src, op);
        return;
    }
    const QRect target = dst.intersected(Rect());
    if (target.isEmpty())
        return;
    const TMonoBitmap* from = &source;
    TMonoBitmap tmp;
    if (&source == this) {
        tmp = source;
        from = &tmp;
    }
    for (int y = target.top(); y <= target.bottom(); ++y) {
        const int sy = src.top()
                       + static_cast<int>(static_cast<int64_t>(y - dst.top()) * src.height()
                                          / dst.height());
        uint8_t* dp = FPixels.data() + static_cast<size_t>(y) * FWidth;
        for (int x = target.left(); x <= target.right(); ++x) {
            const int sx = src.left()
                           + static_cast<int>(static_cast<int64_t>(x - dst.left()) * src.width()
                                              / dst.width());
            dp[x] = Apply(op, dp[x], from->Pixel(sx, sy) ? 1 : 0);
        }
    }
}

TMonoBitmap TMonoBitmap::Copy(const QRect& r) const
{
    const QRect c = r.intersected(Rect());
    TMonoBitmap result(c.width(), c.height());
    if (!c.isEmpty())
        result.Blit(0, 0, *this, c);
    return result;
}

int TMonoBitmap::CountBlack(const QRect& r) const
{
    const QRect c = r.intersected(Rect());
    int n = 0;
    if (c.isEmpty())
        return 0;
    for (int y = c.top(); y <= c.bottom(); ++y) {
        const uint8_t* row = FPixels.data() + static_cast<size_t>(y) * FWidth;
        for (int x = c.left(); x <= c.right(); ++x)
            n += row[x];
    }
    return n;
}

QImage TMonoBitmap::ToImage() const
{
    if (IsEmpty())
        return QImage();
    QImage image(FWidth, FHeight, QImage::Format_Mono);
    image.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    for (int y = 0; y < FHeight; ++y) {
        uchar* line = image.scanLine(y);
        std::fill(line, line + image.bytesPerLine(), 0xFF); // all white (index 1)
        const uint8_t* row = FPixels.data() + static_cast<size_t>(y) * FWidth;
        for (int x = 0; x < FWidth; ++x)
            if (row[x])
                line[x >> 3] &= static_cast<uchar>(~(0x80 >> (x & 7)));
    }
    return image;
}

TMonoBitmap TMonoBitmap::FromImage(const QImage& image)
{
    if (image.isNull())
        return TMonoBitmap();
    const QImage img = image.convertToFormat(QImage::Format_ARGB32);
    TMonoBitmap result(img.width(), img.height());
    for (int y = 0; y < img.height(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        uint8_t* row = result.FPixels.data() + static_cast<size_t>(y) * result.FWidth;
        for (int x = 0; x < img.width(); ++x)
            row[x] = (qAlpha(line[x]) >= 128 && qGray(line[x]) < 128) ? 1 : 0;
    }
    return result;
}

bool TMonoBitmap::operator==(const TMonoBitmap& other) const
{
    return FWidth == other.FWidth && FHeight == other.FHeight && FPixels == other.FPixels;
}
