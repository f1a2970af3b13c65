/*
 * Tests the date/time selector at two levels: the layout and value models (TDateTimeSelectorModel
 * for the inline boxes, TDateTimeFormModel for the pop-up pages), and the Qt widgets
 * TDateTimeSelector and TDateTimeForm. Expected values are built with TryEncodeDateTime, and shown
 * box texts are gathered in field order. Model tests check box rectangles, emptiness rules,
 * change-event counts, pop-up placement and the Years→Months→Days→Hours→Minutes→Seconds page flow.
 * Widget tests call FieldClick with a callback that clicks buttons in the open pop-up, then check
 * the selector after the pop-up closes. The widget suite needs TestApp() before any widget is
 * built.
 */
#include "common/Conversions.h"
#include "common/DateTimeSelector.h"
#include "common/gui/DateTimeSelector.h"
#include "support/TestApp.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QTabWidget>
#include <QToolButton>

namespace {

// Encodes calendar parts with zero milliseconds. A failed encode is only a non-fatal test failure,
// and 0 is then returned.
TDateTime Date(int y, int m, int d, int h = 0, int n = 0, int s = 0)
{
    TDateTime v = 0;
    EXPECT_TRUE(TryEncodeDateTime({y, m, d, h, n, s, 0}, v));
    return v;
}

// Casts the indexes 0 to 5 to TDateTimeField and skips fields without a box, so a dtDate model
// yields three strings and a dtDateTime model yields six.
QStringList Boxes(const TDateTimeSelectorModel& m)
{
    QStringList out;
    for (int i = 0; i < 6; ++i)
        if (m.HasBox(static_cast<TDateTimeField>(i)))
            out << m.BoxText(static_cast<TDateTimeField>(i));
    return out;
}

QRect Rect(const TDateTimeSelectorModel& m, TDateTimeField f)
{
    return m.BoxRect(f);
}

// ---- Selector ----------------------------------------------------------------

TEST(DateTimeSelectorModel, NewSelectorShowsTheFirstDayOf2016)
{
    // Adjacent boxes overlap by one pixel. Year covers 0..48, Month starts at 48, Day starts at
    // 80, and Day's right edge is 80+33 = 113, the full width.
    TDateTimeSelectorModel m;
    EXPECT_EQ(m.DataType(), TDataType::dtDate);
    EXPECT_EQ(Boxes(m), (QStringList{"2016", "01", "01"}));
    EXPECT_EQ(m.Width(), 113);
    EXPECT_EQ(m.Height(), 24);
    EXPECT_EQ(Rect(m, TDateTimeField::Year), QRect(0, 0, 49, 24));
    EXPECT_EQ(Rect(m, TDateTimeField::Month), QRect(48, 0, 33, 24));
    EXPECT_EQ(Rect(m, TDateTimeField::Day), QRect(80, 0, 33, 24));
    EXPECT_EQ(m.DateTime(), Date(2016, 1, 1));
    EXPECT_FALSE(m.CanBeEmpty());
}

TEST(DateTimeSelectorModel, DataTypeChangeKeepsDefaultWidthOrScalesTheBoxes)
{
    TDateTimeSelectorModel m;
    // On a selector still at its default width, changing the type also changes the width. Hour
    // starts at 117, four pixels past Day's right edge at 113, and Second ends at 181+33 = 214.
    m.SetDataType(TDataType::dtDateTime);
    EXPECT_EQ(m.Width(), 214);
    EXPECT_EQ(Boxes(m), (QStringList{"2016", "01", "01", "00", "00", "00"}));
    EXPECT_EQ(m.DateTime(), Date(2016, 1, 1));
    EXPECT_EQ(Rect(m, TDateTimeField::Hour), QRect(117, 0, 33, 24));
    EXPECT_EQ(Rect(m, TDateTimeField::Second), QRect(181, 0, 33, 24));

    TDateTimeSelectorModel w;
    w.SetSize(200, 24);
    w.SetDataType(TDataType::dtDateTime);
    EXPECT_EQ(w.Width(), 200);
    // k = 200/214: 49k rounds to 46, 33k to 31; the last box ends at the edge.
    EXPECT_EQ(Rect(w, TDateTimeField::Year), QRect(0, 0, 46, 24));
    EXPECT_EQ(Rect(w, TDateTimeField::Month), QRect(45, 0, 31, 24));
    EXPECT_EQ(Rect(w, TDateTimeField::Day), QRect(75, 0, 31, 24));
    // The four-pixel gap between date and time boxes survives scaling: Day ends at 75+31 = 106 and
    // Hour starts at 110.
    EXPECT_EQ(Rect(w, TDateTimeField::Hour), QRect(110, 0, 31, 24));
    EXPECT_EQ(Rect(w, TDateTimeField::Minute), QRect(140, 0, 31, 24));
    EXPECT_EQ(Rect(w, TDateTimeField::Second), QRect(170, 0, 30, 24));

    // Back to a date: the time is dropped; to a time: the date is.
    m.SetDateTime(Date(2020, 2, 29, 13, 5, 7));
    m.SetDataType(TDataType::dtDate);
    EXPECT_EQ(m.Width(), 113);
    EXPECT_EQ(m.DateTime(), Date(2020, 2, 29));
    m.SetDataType(TDataType::dtTime);
    // Three time boxes of 33 with two one-pixel overlaps give 99-2 = 97. The date layout follows
    // the same rule: 49+33+33-2 = 113.
    EXPECT_EQ(m.Width(), 97);
    EXPECT_EQ(Boxes(m), (QStringList{"00", "00", "00"}));
}

TEST(DateTimeSelectorModel, FieldsValuesAndEmptiness)
{
    TDateTimeSelectorModel m;
    int changes = 0;
    m.OnChange = [&](QObject*) { ++changes; };
    m.SetDataType(TDataType::dtDateTime);
    // The counter is reset after the type change so that only the events from SetDateTime are
    // counted: one per box, six here.
    changes = 0;
    m.SetDateTime(Date(2023, 7, 9, 0, 4, 5));
    EXPECT_EQ(changes, 6);
    EXPECT_EQ(Boxes(m), (QStringList{"2023", "07", "09", "00", "04", "05"}));
    // A value of -1 blanks a single box, and one blank box makes the whole value EmptyDateTime.
    // Entering 0 again restores it, because the other boxes kept their numbers.
    m.FieldEnter(TDateTimeField::Hour, nullptr, -1);
    EXPECT_EQ(m.BoxText(TDateTimeField::Hour), QString());
    EXPECT_EQ(m.DateTime(), EmptyDateTime);
    EXPECT_TRUE(m.IsEmpty());
    m.FieldEnter(TDateTimeField::Hour, nullptr, 0);
    EXPECT_EQ(m.DateTime(), Date(2023, 7, 9, 0, 4, 5));
    // Day 31 is valid in July. Moving the month to April makes the date impossible, so the value
    // becomes empty even though every box holds a number.
    m.FieldEnter(TDateTimeField::Day, nullptr, 31);
    m.FieldEnter(TDateTimeField::Month, nullptr, 4); // 31 April
    EXPECT_EQ(m.DateTime(), EmptyDateTime);
    m.Clear();
    EXPECT_TRUE(m.IsEmpty());
    EXPECT_EQ(Boxes(m), (QStringList{"", "", "", "", "", ""}));

    TDateTimeSelectorModel d;
    changes = 0;
    d.OnChange = [&](QObject*) { ++changes; };
    // A dtDate model has three boxes, so it fires three events and drops the 10 hours from the
    // stored value.
    d.SetDateTime(Date(2016, 1, 1, 10));
    EXPECT_EQ(changes, 3);
    d.FieldEnter(TDateTimeField::Hour, nullptr, 5); // no such box: only the event
    EXPECT_EQ(changes, 4);
    EXPECT_EQ(d.DateTime(), Date(2016, 1, 1));
}

TEST(DateTimeSelectorModel, PopupOpensBelowOrAboveWithinTheWorkArea)
{
    const QRect work(0, 0, 1920, 1040);
    // By default the pop-up sits directly below the selector: y = 200+24 = 224. Near the bottom,
    // 924+327 exceeds 1040, so y = 900-327 = 573. Near the right edge, x = 1920-413 = 1507.
    EXPECT_EQ(TDateTimeSelectorModel::PopupPosition(QRect(100, 200, 113, 24), QSize(413, 327), work), QPoint(100, 224));
    // Near the bottom it ends at the selector's top edge.
    EXPECT_EQ(TDateTimeSelectorModel::PopupPosition(QRect(100, 900, 113, 24), QSize(413, 327), work), QPoint(100, 573));
    // Near the right edge it is moved left.
    EXPECT_EQ(TDateTimeSelectorModel::PopupPosition(QRect(1800, 200, 113, 24), QSize(413, 327), work),
              QPoint(1507, 224));
}

// ---- Pop-up ------------------------------------------------------------------

TEST(DateTimeFormModel, WeekRowsOfAMonth)
{
    // first is the weekday of day 1 counted from Monday as 0. weeks is the number of rows the
    // month spans, e.g. (6+31+6)/7 = 6 for January 2017 and (0+28+6)/7 = 4 for February 2021.
    struct Case {
        int year, month, first, days, weeks;
    } cases[] = {
        {2017, 1, 6, 31, 6},  // starts on Sunday, 31 days
        {2021, 2, 0, 28, 4},  // 1 February on Monday, not a leap year
        {2024, 2, 3, 29, 5},  // leap February from Thursday
        {2016, 1, 4, 31, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.year * 100 + c.month);
        int first = -1, days = -1, weeks = -1;
        ASSERT_TRUE(TDateTimeFormModel::MonthShape(c.year, c.month, first, days, weeks));
        EXPECT_EQ(first, c.first);
        EXPECT_EQ(days, c.days);
        EXPECT_EQ(weeks, c.weeks);
    }
    int a, b, c;
    // An invalid month makes MonthShape fail instead of filling the outputs.
    EXPECT_FALSE(TDateTimeFormModel::MonthShape(2016, -1, a, b, c));

    // The Days page of January 2017: day 1 under Sunday, 31 buttons in 6 rows.
    TDateTimeFormModel m(400, 280);
    m.SetDataType(TDataType::dtDate);
    m.SetDateTime(Date(2017, 1, 15));
    // Picking a month on the Months page switches to the Days page, which is built for that month.
    m.ButtonClick(TDateTimePage::Months, 1, nullptr);
    ASSERT_EQ(m.ActivePage(), TDateTimePage::Days);
    ASSERT_EQ(m.DayButtons().size(), 31u);
    ASSERT_EQ(m.DayHeader().size(), 7u);
    EXPECT_EQ(m.DayHeader()[2].Caption, QStringLiteral("Śro."));
    const int w = 400 / 8, h = 280 / 8, left = (400 - 7 * w) / 2, top = (280 - 7 * h) / 2;
    EXPECT_EQ(m.DayButtons()[0].Rect, QRect(6 * w + left, 1 * h + top, w, h));
    EXPECT_EQ(m.DayButtons()[1].Rect, QRect(0 * w + left, 2 * h + top, w, h));
    EXPECT_EQ(m.DayButtons()[30].Rect, QRect(1 * w + left, 6 * h + top, w, h));
    // The day of the current value is shown as the pressed button.
    EXPECT_EQ(m.DownValue(TDateTimePage::Days), 15);
}

TEST(DateTimeFormModel, PageGrids)
{
    // Pages without a weekday header use a six-row grid: h = 260/6 = 43 and the top margin is
    // (260-5*43)/2 = 22. The horizontal margin is (405-350)/2 = 27.
    TDateTimeFormModel m(405, 260);
    const int w = 405 / 8, h = 260 / 6;
    EXPECT_EQ(m.XMargin(), (405 - 7 * w) / 2);
    EXPECT_EQ(m.YMargin(), (260 - 5 * h) / 2);
    const auto years = m.PageButtons(TDateTimePage::Years);
    ASSERT_EQ(years.size(), 35u);
    EXPECT_EQ(years.front().Value, 2016);
    EXPECT_EQ(years.back().Value, 2050);
    // Years 2016..2050 fill seven columns, so index 8 (2024) lands at column 1, row 1.
    EXPECT_EQ(years[8].Rect, QRect(1 * w + m.XMargin(), 1 * h + m.YMargin(), w, h));
    const auto months = m.PageButtons(TDateTimePage::Months);
    ASSERT_EQ(months.size(), 12u);
    EXPECT_EQ(months[9].Caption, QStringLiteral("Październik"));
    const auto hours = m.PageButtons(TDateTimePage::Hours);
    ASSERT_EQ(hours.size(), 24u);
    EXPECT_EQ(hours[7].Caption, QStringLiteral("07"));
    EXPECT_EQ(m.PageButtons(TDateTimePage::Seconds).size(), 60u);
}

TEST(DateTimeFormModel, CreationAndDataTypes)
{
    // The default form model is dtDateTime, has Year 0 until a value is set, and limits values to
    // 2016-01-01 through 2050-12-31 23:59:59.
    TDateTimeFormModel m;
    EXPECT_EQ(m.Year, 0);
    EXPECT_EQ(m.DataType(), TDataType::dtDateTime);
    EXPECT_EQ(m.MinDateTime(), Date(2016, 1, 1));
    EXPECT_EQ(m.MaxDateTime(), Date(2050, 12, 31, 23, 59, 59));
    m.SetDataType(TDataType::dtDate);
    EXPECT_EQ(m.SetNowCaption(), QStringLiteral("Dzisiaj"));
    EXPECT_FALSE(m.PageVisible(TDateTimePage::Hours));
    m.SetDataType(TDataType::dtTime);
    EXPECT_EQ(m.SetNowCaption(), QStringLiteral("Teraz"));
    EXPECT_EQ(m.ActivePage(), TDateTimePage::Hours);
    EXPECT_FALSE(m.PageVisible(TDateTimePage::Days));
    // In dtTime the maximum is 23:59:59 with no date part.
    m.SetMaxClick();
    TDateTime t = 0;
    ASSERT_TRUE(TryEncodeTime(23, 59, 59, 0, t));
    EXPECT_EQ(m.DateTime(), t);
}

TEST(DateTimeFormModel, ChoosingFieldByFieldAndClosing)
{
    // dtDate: a day closes the pop-up with that date.
    TDateTimeFormModel d;
    d.SetDataType(TDataType::dtDate);
    d.SetDateTime(Date(2019, 5, 20));
    // The Months page keeps the old month (5) pressed after a year is picked.
    d.ButtonClick(TDateTimePage::Years, 2020, nullptr);
    EXPECT_EQ(d.ActivePage(), TDateTimePage::Months);
    EXPECT_EQ(d.DownValue(TDateTimePage::Months), 5);
    d.ButtonClick(TDateTimePage::Months, 2, nullptr);
    EXPECT_EQ(d.ActivePage(), TDateTimePage::Days);
    // February 2020 is a leap month, so the Days page has 29 buttons.
    EXPECT_EQ(d.DayButtons().size(), 29u);
    EXPECT_FALSE(d.CloseRequested());
    d.ButtonClick(TDateTimePage::Days, 29, nullptr);
    EXPECT_TRUE(d.CloseRequested());
    EXPECT_TRUE(d.CloseAccepted());
    EXPECT_EQ(d.DateTime(), Date(2020, 2, 29));

    // dtDateTime: a day moves on to the hours, a second closes it.
    TDateTimeFormModel t;
    std::vector<int> events;
    // SetDateTime fires OnHourEnter with the hour of the new value.
    t.OnHourEnter = [&](QObject*, int v) { events.push_back(v); };
    t.SetDateTime(Date(2016, 1, 1, 10));
    EXPECT_EQ(events, std::vector<int>{10});
    t.ButtonClick(TDateTimePage::Days, 3, nullptr);
    EXPECT_EQ(t.ActivePage(), TDateTimePage::Hours);
    EXPECT_EQ(t.DownValue(TDateTimePage::Hours), 10);
    // Clicking the pressed hour only releases the button. Hour keeps 10 and the flow still moves
    // on to Minutes.
    t.ButtonClick(TDateTimePage::Hours, 10, nullptr); // the button that is down is released
    EXPECT_EQ(t.DownValue(TDateTimePage::Hours), -1);
    EXPECT_EQ(t.Hour, 10);
    EXPECT_EQ(t.ActivePage(), TDateTimePage::Minutes);
    t.ButtonClick(TDateTimePage::Minutes, 30, nullptr);
    EXPECT_FALSE(t.CloseRequested());
    t.ButtonClick(TDateTimePage::Seconds, 15, nullptr);
    EXPECT_TRUE(t.CloseRequested());
    EXPECT_EQ(t.DateTime(), Date(2016, 1, 3, 10, 30, 15));
    // The panel shows the day first: DD-MM-YYYY HH:MM:SS.
    EXPECT_EQ(t.DataPanelText(), QStringLiteral("03-01-2016 10:30:15"));

    // Esc at once on a valid value accepts it.
    TDateTimeFormModel e;
    e.SetDateTime(Date(2016, 1, 1, 10));
    // KeyDown returns true when it handles the key.
    EXPECT_TRUE(e.KeyDown(Qt::Key_Escape));
    EXPECT_TRUE(e.CloseRequested());
    EXPECT_TRUE(e.CloseAccepted());
}

TEST(DateTimeFormModel, AfterClearTabsWaitForACompleteValue)
{
    TDateTimeFormModel m;
    m.SetDateTime(Date(2018, 3, 4, 5, 6, 7));
    EXPECT_TRUE(m.OkEnabled());
    // Clear disables OK, empties the value and sends the user back to the Years page.
    m.ClearClick();
    EXPECT_FALSE(m.OkEnabled());
    EXPECT_EQ(m.ActivePage(), TDateTimePage::Years);
    EXPECT_EQ(m.DateTime(), EmptyDateTime);
    // Switching tabs is refused while any field is unset. Unset parts show as placeholders in the
    // panel text.
    EXPECT_FALSE(m.TabChange(TDateTimePage::Seconds));
    EXPECT_EQ(m.ActivePage(), TDateTimePage::Years);
    m.ButtonClick(TDateTimePage::Years, 2030, nullptr);
    EXPECT_EQ(m.DataPanelText(), QStringLiteral("DD-MM-2030 GG:MM:SS"));
    m.ButtonClick(TDateTimePage::Months, 12, nullptr);
    m.ButtonClick(TDateTimePage::Days, 31, nullptr);
    m.ButtonClick(TDateTimePage::Hours, 0, nullptr);
    // After the hour is set, minutes and seconds are still missing, so the tab switch is still
    // refused.
    EXPECT_FALSE(m.TabChange(TDateTimePage::Years));
    EXPECT_FALSE(m.DataPanelValid());
    m.ButtonClick(TDateTimePage::Minutes, 0, nullptr);
    m.ButtonClick(TDateTimePage::Seconds, 0, nullptr);
    EXPECT_TRUE(m.DataPanelValid());
    EXPECT_TRUE(m.TabChange(TDateTimePage::Years));
    EXPECT_EQ(m.DateTime(), Date(2030, 12, 31));
    EXPECT_FALSE(m.OkEnabled()); // only the value writer and Clear touch OK
}

// ---- Widgets -----------------------------------------------------------------

class DateTimeSelectorWidget : public ::testing::Test {
protected:
    // Sets up the test application once for the whole suite, before any widget is created.
    static void SetUpTestSuite() { TestApp(); }
};

TEST_F(DateTimeSelectorWidget, ChoosingFebruaryOn31JanuaryEmptiesTheSelector)
{
    TDateTimeSelector s;
    // The widget starts at the model's default 113x24 size.
    EXPECT_EQ(s.size(), QSize(113, 24));
    EXPECT_EQ(s.Box(TDateTimeField::Year)->text(), QStringLiteral("2016"));
    s.SetDateTime(Date(2016, 1, 31));
    s.FieldClick([](TDateTimeForm& f) {
        EXPECT_FALSE(f.DataPanelVisible());
        EXPECT_FALSE(f.ClearButton()->isVisibleTo(&f));
        f.PageButton(TDateTimePage::Years, 2016)->click();
        EXPECT_EQ(f.Calendar()->currentIndex(), static_cast<int>(TDateTimePage::Months));
        f.PageButton(TDateTimePage::Months, 2)->click();
        EXPECT_EQ(f.Calendar()->currentIndex(), static_cast<int>(TDateTimePage::Days));
        // In February 2016 the Days page has buttons up to 29 only, so the old day 31 cannot be
        // chosen. Accepting with OK then leaves the selector empty.
        EXPECT_NE(f.PageButton(TDateTimePage::Days, 29), nullptr);
        EXPECT_EQ(f.PageButton(TDateTimePage::Days, 30), nullptr);
        f.OkButton()->click();
    });
    EXPECT_TRUE(s.IsEmpty());
    EXPECT_EQ(s.Box(TDateTimeField::Month)->text(), QString());
}

TEST_F(DateTimeSelectorWidget, DayClickClosesADatePopupAndShowsTheDate)
{
    TDateTimeSelector s;
    int changes = 0;
    QObject::connect(&s, &TDateTimeSelector::Changed, [&] { ++changes; });
    s.FieldClick([](TDateTimeForm& f) {
        QToolButton* day = f.PageButton(TDateTimePage::Days, 1);
        // A failed ASSERT returns only from this lambda, not from the whole test. Day buttons
        // exist only after the Days page has been shown.
        ASSERT_EQ(day, nullptr); // not built until the page is shown
        f.PageButton(TDateTimePage::Months, 3)->click();
        f.PageButton(TDateTimePage::Days, 17)->click();
    });
    EXPECT_EQ(s.DateTime(), Date(2016, 3, 17));
    EXPECT_EQ(s.Box(TDateTimeField::Day)->text(), QStringLiteral("17"));
    // Only a lower bound on the number of Changed signals is checked.
    EXPECT_GE(changes, 5);

    s.SetDataType(TDataType::dtDateTime);
    // The widget follows the model rule: at default width, dtDateTime resizes it to 214.
    EXPECT_EQ(s.width(), 214);
    s.SetDateTime(Date(2016, 1, 1, 10));
    s.FieldClick([](TDateTimeForm& f) {
        // Esc is delivered through Qt's event system to the open form. On a valid value the form
        // closes and keeps that value.
        QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(&f, &esc);
    });
    EXPECT_EQ(s.DateTime(), Date(2016, 1, 1, 10));
}

} // namespace
