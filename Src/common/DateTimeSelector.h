#pragma once
// The date/time picker without widgets: the selector's boxes
// (TDateTimeSelectorModel) and the pop-up in which a value is chosen field by
// field on pages of buttons (TDateTimeFormModel). The widgets in
// common/gui/DateTimeSelector.h only show these and pass clicks on.
//
// Values are whole seconds; the empty value is EmptyDateTime (-1.0). The
// picker's texts are fixed Polish texts and are not translated.

#include "common/Types.h"

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <vector>

class QObject;

enum class TDataType { dtDate = 0, dtTime = 1, dtDateTime = 2 };

inline constexpr TDateTime EmptyDateTime = -1.0;

enum class TDateTimeField { Year = 0, Month, Day, Hour, Minute, Second };

// Sender (the clicked button, the selector, or null) and the field's new value
// (-1 for none).
using TOnDataEnter = std::function<void(QObject* Sender, int Value)>;

bool DataTypeHasDate(TDataType t);
bool DataTypeHasTime(TDataType t);

// ---- The selector ------------------------------------------------------------

class TDateTimeSelectorModel {
public:
    // 113 x 24, dtDate, 2016-01-01, CanBeEmpty false.
    TDateTimeSelectorModel();

    static int DefaultWidth(TDataType t); // 113, 97, 214
    static TDateTime DefaultDateTime();   // 2016-01-01 00:00:00

    TDataType DataType() const { return FDataType; }
    // Rebuilds the boxes of `t`, keeps the default width of the data type when
    // the width was the default one, and keeps the value as far as the new
    // fields can hold it.
    void SetDataType(TDataType t);

    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    // Followed by the layout of the boxes.
    void SetSize(int width, int height);

    bool HasBox(TDateTimeField f) const { return FHasBox[static_cast<size_t>(f)]; }
    QString BoxText(TDateTimeField f) const { return FText[static_cast<size_t>(f)]; }
    QRect BoxRect(TDateTimeField f) const { return FRect[static_cast<size_t>(f)]; }

    // The value the boxes make; EmptyDateTime when a box is blank or the boxes
    // do not make a date or time that exists.
    TDateTime DateTime() const;
    // Shows the fields of `value` (blank for EmptyDateTime); OnChange fires
    // once per field of the data type, with the selector as sender.
    void SetDateTime(TDateTime value);
    void Clear() { SetDateTime(EmptyDateTime); }
    bool IsEmpty() const { return DateTime() == EmptyDateTime; }

    bool CanBeEmpty() const { return FCanBeEmpty; }
    void SetCanBeEmpty(bool v) { FCanBeEmpty = v; }

    // YearEnter ... SecondEnter: shows one field, then fires OnChange with the
    // given sender (also when the data type has no box for the field).
    void FieldEnter(TDateTimeField f, QObject* sender, int value);

    // Fired after every field shown.
    std::function<void(QObject* Sender)> OnChange;
    // The object passed as sender by SetDateTime (the selector widget).
    QObject* Self = nullptr;

    // Where the pop-up of `popup` size goes for a selector at `selector`
    // (screen coordinates): below it, or above it when it would not end within
    // `workArea`; then moved to lie fully within `workArea`.
    static QPoint PopupPosition(const QRect& selector, const QSize& popup, const QRect& workArea);

private:
    void Layout();

    TDataType FDataType = TDataType::dtDateTime;
    int FWidth = 113;
    int FHeight = 24;
    bool FCanBeEmpty = false;
    std::array<bool, 6> FHasBox{};
    std::array<QString, 6> FText;
    std::array<QRect, 6> FRect;
};

// ---- The pop-up ---------------------------------------------------------------

enum class TDateTimePage { Years = 0, Months, Days, Hours, Minutes, Seconds };

struct TPageButton {
    int Value;       // the button's Tag
    QString Caption;
    QRect Rect;      // within the page
};

struct TDaysHeader {
    QString Caption;
    QRect Rect;
};

class TDateTimeFormModel {
public:
    // Creation: fields 0, Min 2016-01-01 00:00:00, Max 2050-12-31 23:59:59,
    // events cleared, data type dtDateTime. `pageWidth`/`pageHeight` are the
    // client size of the pages; the grid margins are taken from them.
    explicit TDateTimeFormModel(int pageWidth = 405, int pageHeight = 260);

    static QStringList MonthNames();

    // ---- State -----------------------------------------------------------
    int Year = 0, Month = 0, Day = 0, Hour = 0, Minute = 0, Second = 0;
    int Milisecond = 0;

    TDataType DataType() const { return FDataType; }
    // Shows the pages of the data type, the caption of SetNow, the Years (or
    // Hours) page.
    void SetDataType(TDataType t);

    TDateTime MinDateTime() const { return FMin; }
    void SetMinDateTime(TDateTime v) { FMin = v; }
    TDateTime MaxDateTime() const { return FMax; }
    void SetMaxDateTime(TDateTime v) { FMax = v; }

    bool ClearVisible = true;
    bool DataPanelVisible = true;

    // The value of the data type's fields, EmptyDateTime unless complete and
    // valid; writing sets the fields, marks their pages, fires their events
    // and enables OK by the validity of the new value.
    TDateTime DateTime() const;
    void SetDateTime(TDateTime value);

    bool IsDateValid() const;
    bool IsTimeValid() const;
    // Valid for the data type (both tests for dtDateTime).
    bool IsValueValid() const;

    bool PageVisible(TDateTimePage p) const;
    TDateTimePage ActivePage() const { return FActive; }
    // The button of the page that is down, -1 for none.
    int DownValue(TDateTimePage p) const { return FDown[static_cast<size_t>(p)]; }
    bool OkEnabled() const { return FOkEnabled; }
    QString SetNowCaption() const;
    // "DD-MM-RRRR GG:MM:SS" with the chosen fields; valid for the colour.
    QString DataPanelText() const { return FPanelText; }
    bool DataPanelValid() const { return FPanelValid; }

    // ---- Pages -------------------------------------------------------------
    int XMargin() const { return FXMargin; }
    int YMargin() const { return FYMargin; }
    // The buttons of Years, Months, Hours, Minutes or Seconds.
    std::vector<TPageButton> PageButtons(TDateTimePage p) const;
    // The Days page as last built (empty before).
    const std::vector<TPageButton>& DayButtons() const { return FDayButtons; }
    const std::vector<TDaysHeader>& DayHeader() const { return FDayHeader; }
    // Weekday of the 1st (Monday 0 .. Sunday 6), days of the month and week
    // rows; false for a month that does not exist.
    static bool MonthShape(int year, int month, int& first, int& days, int& weeks);

    // ---- Handlers ----------------------------------------------------------
    // A click on a page button (YearClick ... SecondClick).
    void ButtonClick(TDateTimePage p, int value, QObject* sender);
    void SetNowClick(TDateTime now);
    void SetMinClick() { SetDateTime(FMin); }
    void SetMaxClick() { SetDateTime(FMax); }
    void ClearClick();
    void OKClick() { FCloseRequested = true; }
    // Esc acts as OK (also when OK is disabled); true when the key was handled.
    bool KeyDown(int key);
    // A page chosen by its tab: refused while the value is not valid.
    bool TabChange(TDateTimePage p);

    // Set by the handlers that close the pop-up.
    bool CloseRequested() const { return FCloseRequested; }
    // The close result: accepted exactly when the value is valid.
    bool CloseAccepted() const { return IsValueValid(); }

    TOnDataEnter OnYearEnter, OnMonthEnter, OnDayEnter, OnHourEnter, OnMinuteEnter, OnSecondEnter;

    // Called after the pages' state changed (to refresh a view).
    std::function<void()> OnStateChanged;

private:
    int& FieldRef(TDateTimeField f);
    const TOnDataEnter& Event(TDateTimeField f) const;
    void SetField(TDateTimeField f, int value, QObject* sender);
    void Mark(TDateTimePage p, int value);
    bool HasButton(TDateTimePage p, int value) const;
    void CalendarChange();
    void BuildDays();
    void RefreshDataPanel();
    void Changed();

    int FPageWidth, FPageHeight;
    int FXMargin = 0, FYMargin = 0;
    TDataType FDataType = TDataType::dtDateTime;
    TDateTime FMin, FMax;
    TDateTimePage FActive = TDateTimePage::Years;
    std::array<int, 6> FDown{-1, -1, -1, -1, -1, -1};
    bool FOkEnabled = true;
    bool FCloseRequested = false;
    QString FPanelText;
    bool FPanelValid = false;
    std::vector<TPageButton> FDayButtons;
    std::vector<TDaysHeader> FDayHeader;
};
