/*
 * Two models behind a date and time picker. TDateTimeSelectorModel keeps the texts and rectangles
 * of up to six boxes (year, month, day, hour, minute, second) and converts between them and a
 * TDateTime. TDateTimeFormModel drives a popup of button pages, walking from Years through Seconds
 * as buttons are clicked and raising FCloseRequested once a whole valid value is picked.
 * DataTypeHasDate and DataTypeHasTime decide which fields apply to a data type. In both models a
 * value that is EmptyDateTime or does not decode sets every field to -1 (shown empty). Field
 * events pass changes on, and TDateTimeFormModel reports each finished step through
 * OnStateChanged.
 */
#include "common/DateTimeSelector.h"

#include "common/Conversions.h"
#include "common/Format.h"
#include "common/UnitText.h"

#include <QDate>
#include <qnamespace.h>
#include <algorithm>
#include <cmath>

// The caption of the button that sets the current moment: today for a date,
// now for a time.
TUnitText rstrSetNowToday{"DateTimeSelector", "Dzisiaj"};
TUnitText rstrSetNowNow{"DateTimeSelector", "Teraz"};

namespace {

// Turns a field into an index of FHasBox, FText and FRect.
constexpr size_t Idx(TDateTimeField f)
{
    return static_cast<size_t>(f);
}

// Turns a page into an index of FDown.
constexpr size_t Idx(TDateTimePage p)
{
    return static_cast<size_t>(p);
}

// Rounds halves to even, as the layout of the boxes always has.
int RoundPx(double v)
{
    return static_cast<int>(std::nearbyint(v));
}

// EmptyDateTime counts as no value even where it would decode, so callers fill every field with
// -1.
bool DecodeValue(TDateTime v, TDateTimeParts& p)
{
    return v != EmptyDateTime && TryDecodeDateTime(v, p);
}

// DateTime() and ClearClick() rely on the fields being numbered 0..5 in this order, date fields
// first.
constexpr TDateTimeField DateFields[] = {TDateTimeField::Year, TDateTimeField::Month, TDateTimeField::Day};
constexpr TDateTimeField TimeFields[] = {TDateTimeField::Hour, TDateTimeField::Minute, TDateTimeField::Second};

// Relies on each page sharing its number with its field; ButtonClick casts the other way.
TDateTimePage PageOf(TDateTimeField f)
{
    return static_cast<TDateTimePage>(static_cast<int>(f));
}

} // namespace

// dtDateTime counts as having both a date and a time.
bool DataTypeHasDate(TDataType t)
{
    return t == TDataType::dtDate || t == TDataType::dtDateTime;
}

bool DataTypeHasTime(TDataType t)
{
    return t == TDataType::dtTime || t == TDataType::dtDateTime;
}

// ---- TDateTimeSelectorModel ---------------------------------------------------

TDateTimeSelectorModel::TDateTimeSelectorModel()
{
    // Taken as dtDateTime first, so setting dtDate builds the date boxes.
    FDataType = TDataType::dtDateTime;
    SetDataType(TDataType::dtDate);
    // The boxes then read "2016", "01", "01".
    SetDateTime(DefaultDateTime());
}

// The widths at which Layout's scale k is 1; any other value falls back to the date width.
int TDateTimeSelectorModel::DefaultWidth(TDataType t)
{
    switch (t) {
    case TDataType::dtDate:
        return 113;
    case TDataType::dtTime:
        return 97;
    case TDataType::dtDateTime:
        return 214;
    }
    return 113;
}

// d stays 0 if encoding fails, which cannot happen for this fixed date.
TDateTime TDateTimeSelectorModel::DefaultDateTime()
{
    TDateTime d = 0;
    TryEncodeDate(2016, 1, 1, d);
    return d;
}

// The value is read under the old type before the texts are cleared, then written back under the
// new one. Switching dtDate to dtTime puts the date's zero time of day in the boxes ("00", "00",
// "00"); an unparsable old value leaves every box empty. A custom width is kept; only a width
// equal to the old default follows the new default.
void TDateTimeSelectorModel::SetDataType(TDataType t)
{
    if (t == FDataType)
        return;
    const bool defaultWidth = FWidth == DefaultWidth(FDataType);
    const TDateTime value = DateTime();
    FDataType = t;
    FHasBox.fill(false);
    FText.fill(QString());
    FRect.fill(QRect());
    if (DataTypeHasDate(t))
        for (TDateTimeField f : DateFields)
            FHasBox[Idx(f)] = true;
    if (DataTypeHasTime(t))
        for (TDateTimeField f : TimeFields)
            FHasBox[Idx(f)] = true;
    if (defaultWidth)
        FWidth = DefaultWidth(t);
    Layout();
    SetDateTime(value);
}

// The texts stay as they are; only the rectangles change.
void TDateTimeSelectorModel::SetSize(int width, int height)
{
    FWidth = width;
    FHeight = height;
    Layout();
}

// Each box after the first starts one pixel left of the previous right edge, so their borders
// overlap, and the last box of each group is cut to FWidth. Example at 214 for dtDateTime: Year
// 0..49, Month 48..81, Day 80..113, Hour from 117, Minute 149..182, Second 181 wide min(33, 33),
// ending at 214.
void TDateTimeSelectorModel::Layout()
{
    const double k = static_cast<double>(FWidth) / DefaultWidth(FDataType);
    const int w49 = RoundPx(49 * k);
    const int w33 = RoundPx(33 * k);
    auto place = [&](TDateTimeField f, int left, int width) {
        FRect[Idx(f)] = QRect(left, 0, width, FHeight);
        return left + width; // right edge
    };
    int right = 0;
    if (DataTypeHasDate(FDataType)) {
        right = place(TDateTimeField::Year, 0, w49);
        right = place(TDateTimeField::Month, right - 1, w33);
        right = place(TDateTimeField::Day, right - 1, std::min(w33, FWidth - (right - 1)));
    }
    if (DataTypeHasTime(FDataType)) {
        const int hourLeft = FDataType == TDataType::dtTime ? 0 : right + 4;
        right = place(TDateTimeField::Hour, hourLeft, w33);
        right = place(TDateTimeField::Minute, right - 1, w33);
        place(TDateTimeField::Second, right - 1, std::min(w33, FWidth - (right - 1)));
    }
}

// Each box present must hold an integer after trimming; one empty or non-numeric box gives
// EmptyDateTime. Milliseconds are always 0.
TDateTime TDateTimeSelectorModel::DateTime() const
{
    int v[6] = {-1, -1, -1, -1, -1, -1};
    for (size_t i = 0; i < 6; ++i) {
        if (!FHasBox[i])
            continue;
        bool ok = false;
        v[i] = FText[i].trimmed().toInt(&ok);
        if (!ok)
            return EmptyDateTime;
    }
    TDateTime date = 0, time = 0;
    // A date that does not exist, such as 2016-02-30, gives EmptyDateTime.
    if (DataTypeHasDate(FDataType) && !TryEncodeDate(v[0], v[1], v[2], date))
        return EmptyDateTime;
    if (DataTypeHasTime(FDataType) && !TryEncodeTime(v[3], v[4], v[5], 0, time))
        return EmptyDateTime;
    // Date and time were checked separately above, so the combined encoding is not checked again.
    if (FDataType == TDataType::dtDateTime) {
        TDateTime dt = 0;
        TryEncodeDateTime({v[0], v[1], v[2], v[3], v[4], v[5], 0}, dt);
        return dt;
    }
    return FDataType == TDataType::dtDate ? date : time;
}

// Each box present gets a FieldEnter call, so OnChange fires up to six times, each time with Self
// as sender.
void TDateTimeSelectorModel::SetDateTime(TDateTime value)
{
    TDateTimeParts p;
    const bool ok = DecodeValue(value, p);
    if (DataTypeHasDate(FDataType)) {
        FieldEnter(TDateTimeField::Year, Self, ok ? p.Year : -1);
        FieldEnter(TDateTimeField::Month, Self, ok ? p.Month : -1);
        FieldEnter(TDateTimeField::Day, Self, ok ? p.Day : -1);
    }
    if (DataTypeHasTime(FDataType)) {
        FieldEnter(TDateTimeField::Hour, Self, ok ? p.Hour : -1);
        FieldEnter(TDateTimeField::Minute, Self, ok ? p.Minute : -1);
        FieldEnter(TDateTimeField::Second, Self, ok ? p.Second : -1);
    }
}

// Year, month and day are empty at 0 or below; time fields only below 0, since 0 is a valid hour,
// minute or second. The year is padded to four digits, so 5 gives "0005". OnChange fires even when
// the field has no box.
void TDateTimeSelectorModel::FieldEnter(TDateTimeField f, QObject* sender, int value)
{
    if (FHasBox[Idx(f)]) {
        QString text;
        switch (f) {
        case TDateTimeField::Year:
            text = value <= 0 ? QString() : Format(QStringLiteral("%.4d"), value);
            break;
        case TDateTimeField::Month:
        case TDateTimeField::Day:
            text = value <= 0 ? QString() : Format(QStringLiteral("%.2d"), value);
            break;
        default:
            text = value < 0 ? QString() : Format(QStringLiteral("%.2d"), value);
            break;
        }
        FText[Idx(f)] = text;
    }
    if (OnChange)
        OnChange(sender);
}

// Opens below the selector, above it when the bottom of the work area would be crossed, then
// clamps into the work area. Example: selector top 700, height 20, popup 200, work-area bottom
// 800: 720 + 200 > 800, so top becomes 500. A popup larger than the work area is pinned to its
// left and top.
QPoint TDateTimeSelectorModel::PopupPosition(const QRect& selector, const QSize& popup, const QRect& workArea)
{
    int left = selector.left();
    int top = selector.top() + selector.height(); // below the bottom edge
    const int workBottom = workArea.top() + workArea.height();
    const int workRight = workArea.left() + workArea.width();
    if (top + popup.height() > workBottom)
        top = selector.top() - popup.height(); // opens upwards
    left = std::max(workArea.left(), std::min(left, workRight - popup.width()));
    top = std::max(workArea.top(), std::min(top, workBottom - popup.height()));
    return {left, top};
}

// ---- TDateTimeFormModel -------------------------------------------------------

TDateTimeFormModel::TDateTimeFormModel(int pageWidth, int pageHeight)
    : FPageWidth(pageWidth), FPageHeight(pageHeight)
{
    TryEncodeDate(2016, 1, 1, FMin);
    TDateTime maxDate = 0, maxTime = 0;
    TryEncodeDate(2050, 12, 31, maxDate);
    TryEncodeTime(23, 59, 59, 0, maxTime);
    FMax = maxDate + maxTime;
    const int w = FPageWidth / 8;
    const int h = FPageHeight / 6;
    FXMargin = (FPageWidth - 7 * w) / 2;
    FYMargin = (FPageHeight - 5 * h) / 2;
    FDataType = TDataType::dtDate; // so that the next line takes effect
    SetDataType(TDataType::dtDateTime);
}

// Index 0 is the first month; PageButtons reads names[v - 1].
QStringList TDateTimeFormModel::MonthNames()
{
    return {QStringLiteral("Styczeń"),  QStringLiteral("Luty"),      QStringLiteral("Marzec"),
            QStringLiteral("Kwiecień"), QStringLiteral("Maj"),       QStringLiteral("Czerwiec"),
            QStringLiteral("Lipiec"),   QStringLiteral("Sierpień"),  QStringLiteral("Wrzesień"),
            QStringLiteral("Październik"), QStringLiteral("Listopad"), QStringLiteral("Grudzień")};
}

// Field values are kept; only the panel text and the first page to show change.
void TDateTimeFormModel::SetDataType(TDataType t)
{
    FDataType = t;
    RefreshDataPanel();
    FActive = t == TDataType::dtTime ? TDateTimePage::Hours : TDateTimePage::Years;
    Changed();
}

QString TDateTimeFormModel::SetNowCaption() const
{
    return FDataType == TDataType::dtDate ? rstrSetNowToday.Text() : rstrSetNowNow.Text();
}

// Years, Months and Days are date pages; the rest are time pages.
bool TDateTimeFormModel::PageVisible(TDateTimePage p) const
{
    const bool datePage = p == TDateTimePage::Years || p == TDateTimePage::Months || p == TDateTimePage::Days;
    return datePage ? DataTypeHasDate(FDataType) : DataTypeHasTime(FDataType);
}

// Unset fields hold -1, which TryEncodeDate rejects, so a partly picked date is invalid.
bool TDateTimeFormModel::IsDateValid() const
{
    TDateTime d = 0;
    return TryEncodeDate(Year, Month, Day, d);
}

bool TDateTimeFormModel::IsTimeValid() const
{
    TDateTime t = 0;
    return TryEncodeTime(Hour, Minute, Second, Milisecond, t);
}

bool TDateTimeFormModel::IsValueValid() const
{
    switch (FDataType) {
    case TDataType::dtDate:
        return IsDateValid();
    case TDataType::dtTime:
        return IsTimeValid();
    case TDataType::dtDateTime:
        return IsDateValid() && IsTimeValid();
    }
    return false;
}

// Validity is checked first, so the encodings below cannot fail.
TDateTime TDateTimeFormModel::DateTime() const
{
    if (!IsValueValid())
        return EmptyDateTime;
    TDateTime date = 0, time = 0;
    switch (FDataType) {
    case TDataType::dtDate:
        TryEncodeDate(Year, Month, Day, date);
        return date;
    case TDataType::dtTime:
        TryEncodeTime(Hour, Minute, Second, Milisecond, time);
        return time;
    case TDataType::dtDateTime: {
        TDateTime dt = 0;
        TryEncodeDateTime({Year, Month, Day, Hour, Minute, Second, Milisecond}, dt);
        return dt;
    }
    }
    return EmptyDateTime;
}

// Each field's button is marked (none when out of the page's range), and each field event fires
// with a null sender. For dtDateTime the date check runs first, so FOkEnabled ends as the AND of
// both checks.
void TDateTimeFormModel::SetDateTime(TDateTime value)
{
    TDateTimeParts p;
    const bool ok = DecodeValue(value, p);
    if (DataTypeHasDate(FDataType)) {
        Year = ok ? p.Year : -1;
        Month = ok ? p.Month : -1;
        Day = ok ? p.Day : -1;
        for (TDateTimeField f : DateFields) {
            Mark(PageOf(f), FieldRef(f));
            if (Event(f))
                Event(f)(nullptr, FieldRef(f));
        }
        FOkEnabled = IsDateValid();
    }
    if (DataTypeHasTime(FDataType)) {
        Hour = ok ? p.Hour : -1;
        Minute = ok ? p.Minute : -1;
        Second = ok ? p.Second : -1;
        if (!ok)
            Milisecond = 0;
        for (TDateTimeField f : TimeFields) {
            Mark(PageOf(f), FieldRef(f));
            if (Event(f))
                Event(f)(nullptr, FieldRef(f));
        }
        if (FDataType == TDataType::dtDateTime)
            FOkEnabled = FOkEnabled && IsTimeValid();
        else
            FOkEnabled = IsTimeValid();
    }
    Changed();
}

// Any other value resolves to Second.
int& TDateTimeFormModel::FieldRef(TDateTimeField f)
{
    switch (f) {
    case TDateTimeField::Year:
        return Year;
    case TDateTimeField::Month:
        return Month;
    case TDateTimeField::Day:
        return Day;
    case TDateTimeField::Hour:
        return Hour;
    case TDateTimeField::Minute:
        return Minute;
    case TDateTimeField::Second:
        break;
    }
    return Second;
}

// Any other value resolves to OnSecondEnter.
const TOnDataEnter& TDateTimeFormModel::Event(TDateTimeField f) const
{
    switch (f) {
    case TDateTimeField::Year:
        return OnYearEnter;
    case TDateTimeField::Month:
        return OnMonthEnter;
    case TDateTimeField::Day:
        return OnDayEnter;
    case TDateTimeField::Hour:
        return OnHourEnter;
    case TDateTimeField::Minute:
        return OnMinuteEnter;
    case TDateTimeField::Second:
        break;
    }
    return OnSecondEnter;
}

// The Days range comes from the day buttons last built; with none built no day can be marked.
bool TDateTimeFormModel::HasButton(TDateTimePage p, int value) const
{
    switch (p) {
    case TDateTimePage::Years:
        return value >= 2016 && value <= 2050;
    case TDateTimePage::Months:
        return value >= 1 && value <= 12;
    case TDateTimePage::Days:
        return value >= 1 && value <= static_cast<int>(FDayButtons.size());
    case TDateTimePage::Hours:
        return value >= 0 && value <= 23;
    case TDateTimePage::Minutes:
    case TDateTimePage::Seconds:
        return value >= 0 && value <= 59;
    }
    return false;
}

// -1 in FDown means no button of that page is down.
void TDateTimeFormModel::Mark(TDateTimePage p, int value)
{
    FDown[Idx(p)] = HasButton(p, value) ? value : -1;
}

// Years is a 5x7 grid holding exactly 2016..2050, Hours 4x6 (0..23), Minutes and Seconds 6x10
// (0..59), Months 4x3. Years use the W/8 by H/6 cells the margins were built for; the other pages
// split the area inside the margins. Example: W = 400, FXMargin = 25 gives hour cells (400 - 50) /
// 6 = 58 wide. Days returns the cached buttons from BuildDays.
std::vector<TPageButton> TDateTimeFormModel::PageButtons(TDateTimePage p) const
{
    std::vector<TPageButton> out;
    const int W = FPageWidth, H = FPageHeight;
    auto grid = [&](int rows, int cols, int w, int h, int xm, int ym, const std::function<int(int, int)>& value,
                    const std::function<QString(int)>& caption) {
        for (int i = 0; i < rows; ++i)
            for (int j = 0; j < cols; ++j) {
                const int v = value(i, j);
                out.push_back({v, caption(v), QRect(j * w + xm, i * h + ym, w, h)});
            }
    };
    const auto twoDigits = [](int v) { return Format(QStringLiteral("%.2d"), v); };
    switch (p) {
    case TDateTimePage::Years:
        grid(5, 7, W / 8, H / 6, FXMargin, FYMargin, [](int i, int j) { return 2016 + 7 * i + j; },
             [](int v) { return QString::number(v); });
        break;
    case TDateTimePage::Months: {
        const QStringList names = MonthNames();
        grid(4, 3, (W - 2 * FXMargin) / 3, (H - 2 * FYMargin) / 4, FXMargin, FYMargin,
             [](int i, int j) { return 3 * i + j + 1; }, [&names](int v) { return names[v - 1]; });
        break;
    }
    case TDateTimePage::Hours:
        grid(4, 6, (W - 2 * FXMargin) / 6, (H - 2 * FYMargin) / 4, FXMargin, FYMargin,
             [](int i, int j) { return 6 * i + j; }, twoDigits);
        break;
    case TDateTimePage::Minutes:
    case TDateTimePage::Seconds:
        grid(6, 10, (W - 2 * FXMargin) / 10, (H - 2 * FYMargin) / 6, FXMargin, FYMargin,
             [](int i, int j) { return 10 * i + j; }, twoDigits);
        break;
    case TDateTimePage::Days:
        return FDayButtons;
    }
    return out;
}

// The range is checked before building a QDate. Example: a 31-day month starting on Sunday (first
// 6) needs (6 + 30) / 7 + 1 = 6 rows; a 28-day month starting on Monday needs 4.
bool TDateTimeFormModel::MonthShape(int year, int month, int& first, int& days, int& weeks)
{
    if (year < 1 || year > 9999 || month < 1 || month > 12)
        return false;
    const QDate d(year, month, 1);
    first = d.dayOfWeek() - 1; // Monday 0 .. Sunday 6
    days = d.daysInMonth();
    // One row at column `first`, a new row after every Sunday.
    weeks = (first + days - 1) / 7 + 1;
    return true;
}

void TDateTimeFormModel::BuildDays()
{
    FDayButtons.clear();
    FDayHeader.clear();
    int first = 0, days = 0, weeks = 0;
    if (!MonthShape(Year, Month, first, days, weeks))
        return; // no month to show: the page stays empty
    const int W = FPageWidth, H = FPageHeight;
    const int w = W / 8;
    const int h = H / (weeks + 2);
    const int left = (W - 7 * w) / 2;
    const int top = (H - (weeks + 1) * h) / 2;
    static const char* const names[] = {"Pon.", "Wto.", "Śro.", "Czw.", "Pią.", "Sob.", "Nie."};
    for (int c = 0; c < 7; ++c)
        FDayHeader.push_back({QString::fromUtf8(names[c]), QRect(c * w + left, top, w + 1, h)});
    int placed = 0;
    for (int r = 1; r <= weeks; ++r)
        for (int c = 0; c < 7; ++c)
            if (placed < days && (placed > 0 || c >= first)) {
                ++placed;
                FDayButtons.push_back({placed, QString::number(placed), QRect(c * w + left, r * h + top, w, h)});
            }
}

// Rebuilt only while the Days page is active. If Day is 31 and the month becomes February, Mark
// finds no such button and none is shown as down.
void TDateTimeFormModel::CalendarChange()
{
    if (DataTypeHasDate(FDataType) && FActive == TDateTimePage::Days) {
        BuildDays();
        Mark(TDateTimePage::Days, Day);
    }
}

// Neither marks a button nor calls Changed; callers do that.
void TDateTimeFormModel::SetField(TDateTimeField f, int value, QObject* sender)
{
    FieldRef(f) = value;
    if (Event(f))
        Event(f)(sender, value);
    RefreshDataPanel();
}

// The field takes value even when the click releases the button. Each step marks the next page's
// current value so it shows as down. A date page only moves on, or requests closing, when
// IsDateValid holds.
void TDateTimeFormModel::ButtonClick(TDateTimePage p, int value, QObject* sender)
{
    // The button toggles: a click on the one that is down releases it.
    FDown[Idx(p)] = FDown[Idx(p)] == value ? -1 : value;
    SetField(static_cast<TDateTimeField>(static_cast<int>(p)), value, sender);
    switch (p) {
    case TDateTimePage::Years:
        Mark(TDateTimePage::Months, Month);
        FActive = TDateTimePage::Months;
        break;
    case TDateTimePage::Months:
        FActive = TDateTimePage::Days;
        CalendarChange();
        break;
    case TDateTimePage::Days:
        if (FDataType == TDataType::dtDateTime && IsDateValid()) {
            Mark(TDateTimePage::Hours, Hour);
            FActive = TDateTimePage::Hours;
        } else if (FDataType == TDataType::dtDate && IsDateValid()) {
            FCloseRequested = true;
        }
        break;
    case TDateTimePage::Hours:
        Mark(TDateTimePage::Minutes, Minute);
        FActive = TDateTimePage::Minutes;
        break;
    case TDateTimePage::Minutes:
        Mark(TDateTimePage::Seconds, Second);
        FActive = TDateTimePage::Seconds;
        break;
    case TDateTimePage::Seconds:
        if (IsTimeValid() && (FDataType == TDataType::dtTime ||
                              (FDataType == TDataType::dtDateTime && IsDateValid())))
            FCloseRequested = true;
        break;
    }
    Changed();
}

// The caller supplies the moment shown, for example NowDateTime().
void TDateTimeFormModel::SetNowClick(TDateTime now)
{
    SetDateTime(now);
}

// All six fields and events are cleared, whatever the data type, using the field numbering 0..5.
void TDateTimeFormModel::ClearClick()
{
    for (int i = 0; i < 6; ++i) {
        const auto f = static_cast<TDateTimeField>(i);
        FieldRef(f) = -1;
        Mark(PageOf(f), -1);
        if (Event(f))
            Event(f)(nullptr, -1);
    }
    Milisecond = 0;
    FActive = FDataType == TDataType::dtTime ? TDateTimePage::Hours : TDateTimePage::Years;
    FOkEnabled = false;
    Changed();
}

// Escape runs OKClick; any other key returns false and is left to the caller.
bool TDateTimeFormModel::KeyDown(int key)
{
    if (key != Qt::Key_Escape)
        return false;
    OKClick();
    return true;
}

// Switching pages is refused while the value is invalid or the page does not belong to the data
// type; the result tells whether the page changed.
bool TDateTimeFormModel::TabChange(TDateTimePage p)
{
    if (!IsValueValid() || !PageVisible(p))
        return false;
    FActive = p;
    CalendarChange();
    Changed();
    return true;
}

// Unset parts show placeholders: date parts at 0 or below, time parts below 0. Example: Year 2020,
// Month 3, Day -1 gives "DD-03-2020". FPanelValid mirrors IsValueValid.
void TDateTimeFormModel::RefreshDataPanel()
{
    auto part = [](int v, int digits, const char* placeholder, bool date) {
        const bool unset = date ? v <= 0 : v < 0;
        return unset ? QString::fromLatin1(placeholder)
                     : Format(digits == 4 ? QStringLiteral("%.4d") : QStringLiteral("%.2d"), v);
    };
    const QString date = part(Day, 2, "DD", true) + u'-' + part(Month, 2, "MM", true) + u'-' +
                         part(Year, 4, "RRRR", true);
    const QString time = part(Hour, 2, "GG", false) + u':' + part(Minute, 2, "MM", false) + u':' +
                         part(Second, 2, "SS", false);
    switch (FDataType) {
    case TDataType::dtDate:
        FPanelText = date;
        break;
    case TDataType::dtTime:
        FPanelText = time;
        break;
    case TDataType::dtDateTime:
        FPanelText = date + u' ' + time;
        break;
    }
    FPanelValid = IsValueValid();
}

// Raised once after each finished change, not once per field.
void TDateTimeFormModel::Changed()
{
    if (OnStateChanged)
        OnStateChanged();
}
