#pragma once
// The state of the record filter editor without its window: the kinds with
// their marks, the four bounds with the rule that record-number bounds and
// date-time bounds exclude each other, the reader's "delete earlier data"
// switch, what is shown in which mode, and the check OK makes. The editor
// (device_model/gui/FiscalMemoryFilterParametersEditor.h) shows it and hands
// every click to it; tests drive it directly.

#include "common/Types.h"
#include "common/UnitText.h"
#include "device_model/FMRecordTypesList.h"
#include "device_model/FiscalMemoryFilterParameters.h"

#include <QString>
#include <cstdint>

// Texts of unit "FiscalMemory.Filter.Parameters.Editor".
extern TUnitText rstrFMFilterViewerCaption; // "Filtr zapisów"
extern TUnitText rstrFMFilterReaderCaption; // "Odczytywane zapisy"

enum class TFMFilterBound { FromRecordNumber, ToRecordNumber, FromDateAndTime, ToDateAndTime };

class TFiscalMemoryFilterEditorState {
public:
    // Every kind of the catalogue, unmarked; several kinds may be marked.
    TFiscalMemoryFilterEditorState();

    // The parameters in: reader parameters (one kind) switch to single
    // choice for good. The bounds are set in the order from number, to
    // number, from date, to date, each with the exclusion rule, so when both
    // kinds are in force the date bounds win.
    void Load(const TFiscalMemoryFilterParameters& Parameters);
    // The parameters out; a record number that is no number reads 0, one
    // outside the 32-bit range its low 32 bits (Check refuses it first).
    void Store(TFiscalMemoryFilterParameters& Parameters) const;
    // The defaults of the current mode (viewer or reader parameters).
    void ResetToDefaults();

    // ---- Kinds -------------------------------------------------------------------
    const TRecordTypesList& RecordTypes() const { return FRecordTypes; }
    bool AllowMultiCheck() const { return FAllowMultiCheck; }
    int CurrentRow() const { return FCurrentRow; }
    // A click on a line (or the space key on the current line): several
    // kinds: the line's mark toggles; one kind: the line becomes the only
    // marked one. A row outside the list leaves the marks to the rule alone.
    void ClickRecordType(int Row);
    void SelectAll();
    void SelectNone();
    // "Wszystkie" and "Żadne" are shown for several kinds only; the switch
    // "Usuń dane…" for the reader's one kind only.
    bool SelectButtonsVisible() const { return FAllowMultiCheck; }
    bool ClearPreviousDataVisible() const { return !FAllowMultiCheck; }
    // The form's title: the viewer's record filter, or the records a read
    // asks for (one kind).
    QString WindowTitle() const;

    // ---- Bounds --------------------------------------------------------------------
    bool Use(TFMFilterBound Bound) const { return FUse[int(Bound)]; }
    // Switching a record-number bound on switches both date bounds off and
    // the other way round; switching off changes nothing else.
    void SetUse(TFMFilterBound Bound, bool Value);
    QString FromRecordNumberText;
    QString ToRecordNumberText;
    TDateTime FromDateAndTime = 0;
    TDateTime ToDateAndTime = 0;
    bool ClearPreviousData = false;

    // OK: true when the values can be taken; false when a record-number bound
    // in force holds a number outside the 32-bit range (that bound in Field,
    // its text trimmed in Text).
    bool Check(TFMFilterBound& Field, QString& Text) const;
    // The caption of a bound's switch.
    static QString Caption(TFMFilterBound Bound);
    // A record number as typed; false when it is no number (Value 0). InRange
    // tells whether it fits 32 bits; outside, Value holds the low 32 bits.
    static bool ParseRecordNumber(const QString& Text, int32_t& Value, bool& InRange);

private:
    TRecordTypesList FRecordTypes;
    bool FAllowMultiCheck = true;
    int FCurrentRow = -1;
    bool FUse[4] = {false, false, false, false};
};
