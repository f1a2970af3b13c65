#pragma once
// What the tests of the record classes share: the decimal separator their
// texts are checked with, the record date and the line showing it.
// Header-only: it needs GoogleTest, which only the test programs link.

#include "common/Format.h"
#include "support/FMRecordBuilder.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>

namespace FMRecordTest {

// Record texts are checked with "." as the decimal separator.
class TFMRecordTest : public ::testing::Test {
protected:
    void SetUp() override { SetDecimalSeparator(QLatin1Char('.')); }
};

// The date of the built records and the line their texts show it in.
inline const QByteArray Date = FMRecordBuilder::FMDate(2024, 5, 17, 13, 45, 30);
inline const QString DateLine = "  Data i czas: 2024-05-17 13:45:30\r\n";

inline QString U(const char* s)
{
    return QString::fromUtf8(s);
}

} // namespace FMRecordTest
