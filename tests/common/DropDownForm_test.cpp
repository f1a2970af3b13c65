// Where a drop-down form opens: below its button, kept whole within the work
// area of the button's screen, moved left and up only as far as needed.
#include "common/gui/DropDownForm.h"

#include "support/TestApp.h"

#include <QDialog>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

TEST(DropDownForm, PositionKeepsTheFormWithinTheArea)
{
    const QRect wide(0, 0, 1920, 1080), laptop(0, 0, 1366, 768);
    const struct {
        int Left, Top;
        QSize Form;
        QRect Area;
        QPoint Expected;
        const char* Why;
    } cases[] = {
        {100, 50, {370, 786}, wide, {100, 50}, "room for it: below the button"},
        {1800, 50, {370, 786}, wide, {1550, 50}, "past the right edge: ends at it"},
        {1870, 300, {434, 592}, wide, {1486, 300}, "past the right edge by 384"},
        {1486, 10, {434, 592}, wide, {1486, 10}, "ends exactly at the right edge"},
        {1920, 10, {434, 592}, wide, {1920, 10}, "Left beyond the area: left as it is"},
        {2000, 50, {370, 786}, wide, {2000, 50}, "Left beyond the area: left as it is"},
        {200, 159, {370, 609}, laptop, {200, 159}, "ends exactly at the bottom edge"},
        {200, 200, {370, 609}, laptop, {200, 159}, "past the bottom edge: moved up by 41"},
        {200, 700, {370, 300}, laptop, {200, 468}, "near the bottom: moved up by 232"},
        {200, 200, {370, 786}, laptop, {200, 0}, "taller than the area: at its top"},
        {200, 200, {1400, 300}, laptop, {0, 200}, "wider than the area: at its left edge"},
        {1300, 700, {370, 300}, laptop, {996, 468}, "past both edges: moved left and up"},
        {200, 200, {370, 700}, {0, 30, 1366, 690}, {200, 30}, "a panel above the area: never above it"},
        {200, 200, {370, 500}, {0, 30, 1366, 690}, {200, 200}, "room within the smaller area"},
        {3000, 100, {434, 592}, {1366, 0, 1920, 1080}, {2852, 100}, "a second screen's right edge"},
        {1400, 600, {434, 592}, {1366, 0, 1920, 1080}, {1400, 488}, "a second screen's bottom edge"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DropDownFormPosition(c.Left, c.Top, c.Form, c.Area), c.Expected) << c.Why;
}

// A form whose controls need more than its starting size.
class TTallForm : public QDialog {
public:
    TTallForm() : QDialog(nullptr, Qt::Dialog | Qt::FramelessWindowHint)
    {
        auto* layout = new QVBoxLayout(this);
        auto* tall = new QLabel(QStringLiteral("controls"), this);
        tall->setMinimumSize(300, 400);
        layout->addWidget(tall);
        resize(200, 100);
    }
};

TEST(DropDownForm, OpensInTheSizeItIsShownInAndWholeOnTheScreen)
{
    TestApp();
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const auto open = [](int Left, int Top, QRect& Seen) {
        TTallForm form;
        QTimer::singleShot(0, &form, [&form, &Seen] {
            Seen = form.frameGeometry();
            form.accept();
        });
        return ExecDropDownForm(form, Left, Top);
    };
    QRect seen;
    ASSERT_TRUE(open(area.x() + 10, area.y() + 20, seen));
    EXPECT_EQ(seen.topLeft(), area.topLeft() + QPoint(10, 20));
    EXPECT_GE(seen.height(), 400);
    EXPECT_GE(seen.width(), 300);

    // Opened near the bottom right corner: moved left and up by what the
    // controls need, not by the starting size.
    ASSERT_TRUE(open(area.right() - 50, area.bottom() - 50, seen));
    EXPECT_EQ(seen.right(), area.right());
    EXPECT_EQ(seen.bottom(), area.bottom());
    EXPECT_TRUE(area.contains(seen));
}

// A form laid out when made, as the editors are: a panel with its own layout
// holding a caption that is changed afterwards, as a translation changes it.
class TPanelForm : public QDialog {
public:
    TPanelForm() : QDialog(nullptr, Qt::Dialog | Qt::FramelessWindowHint)
    {
        auto* outer = new QVBoxLayout(this);
        auto* panel = new QFrame(this);
        outer->addWidget(panel);
        auto* inner = new QVBoxLayout(panel);
        Caption = new QLabel(QStringLiteral("short"), panel);
        inner->addWidget(Caption);
        adjustSize();
    }
    QLabel* Caption;
};

TEST(DropDownForm, ReckonsWithTextsChangedAfterTheFormWasLaidOut)
{
    TestApp();
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    TPanelForm form;
    const int before = form.width();
    form.Caption->setMinimumWidth(0);
    form.Caption->setText(QString(60, QLatin1Char('W')));
    const int needed = form.Caption->sizeHint().width();
    ASSERT_GT(needed, before);
    QRect seen;
    QTimer::singleShot(0, &form, [&form, &seen] {
        seen = form.frameGeometry();
        form.accept();
    });
    // Opened where the form as first laid out would just fit.
    ASSERT_TRUE(ExecDropDownForm(form, area.right() + 1 - before, area.y() + 10));
    EXPECT_GE(seen.width(), needed);
    EXPECT_EQ(seen.right(), area.right());
    EXPECT_TRUE(area.contains(seen));
}

// A form never given a size is shown in the size its controls ask for.
TEST(DropDownForm, AFormNeverSizedIsPlacedInTheSizeItAsksFor)
{
    TestApp();
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    QDialog form(nullptr, Qt::Dialog | Qt::FramelessWindowHint);
    auto* layout = new QVBoxLayout(&form);
    auto* label = new QLabel(QStringLiteral("controls"), &form);
    label->setMinimumSize(100, 100);
    label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    layout->addWidget(label);
    QRect seen;
    QTimer::singleShot(0, &form, [&form, &seen] {
        seen = form.frameGeometry();
        form.accept();
    });
    ASSERT_TRUE(ExecDropDownForm(form, area.right() - 20, area.bottom() - 20));
    EXPECT_EQ(seen.size(), form.sizeHint());
    EXPECT_EQ(seen.right(), area.right());
    EXPECT_EQ(seen.bottom(), area.bottom());
}

} // namespace
