#pragma once
// Which fiscal-memory records are wanted (record numbers, date-times, kinds)
// and how the record list marks events, records with a CRC error, unlocked
// and hidden records.
//
// TFiscalMemoryReaderParameters and TFiscalMemoryViewerParameters fix the two
// uses; each class's constructor applies its own Reset, so a new object starts
// with the defaults of its class.

#include "common/Exception.h"
#include "common/SettingsStore.h"
#include "common/Types.h"
#include "common/UnitText.h"

#include <QString>
#include <QVariant>
#include <cstdint>

// A colour value as the settings keep it: 0x00BBGGRR, or a system colour with
// the high byte 0xFF and the system colour's number in the low byte.
using TColor = uint32_t;
inline constexpr TColor clWindowText = 0xFF000008;
inline constexpr TColor clHighlightText = 0xFF00000E;

// A font style set: bold, italic, underline bits.
using TFontStyles = uint8_t;
inline constexpr TFontStyles fsBold = 1;
inline constexpr TFontStyles fsItalic = 2;
inline constexpr TFontStyles fsUnderline = 4;

// A stored value that does not convert to its field's type.
ORM_DECLARE_EXCEPTION(EStoredValueConversionError, Exception);
extern TUnitText rstrStoredValueConversionError; // %s key, %s value, %s type

// Midnight of 2016-01-01.
inline constexpr TDateTime FMFilterDefaultFromDateAndTime = 42370.0;

class TFiscalMemoryFilterParameters {
public:
    TFiscalMemoryFilterParameters();
    virtual ~TFiscalMemoryFilterParameters() = default;

    // The defaults of the class.
    virtual void Reset();
    // Write or read the values through a settings store; the base keeps none.
    virtual void Store(ISettingsStore& Storage) const;
    virtual void Restore(const ISettingsStore& Storage);

    // Inclusive bounds, each only when in force.
    bool RecordNumberIsInRange(int32_t RecordNumber) const
    {
        return !(UseFromRecordNumber && RecordNumber < FromRecordNumber) &&
               !(UseToRecordNumber && RecordNumber > ToRecordNumber);
    }
    bool DateAndTimeIsInRange(TDateTime DateAndTime) const
    {
        return (!UseFromDateAndTime || DateAndTime >= FromDateAndTime) &&
               (!UseToDateAndTime || DateAndTime <= ToDateAndTime);
    }
    // Every bit of the mask chosen (a mask of 0 always passes).
    bool RecordTypeIsInRange(uint64_t RecordType) const { return (RecordType & RecordTypes) == RecordType; }

    bool UseFromRecordNumber = false;
    int32_t FromRecordNumber = 1;
    bool UseToRecordNumber = false;
    int32_t ToRecordNumber = 2000000000;
    bool UseFromDateAndTime = false;
    TDateTime FromDateAndTime = FMFilterDefaultFromDateAndTime;
    bool UseToDateAndTime = false;
    TDateTime ToDateAndTime = 0;
    uint64_t RecordTypes = 0;

    bool ColorizeEvents = false;
    TColor EventsColor = clWindowText;
    TColor HighlightedEventsColor = clHighlightText;
    TFontStyles EventsFontStyle = 0;
    bool ColorizeInvalidCRC = false;
    TColor InvalidCRCColor = clWindowText;
    TColor HighlightedInvalidCRCColor = clHighlightText;
    TFontStyles InvalidCRCFontStyle = 0;
    bool ColorizeNoLock = false;
    TColor NoLockColor = clWindowText;
    TColor HighlightedNoLockColor = clHighlightText;
    TFontStyles NoLockFontStyle = 0;
    bool ColorizeHidden = false;
    TColor HiddenColor = clWindowText;
    TColor HighlightedHiddenColor = clHighlightText;
    TFontStyles HiddenFontStyle = 0;

    bool ClearPreviousData = true;

    // Exactly one kind may be chosen (set by the classes' Reset).
    bool SingleRecordType() const { return FSingleRecordType; }

protected:
    bool FSingleRecordType = false;

    // Conversions of stored values; a value that does not convert raises
    // EStoredValueConversionError naming the key.
    static bool ReadBool(const ISettingsStore& s, const QString& key, bool def);
    static int32_t ReadInt32(const ISettingsStore& s, const QString& key, int32_t def);
    static int64_t ReadInt64(const ISettingsStore& s, const QString& key, int64_t def);
    static TDateTime ReadDateTime(const ISettingsStore& s, const QString& key, TDateTime def);
};

class TFiscalMemoryReaderParameters : public TFiscalMemoryFilterParameters {
public:
    TFiscalMemoryReaderParameters();
    // Both record-number bounds in force, one kind (Receipt), single kind.
    void Reset() override;
    // The ten "FiscalMemoryReader*" values. A value never stored reads as the
    // initial value the main window's store declares for it.
    void Store(ISettingsStore& Storage) const override;
    void Restore(const ISettingsStore& Storage) override;
};

class TFiscalMemoryViewerParameters : public TFiscalMemoryFilterParameters {
public:
    TFiscalMemoryViewerParameters();
    // Every record passes: no bound, every kind.
    void Reset() override;
    // The 27 "FiscalMemoryViewer*" values. A value never stored leaves its
    // field as it is.
    void Store(ISettingsStore& Storage) const override;
    void Restore(const ISettingsStore& Storage) override;
};
