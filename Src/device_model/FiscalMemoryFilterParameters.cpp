/*
 * Holds the record filter's defaults and reads and writes it through an ISettingsStore. The base
 * Reset sets every field; the reader and viewer Reset call it first and then override the bounds,
 * the kind mask and the single-kind flag. Restore goes through ReadBool, ReadInt32, ReadInt64 and
 * ReadDateTime. These accept the typed QVariant or its text and otherwise throw
 * EStoredValueConversionError naming the key. Reader keys fall back to fixed values, viewer keys
 * to the field's current value.
 */
#include "device_model/FiscalMemoryFilterParameters.h"

#include "common/Conversions.h"
#include "common/Format.h"
#include "device_model/FMRecordCatalogue.h"

#include <cmath>
#include <limits>

TUnitText rstrStoredValueConversionError{"FiscalMemory.Filter.Parameters",
                                         "Zapisana wartość %s (\"%s\") nie jest wartością typu %s."};

namespace {

[[noreturn]] void ConversionError(const QString& key, const QVariant& v, const char* type)
{
    // The three %s receive, in order, the key, the value as text and the expected type name.
    throw EStoredValueConversionError(Format(rstrStoredValueConversionError, key, v.toString(), QString::fromLatin1(type)));
}

void StoreStyle(ISettingsStore& s, const QString& group, TFontStyles style)
{
    // Each style bit goes to its own boolean key, such as "FiscalMemoryViewerBoldEvents", built in
    // the same order of parts that Restore reads.
    s.WriteValue(QStringLiteral("FiscalMemoryViewerUnderline") + group, (style & fsUnderline) != 0);
    s.WriteValue(QStringLiteral("FiscalMemoryViewerBold") + group, (style & fsBold) != 0);
    s.WriteValue(QStringLiteral("FiscalMemoryViewerItalic") + group, (style & fsItalic) != 0);
}

} // namespace

// ---------------------------------------------------------------------------
// Conversions of stored values

bool TFiscalMemoryFilterParameters::ReadBool(const ISettingsStore& s, const QString& key, bool def)
{
    // A typed bool is taken as is. Otherwise the trimmed text may be "true" or "false" in any
    // case, or an integer where any nonzero value is true: " 2 " gives true, and "yes" throws.
    const QVariant v = s.ReadValue(key, def);
    if (v.typeId() == QMetaType::Bool)
        return v.toBool();
    const QString t = v.toString().trimmed();
    if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return false;
    bool ok = false;
    const qlonglong n = t.toLongLong(&ok);
    if (!ok)
        ConversionError(key, v, "Boolean");
    return n != 0;
}

int64_t TFiscalMemoryFilterParameters::ReadInt64(const ISettingsStore& s, const QString& key, int64_t def)
{
    const QVariant v = s.ReadValue(key, QVariant::fromValue<qlonglong>(def));
    bool ok = false;
    qlonglong n = 0;
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? 1 : 0;
    // A ULongLong variant is reinterpreted bit for bit, so 0x8000000000000000 becomes the int64
    // minimum.
    if (v.typeId() == QMetaType::ULongLong) {
        // A 64-bit mask with the top bit set.
        return int64_t(v.toULongLong());
    }
    // The text is tried as signed, then as unsigned. "18446744073709551615" fails the first,
    // passes the second and returns -1, which is all 64 bits set. A text that is neither throws.
    n = v.toString().trimmed().toLongLong(&ok);
    if (!ok) {
        const qulonglong u = v.toString().trimmed().toULongLong(&ok);
        if (!ok)
            ConversionError(key, v, "Int64");
        n = qlonglong(u);
    }
    return n;
}

int32_t TFiscalMemoryFilterParameters::ReadInt32(const ISettingsStore& s, const QString& key, int32_t def)
{
    // Values from the int32 minimum up to the uint32 maximum are accepted and their low 32 bits
    // kept. So 4278190088 (clWindowText as unsigned) and -16777208 both give -16777208. Anything
    // wider throws, with the stored value read again for the message.
    const int64_t n = ReadInt64(s, key, def);
    // A colour may come back as its unsigned 32-bit form.
    if (n < std::numeric_limits<int32_t>::min() || n > int64_t(std::numeric_limits<uint32_t>::max()))
        ConversionError(key, s.ReadValue(key, def), "Integer");
    return int32_t(uint32_t(n));
}

TDateTime TFiscalMemoryFilterParameters::ReadDateTime(const ISettingsStore& s, const QString& key, TDateTime def)
{
    const QVariant v = s.ReadValue(key, def);
    bool ok = false;
    double d = 0;
    // A typed double is used directly, anything else as trimmed text. A text that fails to parse,
    // a NaN or an infinite value throws.
    if (v.typeId() == QMetaType::Double)
        d = v.toDouble(&ok);
    else
        d = v.toString().trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(d))
        ConversionError(key, v, "TDateTime");
    return d;
}

// ---------------------------------------------------------------------------
// TFiscalMemoryFilterParameters

TFiscalMemoryFilterParameters::TFiscalMemoryFilterParameters()
{
    // This is explicitly the base Reset. A derived object gets it here and then again from its own
    // Reset.
    TFiscalMemoryFilterParameters::Reset();
}

void TFiscalMemoryFilterParameters::Reset()
{
    UseFromRecordNumber = false;
    FromRecordNumber = 1;
    UseToRecordNumber = false;
    ToRecordNumber = 2000000000;
    UseFromDateAndTime = false;
    FromDateAndTime = FMFilterDefaultFromDateAndTime;
    UseToDateAndTime = false;
    // The whole-day part of now plus one: a now of 45000.6 gives 45001.0.
    ToDateAndTime = std::floor(NowDateTime()) + 1;
    // Every kind the catalogue knows; the reader's Reset narrows it.
    RecordTypes = FMInfo().GetInt64MaskForAll();
    ColorizeEvents = false;
    EventsColor = clWindowText;
    HighlightedEventsColor = clHighlightText;
    EventsFontStyle = 0;
    ColorizeInvalidCRC = false;
    InvalidCRCColor = clWindowText;
    HighlightedInvalidCRCColor = clHighlightText;
    InvalidCRCFontStyle = 0;
    ColorizeNoLock = false;
    NoLockColor = clWindowText;
    HighlightedNoLockColor = clHighlightText;
    NoLockFontStyle = 0;
    ColorizeHidden = false;
    HiddenColor = clWindowText;
    HighlightedHiddenColor = clHighlightText;
    HiddenFontStyle = 0;
    // True here and kept by both derived Reset methods; only the reader's Restore falls back to
    // false.
    ClearPreviousData = true;
    FSingleRecordType = false;
}

void TFiscalMemoryFilterParameters::Store(ISettingsStore&) const {}

void TFiscalMemoryFilterParameters::Restore(const ISettingsStore&) {}

// ---------------------------------------------------------------------------
// TFiscalMemoryReaderParameters

TFiscalMemoryReaderParameters::TFiscalMemoryReaderParameters()
{
    // The base constructor's Reset runs first, then this class's own, which runs the base one
    // again before overriding.
    TFiscalMemoryReaderParameters::Reset();
}

void TFiscalMemoryReaderParameters::Reset()
{
    // Base defaults come first, so only the fields below differ from them.
    TFiscalMemoryFilterParameters::Reset();
    UseFromRecordNumber = true;
    UseToRecordNumber = true;
    FSingleRecordType = true;
    // A single kind's bit, matching FSingleRecordType.
    RecordTypes = FMInfo().TypeToInt64Type(TFMRecordType::Receipt);
}

void TFiscalMemoryReaderParameters::Store(ISettingsStore& s) const
{
    s.WriteValue(QStringLiteral("FiscalMemoryReaderUseFromRecordNumber"), UseFromRecordNumber);
    s.WriteValue(QStringLiteral("FiscalMemoryReaderFromRecordNumber"), FromRecordNumber);
    s.WriteValue(QStringLiteral("FiscalMemoryReaderUseToRecordNumber"), UseToRecordNumber);
    s.WriteValue(QStringLiteral("FiscalMemoryReaderToRecordNumber"), ToRecordNumber);
    s.WriteValue(QStringLiteral("FiscalMemoryReaderUseFromDateAndTime"), UseFromDateAndTime);
    s.WriteValue(QStringLiteral("FiscalMemoryReaderFromDateAndTime"), FromDateAndTime);
    s.WriteValue(QStringLiteral("FiscalMemoryReaderUseToDateAndTime"), UseToDateAndTime);
    s.WriteValue(QStringLiteral("FiscalMemoryReaderToDateAndTime"), ToDateAndTime);
    // The mask is written as a signed 64-bit value, so a mask with the top bit set is stored
    // negative. ReadInt64 and the uint64_t cast in Restore give the same bits back.
    s.WriteValue(QStringLiteral("FiscalMemoryReaderRecordTypes"), QVariant::fromValue<qlonglong>(int64_t(RecordTypes)));
    s.WriteValue(QStringLiteral("FiscalMemoryReaderClearPreviousData"), ClearPreviousData);
}

void TFiscalMemoryReaderParameters::Restore(const ISettingsStore& s)
{
    // The initial values the main window's store declares for these keys.
    UseFromRecordNumber = ReadBool(s, QStringLiteral("FiscalMemoryReaderUseFromRecordNumber"), true);
    // Each fallback is a constant, so Restore overwrites every field whatever Reset set before.
    FromRecordNumber = ReadInt32(s, QStringLiteral("FiscalMemoryReaderFromRecordNumber"), 1);
    UseToRecordNumber = ReadBool(s, QStringLiteral("FiscalMemoryReaderUseToRecordNumber"), true);
    ToRecordNumber = ReadInt32(s, QStringLiteral("FiscalMemoryReaderToRecordNumber"), 2000000000);
    UseFromDateAndTime = ReadBool(s, QStringLiteral("FiscalMemoryReaderUseFromDateAndTime"), false);
    FromDateAndTime = ReadDateTime(s, QStringLiteral("FiscalMemoryReaderFromDateAndTime"), 0);
    UseToDateAndTime = ReadBool(s, QStringLiteral("FiscalMemoryReaderUseToDateAndTime"), false);
    ToDateAndTime = ReadDateTime(s, QStringLiteral("FiscalMemoryReaderToDateAndTime"), 0);
    RecordTypes = uint64_t(ReadInt64(s, QStringLiteral("FiscalMemoryReaderRecordTypes"), 8192));
    ClearPreviousData = ReadBool(s, QStringLiteral("FiscalMemoryReaderClearPreviousData"), false);
}

// ---------------------------------------------------------------------------
// TFiscalMemoryViewerParameters

TFiscalMemoryViewerParameters::TFiscalMemoryViewerParameters()
{
    TFiscalMemoryViewerParameters::Reset();
}

void TFiscalMemoryViewerParameters::Reset()
{
    TFiscalMemoryFilterParameters::Reset();
    FSingleRecordType = false;
    RecordTypes = FMInfo().GetInt64MaskForAll();
}

void TFiscalMemoryViewerParameters::Store(ISettingsStore& s) const
{
    // Each key is this prefix plus a fixed part. The 9 bound and mask values plus 6 values for
    // each of the three groups make 27.
    const QString p = QStringLiteral("FiscalMemoryViewer");
    s.WriteValue(p + QStringLiteral("UseFromRecordNumber"), UseFromRecordNumber);
    s.WriteValue(p + QStringLiteral("FromRecordNumber"), FromRecordNumber);
    s.WriteValue(p + QStringLiteral("UseToRecordNumber"), UseToRecordNumber);
    s.WriteValue(p + QStringLiteral("ToRecordNumber"), ToRecordNumber);
    s.WriteValue(p + QStringLiteral("UseFromDateAndTime"), UseFromDateAndTime);
    s.WriteValue(p + QStringLiteral("FromDateAndTime"), FromDateAndTime);
    s.WriteValue(p + QStringLiteral("UseToDateAndTime"), UseToDateAndTime);
    s.WriteValue(p + QStringLiteral("ToDateAndTime"), ToDateAndTime);
    s.WriteValue(p + QStringLiteral("RecordTypes"), QVariant::fromValue<qlonglong>(int64_t(RecordTypes)));
    const struct {
        const char* Name;
        bool Colorize;
        TColor Color, Highlighted;
        TFontStyles Style;
    } groups[] = {{"Events", ColorizeEvents, EventsColor, HighlightedEventsColor, EventsFontStyle},
                  {"InvalidCRC", ColorizeInvalidCRC, InvalidCRCColor, HighlightedInvalidCRCColor, InvalidCRCFontStyle},
                  {"NoLock", ColorizeNoLock, NoLockColor, HighlightedNoLockColor, NoLockFontStyle}};
    // Each group writes its Colorize flag, both colours and, through StoreStyle, three style bits.
    for (const auto& g : groups) {
        const QString n = QString::fromLatin1(g.Name);
        s.WriteValue(p + QStringLiteral("Colorize") + n, g.Colorize);
        // Colours are written as int32_t, so system colours such as clWindowText are stored
        // negative. ReadInt32 accepts both forms.
        s.WriteValue(p + n + QStringLiteral("Color"), int32_t(g.Color));
        s.WriteValue(p + QStringLiteral("Highlighted") + n + QStringLiteral("Color"), int32_t(g.Highlighted));
        StoreStyle(s, n, g.Style);
    }
}

void TFiscalMemoryViewerParameters::Restore(const ISettingsStore& s)
{
    const QString p = QStringLiteral("FiscalMemoryViewer");
    // Each fallback is the field's current value, unlike the reader's constants.
    UseFromRecordNumber = ReadBool(s, p + QStringLiteral("UseFromRecordNumber"), UseFromRecordNumber);
    FromRecordNumber = ReadInt32(s, p + QStringLiteral("FromRecordNumber"), FromRecordNumber);
    UseToRecordNumber = ReadBool(s, p + QStringLiteral("UseToRecordNumber"), UseToRecordNumber);
    ToRecordNumber = ReadInt32(s, p + QStringLiteral("ToRecordNumber"), ToRecordNumber);
    UseFromDateAndTime = ReadBool(s, p + QStringLiteral("UseFromDateAndTime"), UseFromDateAndTime);
    FromDateAndTime = ReadDateTime(s, p + QStringLiteral("FromDateAndTime"), FromDateAndTime);
    UseToDateAndTime = ReadBool(s, p + QStringLiteral("UseToDateAndTime"), UseToDateAndTime);
    ToDateAndTime = ReadDateTime(s, p + QStringLiteral("ToDateAndTime"), ToDateAndTime);
    RecordTypes = uint64_t(ReadInt64(s, p + QStringLiteral("RecordTypes"), int64_t(RecordTypes)));
    // The members are references, so one loop writes straight into each group's fields.
    struct Group {
        const char* Name;
        bool& Colorize;
        TColor& Color;
        TColor& Highlighted;
        TFontStyles& Style;
    } groups[] = {{"Events", ColorizeEvents, EventsColor, HighlightedEventsColor, EventsFontStyle},
                  {"InvalidCRC", ColorizeInvalidCRC, InvalidCRCColor, HighlightedInvalidCRCColor, InvalidCRCFontStyle},
                  {"NoLock", ColorizeNoLock, NoLockColor, HighlightedNoLockColor, NoLockFontStyle}};
    for (Group& g : groups) {
        const QString n = QString::fromLatin1(g.Name);
        g.Colorize = ReadBool(s, p + QStringLiteral("Colorize") + n, g.Colorize);
        g.Color = TColor(ReadInt32(s, p + n + QStringLiteral("Color"), int32_t(g.Color)));
        g.Highlighted = TColor(ReadInt32(s, p + QStringLiteral("Highlighted") + n + QStringLiteral("Color"),
                                         int32_t(g.Highlighted)));
        // Each bit falls back to its old bit. The style is rebuilt from these three bits only, so
        // any other bit of the old style is dropped.
        const TFontStyles old = g.Style;
        TFontStyles style = 0;
        if (ReadBool(s, p + QStringLiteral("Underline") + n, old & fsUnderline))
            style |= fsUnderline;
        if (ReadBool(s, p + QStringLiteral("Bold") + n, old & fsBold))
            style |= fsBold;
        if (ReadBool(s, p + QStringLiteral("Italic") + n, old & fsItalic))
            style |= fsItalic;
        g.Style = style;
    }
}
