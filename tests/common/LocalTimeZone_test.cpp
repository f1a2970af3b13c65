// The local time zone read at start-up: an unset TZ comes to name the system's
// zone file, a chosen zone (or the empty one, UTC) stays, and local times
// converted afterwards are those of that zone.

#include "common/LocalTimeZone.h"

#include "common/Conversions.h"

#include <gtest/gtest.h>

#include <QTimeZone>
#include <ctime>
#include <optional>

namespace {

// Restores TZ (and the C library's view of it) when a test ends.
class LocalTimeZone : public ::testing::Test {
protected:
    void TearDown() override
    {
        if (FSaved.isNull())
            qunsetenv("TZ");
        else
            qputenv("TZ", FSaved);
        tzset();
    }
    static QString LocalOf(const char* utc)
    {
        return TConverter::DateTimeToStr(TConverter::UTCStrToSystemTime(QString::fromLatin1(utc)), false, false);
    }
    QByteArray FSaved = qgetenv("TZ");
};

TEST_F(LocalTimeZone, ChosenZonesStayAndAreUsed)
{
    const struct {
        const char* tz;
        const char* winter;
        const char* summer;
    } cases[] = {
        {"Europe/Warsaw", "2024-01-15 13:00:00", "2024-07-15 14:00:00"},
        {"", "2024-01-15 12:00:00", "2024-07-15 12:00:00"}, // empty: UTC
        {"UTC", "2024-01-15 12:00:00", "2024-07-15 12:00:00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tz);
        qputenv("TZ", QByteArray(c.tz));
        ReadLocalTimeZoneOnce();
        EXPECT_EQ(qgetenv("TZ"), QByteArray(c.tz));
        EXPECT_EQ(LocalOf("2024-01-15T12:00:00.000Z"), QString::fromLatin1(c.winter));
        EXPECT_EQ(LocalOf("2024-07-15T12:00:00.000Z"), QString::fromLatin1(c.summer));
    }
}

TEST_F(LocalTimeZone, UnsetZoneNamesTheSystemZoneFile)
{
    qunsetenv("TZ");
    ReadLocalTimeZoneOnce();
    EXPECT_EQ(qgetenv("TZ"), QByteArray(":/etc/localtime"));
    // Independent: Qt's own idea of the system's zone for the same instants.
    for (const char* utc : {"2024-01-15T12:00:00.000Z", "2024-07-15T12:00:00.000Z"}) {
        SCOPED_TRACE(utc);
        const QDateTime q = QDateTime::fromString(QString::fromLatin1(utc), Qt::ISODate);
        ASSERT_TRUE(q.isValid());
        const QString expected =
            q.toTimeZone(QTimeZone::systemTimeZone()).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        EXPECT_EQ(LocalOf(utc), expected);
    }
}

} // namespace
