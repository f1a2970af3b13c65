#pragma once
// Monochrome bitmaps as text rows for tests ("#" black, "." white) and their
// comparison with a reference picture committed under tests/.

#include "rendering/MonoBitmap.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QString>
#include <string>
#include <vector>

namespace BitmapText {

inline std::vector<std::string> Rows(const TMonoBitmap& b)
{
    std::vector<std::string> rows;
    for (int y = 0; y < b.Height(); ++y) {
        std::string r;
        for (int x = 0; x < b.Width(); ++x)
            r += b.Pixel(x, y) ? '#' : '.';
        rows.push_back(r);
    }
    return rows;
}

// The bitmap against the picture at Reference (a path under tests/): the
// same size and every pixel the same. With ORM_REGENERATE_REFERENCE=1 the
// picture is written instead and the test skipped.
inline void ExpectSameAsReference(const TMonoBitmap& bitmap, const QString& Reference)
{
    if (qEnvironmentVariableIntValue("ORM_REGENERATE_REFERENCE") == 1) {
        QDir().mkpath(QFileInfo(Reference).path());
        ASSERT_TRUE(bitmap.ToImage().save(Reference, "PNG"));
        GTEST_SKIP() << "reference written: " << Reference.toStdString();
    }
    const QImage expectedImage(Reference);
    ASSERT_FALSE(expectedImage.isNull()) << "missing " << Reference.toStdString()
                                         << " (set ORM_REGENERATE_REFERENCE=1 to write it)";
    const TMonoBitmap expected = TMonoBitmap::FromImage(expectedImage);
    ASSERT_EQ(bitmap.Width(), expected.Width());
    ASSERT_EQ(bitmap.Height(), expected.Height());
    int differing = 0, firstRow = -1;
    for (int y = 0; y < bitmap.Height(); ++y)
        for (int x = 0; x < bitmap.Width(); ++x)
            if (bitmap.Pixel(x, y) != expected.Pixel(x, y)) {
                ++differing;
                if (firstRow < 0)
                    firstRow = y;
            }
    EXPECT_EQ(differing, 0) << "first differing row " << firstRow;
}

} // namespace BitmapText
