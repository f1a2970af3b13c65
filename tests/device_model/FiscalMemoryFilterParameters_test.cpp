// Record filter parameters: defaults of both uses, range tests, Store and
// Restore through a settings store.

#include "common/Conversions.h"
#include "device_model/FiscalMemoryFilterParameters.h"
#include "device_model/FMRecordCatalogue.h"
#include "support/FMStoreBuilder.h"

#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>

namespace {

// Remembers the order of the written keys.
class OrderedStore : public TMemorySettingsStore {
public:
    // Records each key name in the order it is written, then passes the write on to the memory
    // store, so Restore can read the same values back.
    void WriteValue(const QString& name, const QVariant& value) override
    {
        Keys << name;
        TMemorySettingsStore::WriteValue(name, value);
    }
    QStringList Keys;
};

} // namespace

// The reader and viewer constructors have different defaults. With no bound in force the viewer
// accepts any record number down to INT32_MIN and up to INT32_MAX, and any date.
TEST(FiscalMemoryFilterParameters, DefaultsOfTheTwoUses)
{
    TFiscalMemoryReaderParameters r;
    EXPECT_TRUE(r.UseFromRecordNumber);
    EXPECT_TRUE(r.UseToRecordNumber);
    EXPECT_EQ(r.FromRecordNumber, 1);
    EXPECT_EQ(r.ToRecordNumber, 2000000000);
    EXPECT_FALSE(r.UseFromDateAndTime);
    EXPECT_FALSE(r.UseToDateAndTime);
    EXPECT_EQ(r.RecordTypes, FMInfo().TypeToInt64Type(TFMRecordType::Receipt));
    EXPECT_TRUE(r.SingleRecordType());
    EXPECT_TRUE(r.ClearPreviousData);
    EXPECT_EQ(r.FromDateAndTime, FMStoreBuilder::DateTime(2016, 1, 1));

    TFiscalMemoryViewerParameters v;
    EXPECT_FALSE(v.SingleRecordType());
    EXPECT_EQ(v.RecordTypes, FMInfo().GetInt64MaskForAll());
    EXPECT_TRUE(v.RecordNumberIsInRange(INT32_MIN));
    EXPECT_TRUE(v.RecordNumberIsInRange(INT32_MAX));
    EXPECT_TRUE(v.DateAndTimeIsInRange(0));
    EXPECT_TRUE(v.RecordTypeIsInRange(FMInfo().TypeToInt64Type(TFMRecordType::FiscalModeBeg60)));
    EXPECT_EQ(v.EventsColor, 0xFF000008u);
    EXPECT_EQ(v.HighlightedHiddenColor, 0xFF00000Eu);
    // The upper date bound: midnight starting tomorrow, inclusive.
    EXPECT_EQ(v.ToDateAndTime, std::floor(NowDateTime()) + 1);
    v.UseToDateAndTime = true;
    EXPECT_TRUE(v.DateAndTimeIsInRange(v.ToDateAndTime - 1.0 / 86400000.0));
    EXPECT_TRUE(v.DateAndTimeIsInRange(v.ToDateAndTime));
    EXPECT_FALSE(v.DateAndTimeIsInRange(v.ToDateAndTime + 1.0 / 86400000.0));
}

// The From bounds are inclusive. A record type passes when all its bits lie within the RecordTypes
// mask: with mask 0b0110, 0b0101 fails because bit 0 lies outside, and 0 passes because it has no
// bits.
TEST(FiscalMemoryFilterParameters, RangeTests)
{
    TFiscalMemoryViewerParameters p;
    p.UseFromRecordNumber = true;
    p.FromRecordNumber = 5;
    EXPECT_TRUE(p.RecordNumberIsInRange(5));
    EXPECT_FALSE(p.RecordNumberIsInRange(4));
    EXPECT_FALSE(p.RecordNumberIsInRange(-7));
    p.RecordTypes = 0b0110;
    EXPECT_TRUE(p.RecordTypeIsInRange(0b0100));
    EXPECT_TRUE(p.RecordTypeIsInRange(0b0110));
    EXPECT_FALSE(p.RecordTypeIsInRange(0b1000));
    EXPECT_FALSE(p.RecordTypeIsInRange(0b0101));
    EXPECT_TRUE(p.RecordTypeIsInRange(0));
    p.UseFromDateAndTime = true;
    p.FromDateAndTime = 100.5;
    EXPECT_TRUE(p.DateAndTimeIsInRange(100.5));
    EXPECT_FALSE(p.DateAndTimeIsInRange(100.4));
}

// Store writes 27 keys in a fixed order, checked at its head, at positions 8 to 14 and at its end.
// Font styles are written as separate Underline, Bold and Italic flags. HiddenColor is not among
// the keys, so b keeps its default.
TEST(FiscalMemoryFilterParameters, ViewerStoresTwentySevenValuesInOrderAndRestoresThem)
{
    TFiscalMemoryViewerParameters a;
    a.UseFromRecordNumber = true;
    a.FromRecordNumber = 7;
    a.ToRecordNumber = -3;
    a.UseToDateAndTime = true;
    a.FromDateAndTime = 45000.25;
    a.ToDateAndTime = 45001.75;
    // The top and bottom bits of the 64-bit mask together check that the full width survives the
    // round trip.
    a.RecordTypes = 0x8000000000000001ull;
    a.ColorizeEvents = true;
    a.EventsColor = 0x00123456;
    a.HighlightedEventsColor = 0xFF00000D;
    a.EventsFontStyle = fsBold | fsUnderline;
    a.ColorizeNoLock = true;
    a.NoLockFontStyle = fsItalic;
    a.InvalidCRCColor = 0x00ABCDEF;
    a.HiddenColor = 0x000000FF; // not stored
    OrderedStore s;
    a.Store(s);
    ASSERT_EQ(s.Keys.size(), 27);
    EXPECT_EQ(s.Keys.mid(0, 3), QStringList({"FiscalMemoryViewerUseFromRecordNumber", "FiscalMemoryViewerFromRecordNumber",
                                             "FiscalMemoryViewerUseToRecordNumber"}));
    EXPECT_EQ(s.Keys.mid(8, 7),
              QStringList({"FiscalMemoryViewerRecordTypes", "FiscalMemoryViewerColorizeEvents",
                           "FiscalMemoryViewerEventsColor", "FiscalMemoryViewerHighlightedEventsColor",
                           "FiscalMemoryViewerUnderlineEvents", "FiscalMemoryViewerBoldEvents",
                           "FiscalMemoryViewerItalicEvents"}));
    EXPECT_EQ(s.Keys.last(), QStringLiteral("FiscalMemoryViewerItalicNoLock"));

    TFiscalMemoryViewerParameters b;
    b.Restore(s);
    EXPECT_TRUE(b.UseFromRecordNumber);
    EXPECT_EQ(b.FromRecordNumber, 7);
    EXPECT_EQ(b.ToRecordNumber, -3);
    EXPECT_TRUE(b.UseToDateAndTime);
    EXPECT_EQ(b.FromDateAndTime, 45000.25);
    EXPECT_EQ(b.ToDateAndTime, 45001.75);
    EXPECT_EQ(b.RecordTypes, 0x8000000000000001ull);
    EXPECT_TRUE(b.ColorizeEvents);
    EXPECT_EQ(b.EventsColor, 0x00123456u);
    EXPECT_EQ(b.HighlightedEventsColor, 0xFF00000Du);
    EXPECT_EQ(b.EventsFontStyle, fsBold | fsUnderline);
    EXPECT_TRUE(b.ColorizeNoLock);
    EXPECT_EQ(b.NoLockFontStyle, fsItalic);
    EXPECT_EQ(b.InvalidCRCColor, 0x00ABCDEFu);
    EXPECT_EQ(b.HiddenColor, clWindowText);
}

// The inner scope stores, syncs and destroys the first ini store before a second one opens the
// same file, so b is read from disk.
TEST(FiscalMemoryFilterParameters, ReaderValuesThroughAnIniFile)
{
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("s.ini"));
    TFiscalMemoryReaderParameters a;
    a.UseToRecordNumber = false;
    a.ToRecordNumber = 99;
    a.UseFromDateAndTime = true;
    a.FromDateAndTime = 45123.5;
    a.RecordTypes = FMInfo().TypeToInt64Type(TFMRecordType::DailyReport10);
    a.ClearPreviousData = false;
    {
        TIniSettingsStore s(ini);
        a.Store(s);
        s.Sync();
    }
    TIniSettingsStore s(ini);
    TFiscalMemoryReaderParameters b;
    b.Restore(s);
    EXPECT_FALSE(b.UseToRecordNumber);
    EXPECT_EQ(b.ToRecordNumber, 99);
    EXPECT_TRUE(b.UseFromDateAndTime);
    EXPECT_EQ(b.FromDateAndTime, 45123.5);
    EXPECT_EQ(b.RecordTypes, a.RecordTypes);
    EXPECT_FALSE(b.ClearPreviousData);

    // Never stored: the main window's initial values.
    TMemorySettingsStore empty;
    TFiscalMemoryReaderParameters c;
    c.Restore(empty);
    EXPECT_TRUE(c.UseFromRecordNumber);
    EXPECT_EQ(c.ToRecordNumber, 2000000000);
    EXPECT_EQ(c.FromDateAndTime, 0.0);
    EXPECT_EQ(c.ToDateAndTime, 0.0);
    EXPECT_EQ(c.RecordTypes, 8192u);
    EXPECT_FALSE(c.ClearPreviousData);
}

// Restore reads the fields in order and throws EStoredValueConversionError, naming the key, at the
// first value that cannot be converted. Fields read before it keep their new values, here
// FromRecordNumber = 42.
TEST(FiscalMemoryFilterParameters, AValueOfTheWrongTypeFailsAfterTheEarlierFields)
{
    TMemorySettingsStore s;
    s.WriteValue(QStringLiteral("FiscalMemoryReaderFromRecordNumber"), 42);
    s.WriteValue(QStringLiteral("FiscalMemoryReaderToRecordNumber"), QStringLiteral("many"));
    TFiscalMemoryReaderParameters p;
    try {
        p.Restore(s);
        ADD_FAILURE();
    } catch (const EStoredValueConversionError& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("FiscalMemoryReaderToRecordNumber")));
    }
    EXPECT_EQ(p.FromRecordNumber, 42);
}
