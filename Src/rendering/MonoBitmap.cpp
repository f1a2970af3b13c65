/*
 * Implements a 1-bit bitmap kept as rows of packed bytes, first pixel in the most significant bit,
 * a set bit meaning black, each row padded to whole 32-bit words. Single pixels are read and
 * written bit by bit; fills, copies and inversion go through WriteRow, which splits a span into
 * runs of up to 32 pixels read with GetRun, combined in Apply and written with PutRun. Padding
 * bits past the width stay zero, which operator== relies on when it compares raw bytes.
 */
#include "rendering/MonoBitmap.h"

#include <algorithm>
#include <bit>

namespace {

// Rows are worked on in runs of at most 32 pixels: a run is read as the low
// bits of a word, its first pixel in the highest of them.
constexpr int RunBits = 32;

// Width 33 takes 8 bytes, width 0 none; the 64-bit sum avoids overflow near the int limit.
int StrideFor(int width)
{
    return static_cast<int>((static_cast<int64_t>(width) + 31) / 32 * 4);
}

// n = 32 is special-cased since shifting a 32-bit 1 by 32 is undefined.
inline uint32_t RunMask(int n)
{
    return n >= RunBits ? 0xFFFFFFFFu : (uint32_t(1) << n) - 1;
}

// n (1..32) pixels of a row from pixel x on; x + n lies within the row.
inline uint32_t GetRun(const uint8_t* row, int x, int n)
{
    // Loads the touched bytes into 64 bits and shifts the run down to bit 0: x 5, n 10 touches 2
    // bytes and shifts by 16 - 15 = 1. At most 5 bytes are read (x mod 8 = 7, n = 32), which 64
    // bits hold.
    const int first = x & 7;
    const int bytes = (first + n + 7) >> 3;
    const uint8_t* p = row + (x >> 3);
    uint64_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v = (v << 8) | p[i];
    return static_cast<uint32_t>(v >> (bytes * 8 - first - n)) & RunMask(n);
}

inline void PutRun(uint8_t* row, int x, int n, uint32_t bits)
{
    // Replaces only the n run bits under the mask, so neighbouring pixels sharing the first and
    // last byte survive.
    const int first = x & 7;
    const int bytes = (first + n + 7) >> 3;
    const int shift = bytes * 8 - first - n;
    uint8_t* p = row + (x >> 3);
    uint64_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v = (v << 8) | p[i];
    const uint64_t mask = static_cast<uint64_t>(RunMask(n)) << shift;
    v = (v & ~mask) | ((static_cast<uint64_t>(bits) << shift) & mask);
    for (int i = bytes - 1; i >= 0; --i) {
        p[i] = static_cast<uint8_t>(v);
        v >>= 8;
    }
}

// Paint ORs, so white source pixels leave the destination as it was; InvertedCopy is cut to n
// bits.
inline uint32_t Apply(TMonoBitmap::TRasterOp op, uint32_t dst, uint32_t src, int n)
{
    switch (op) {
    case TMonoBitmap::TRasterOp::Copy:
        return src;
    case TMonoBitmap::TRasterOp::InvertedCopy:
        return ~src & RunMask(n);
    case TMonoBitmap::TRasterOp::Paint:
        return dst | src;
    }
    return src;
}

// Writes n pixels of a row from x on, run by run, from Source(offset, count).
template <typename TSource>
inline void WriteRow(uint8_t* row, int x, int n, TMonoBitmap::TRasterOp op, TSource&& Source)
{
    // Source(offset, k) returns k pixels in the low bits, first pixel highest. Nothing is clipped
    // here, so x + n must lie within the row.
    for (int done = 0; done < n; done += RunBits) {
        const int k = std::min(RunBits, n - done);
        const uint32_t dst = op == TMonoBitmap::TRasterOp::Paint ? GetRun(row, x + done, k) : 0;
        PutRun(row, x + done, k, Apply(op, dst, Source(done, k), k));
    }
}

// Clears the bits past the width in every row.
void ClearPadding(std::vector<uint8_t>& bits, int width, int stride)
{
    // Width 10 gives lastByte 1 and keep 0xC0: pixels 8 and 9 stay, the rest of the row's bytes
    // are zeroed.
    if (width % RunBits == 0 || bits.empty())
        return;
    const int lastByte = width >> 3;
    const auto keep = static_cast<uint8_t>(0xFF00 >> (width & 7));
    for (size_t row = 0; row < bits.size(); row += static_cast<size_t>(stride)) {
        uint8_t* p = bits.data() + row;
        p[lastByte] &= keep;
        std::fill(p + lastByte + 1, p + stride, 0);
    }
}

} // namespace

TMonoBitmap::TMonoBitmap(int width, int height, bool black)
{
    FWidth = std::max(0, width);
    FHeight = std::max(0, height);
    FStride = StrideFor(FWidth);
    FBits.assign(static_cast<size_t>(FStride) * FHeight, 0);
    if (black)
        Fill(true);
}

bool TMonoBitmap::Pixel(int x, int y) const
{
    if (x < 0 || y < 0 || x >= FWidth || y >= FHeight)
        return false;
    return (Row(y)[x >> 3] >> (7 - (x & 7))) & 1;
}

void TMonoBitmap::SetPixel(int x, int y, bool black)
{
    if (x < 0 || y < 0 || x >= FWidth || y >= FHeight)
        return;
    const auto bit = static_cast<uint8_t>(0x80 >> (x & 7));
    uint8_t& byte = Row(y)[x >> 3];
    byte = black ? byte | bit : byte & ~bit;
}

void TMonoBitmap::Fill(bool black)
{
    // A black fill also sets the padding, and Invert below blackens it, so both clear it
    // afterwards.
    std::fill(FBits.begin(), FBits.end(), black ? 0xFF : 0);
    if (black)
        ClearPadding(FBits, FWidth, FStride);
}

void TMonoBitmap::FillRect(const QRect& r, bool black)
{
    const QRect c = r.intersected(Rect());
    if (c.isEmpty())
        return;
    const uint32_t ink = black ? 0xFFFFFFFFu : 0;
    for (int y = c.top(); y <= c.bottom(); ++y)
        WriteRow(Row(y), c.left(), c.width(), TRasterOp::Copy, [ink](int, int k) { return ink & RunMask(k); });
}

void TMonoBitmap::Invert()
{
    for (uint8_t& b : FBits)
        b = static_cast<uint8_t>(~b);
    ClearPadding(FBits, FWidth, FStride);
}

void TMonoBitmap::InvertRect(const QRect& r)
{
    const QRect c = r.intersected(Rect());
    if (c.isEmpty())
        return;
    for (int y = c.top(); y <= c.bottom(); ++y) {
        uint8_t* row = Row(y);
        // Each run is read before that same run is written, so the row can be worked on in place.
        WriteRow(row, c.left(), c.width(), TRasterOp::InvertedCopy,
                 [row, &c](int offset, int k) { return GetRun(row, c.left() + offset, k); });
    }
}

void TMonoBitmap::SetSize(int width, int height)
{
    width = std::max(0, width);
    height = std::max(0, height);
    if (width == FWidth && height == FHeight)
        return;
    // The same width means the same stride, so rows stay put and only the byte count changes;
    // added rows are white.
    if (width == FWidth) {
        // Same rows: only cut or extend at the bottom.
        FBits.resize(static_cast<size_t>(FStride) * height, 0);
        FHeight = height;
        return;
    }
    TMonoBitmap resized(width, height);
    resized.CopyBits(0, 0, *this, 0, 0, std::min(width, FWidth), std::min(height, FHeight), TRasterOp::Copy);
    *this = std::move(resized);
}

// No clipping: Blit, Copy and SetSize pass rectangles already inside both bitmaps.
void TMonoBitmap::CopyBits(int x, int y, const TMonoBitmap& source, int sx, int sy, int w, int h, TRasterOp op)
{
    for (int row = 0; row < h; ++row) {
        const uint8_t* from = source.Row(sy + row);
        WriteRow(Row(y + row), x, w, op, [from, sx](int offset, int k) { return GetRun(from, sx + offset, k); });
    }
}

void TMonoBitmap::Blit(int x, int y, const TMonoBitmap& source, const QRect& src, TRasterOp op)
{
    // Clip the source rectangle to the source, then the target to this bitmap.
    QRect s = src.intersected(source.Rect());
    if (s.isEmpty())
        return;
    // The target moves as far as clipping moved the source: src (-2, 0, 5, 5) starts at x 0 after
    // clipping, so the target shifts 2 right.
    x += s.left() - src.left();
    y += s.top() - src.top();
    const QRect target = QRect(x, y, s.width(), s.height()).intersected(Rect());
    if (target.isEmpty())
        return;
    const int sx = s.left() + (target.left() - x);
    const int sy = s.top() + (target.top() - y);
    if (&source == this) {
        // A bitmap copied onto itself: work from a copy of the part read.
        const TMonoBitmap part = Copy(QRect(sx, sy, target.width(), target.height()));
        CopyBits(target.left(), target.top(), part, 0, 0, target.width(), target.height(), op);
        return;
    }
    CopyBits(target.left(), target.top(), source, sx, sy, target.width(), target.height(), op);
}

void TMonoBitmap::StretchBlit(const QRect& dst, const TMonoBitmap& source, const QRect& src, TRasterOp op)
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
    // Scaled rows of the bitmap itself would read pixels already overwritten, so a whole copy is
    // read instead.
    if (&source == this) {
        tmp = source;
        from = &tmp;
    }
    // Nearest neighbour: target x reads source src.left + (x - dst.left) x src.width / dst.width,
    // likewise y, so 4 columns stretched to 8 are each read twice. Pixels outside the source read
    // as white.
    for (int y = target.top(); y <= target.bottom(); ++y) {
        const int sy = src.top() + static_cast<int>(static_cast<int64_t>(y - dst.top()) * src.height() / dst.height());
        WriteRow(Row(y), target.left(), target.width(), op, [&](int offset, int k) {
            uint32_t bits = 0;
            for (int i = 0; i < k; ++i) {
                const int x = target.left() + offset + i;
                const int sx =
                    src.left() + static_cast<int>(static_cast<int64_t>(x - dst.left()) * src.width() / dst.width());
                bits = (bits << 1) | (from->Pixel(sx, sy) ? 1u : 0u);
            }
            return bits;
        });
    }
}

TMonoBitmap TMonoBitmap::Copy(const QRect& r) const
{
    // A rectangle over an edge yields a smaller bitmap.
    const QRect c = r.intersected(Rect());
    TMonoBitmap result(c.width(), c.height());
    if (!c.isEmpty())
        result.CopyBits(0, 0, *this, c.left(), c.top(), c.width(), c.height(), TRasterOp::Copy);
    return result;
}

int TMonoBitmap::CountBlack(const QRect& r) const
{
    const QRect c = r.intersected(Rect());
    int n = 0;
    if (c.isEmpty())
        return 0;
    for (int y = c.top(); y <= c.bottom(); ++y) {
        const uint8_t* row = Row(y);
        for (int done = 0; done < c.width(); done += RunBits)
            n += std::popcount(GetRun(row, c.left() + done, std::min(RunBits, c.width() - done)));
    }
    return n;
}

QImage TMonoBitmap::ToImage() const
{
    return ToImage(0, FHeight);
}

// Rows are clamped to 0..Height: top -5 with count 10 gives rows 0..4. The colour table puts black
// at index 0, opposite to the bit sense, so bytes are inverted; zero padding becomes white.
QImage TMonoBitmap::ToImage(int top, int count) const
{
    const int first = std::max(0, top);
    const int last = static_cast<int>(std::min<int64_t>(static_cast<int64_t>(top) + std::max(0, count), FHeight));
    if (FWidth <= 0 || last <= first)
        return QImage();
    QImage image(FWidth, last - first, QImage::Format_Mono);
    image.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    const int bytes = std::min<int>(FStride, static_cast<int>(image.bytesPerLine()));
    for (int y = first; y < last; ++y) {
        uchar* line = image.scanLine(y - first);
        std::fill(line, line + image.bytesPerLine(), 0xFF); // all white (index 1)
        const uint8_t* row = Row(y);
        for (int i = 0; i < bytes; ++i)
            line[i] = static_cast<uchar>(~row[i]);
    }
    return image;
}

TMonoBitmap TMonoBitmap::FromImage(const QImage& image)
{
    if (image.isNull())
        return TMonoBitmap();
    // A pixel turns black only when at least half opaque and dark; transparent ones stay white.
    const QImage img = image.convertToFormat(QImage::Format_ARGB32);
    TMonoBitmap result(img.width(), img.height());
    for (int y = 0; y < img.height(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        for (int x = 0; x < img.width(); ++x)
            if (qAlpha(line[x]) >= 128 && qGray(line[x]) < 128)
                result.SetPixel(x, y, true);
    }
    return result;
}

bool TMonoBitmap::operator==(const TMonoBitmap& other) const
{
    return FWidth == other.FWidth && FHeight == other.FHeight && FBits == other.FBits;
}
