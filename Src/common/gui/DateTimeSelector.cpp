/*
 * Builds a pop-up date and time picker, and the field control that opens it, as thin Qt views over
 * model objects that hold all the state and rules. TDateTimeForm lays out a value panel, a row of
 * command buttons and a tab widget with one page of checkable buttons per unit. Clicks and keys go
 * to the model, and the model's OnStateChanged calls Sync, which copies the model's state back
 * into the widgets. TDateTimeSelector shows one framed label per field its model has and opens a
 * TDateTimeForm when a label is clicked. It forwards the form's field entries to its own model
 * and, once the form closes, stores the form's value or EmptyDateTime.
 */
#include "common/gui/DateTimeSelector.h"

#include "common/Conversions.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>

namespace {

// Pixel sizes of the form and of its top two strips; the calendar takes what is left.
constexpr int FormWidth = 413;
constexpr int FormHeight = 360;
constexpr int DataPanelHeight = 33;
constexpr int ToolBarHeight = 41;

// Tab captions in page order: tab i is page i, as the cast in the currentChanged handler relies
// on.
const char* const PageCaptions[] = {"  Rok", " Miesiąc", " Dzień", " Godzina", " Minuta", " Sekunda"};

// Buttons never take focus, so keys are not taken by a button.
QToolButton* FlatButton(const QString& text, QWidget* parent)
{
    auto* b = new QToolButton(parent);
    b->setText(text);
    b->setAutoRaise(true);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

// The client size of the calendar's pages.
QSize PageClientSize()
{
    // A throwaway tab widget with one tab measures the tab bar's height. Example: a 30 px tab bar
    // gives 405 × 248 (360 - 33 - 41 - 30 - 8).
    QTabWidget probe;
    probe.addTab(new QWidget, QStringLiteral("x"));
    const int tabHeight = probe.tabBar()->sizeHint().height();
    return {FormWidth - 8, FormHeight - DataPanelHeight - ToolBarHeight - tabHeight - 8};
}

} // namespace

// ---- TDateTimeForm ----------------------------------------------------------------

TDateTimeForm::TDateTimeForm(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint),
      FModel(PageClientSize().width(), PageClientSize().height())
{
    // Fixed size; Relayout below shrinks the height when the value panel is hidden.
    setFixedSize(FormWidth, FormHeight);
    QFont f = font();
    f.setBold(true);
    f.setPixelSize(13);
    setFont(f);

    FDataPanel = new QLabel(this);
    FDataPanel->setAlignment(Qt::AlignCenter);
    QFont mono(QStringLiteral("Monospace"));
    mono.setStyleHint(QFont::Monospace);
    mono.setPixelSize(18);
    mono.setBold(true);
    FDataPanel->setFont(mono);

    FToolBar = new QWidget(this);
    FOK = FlatButton(QStringLiteral("OK"), FToolBar);
    FSetNow = FlatButton(QStringLiteral("Teraz"), FToolBar);
    FSetMin = FlatButton(QStringLiteral("Min"), FToolBar);
    FSetMax = FlatButton(QStringLiteral("Max"), FToolBar);
    FClear = FlatButton(QStringLiteral("Wyzeruj"), FToolBar);
    // Five 80 px buttons side by side, from x 4 to x 404.
    int x = 4;
    for (QToolButton* b : {FOK, FSetNow, FSetMin, FSetMax, FClear}) {
        b->setGeometry(x, 4, 80, 33);
        x += 80;
    }
    // The model decides whether OK closes the form; CloseIfRequested asks it afterwards.
    connect(FOK, &QToolButton::clicked, this, [this] {
        FModel.OKClick();
        CloseIfRequested();
    });
    connect(FSetNow, &QToolButton::clicked, this, [this] { FModel.SetNowClick(NowDateTime()); });
    connect(FSetMin, &QToolButton::clicked, this, [this] { FModel.SetMinClick(); });
    connect(FSetMax, &QToolButton::clicked, this, [this] { FModel.SetMaxClick(); });
    connect(FClear, &QToolButton::clicked, this, [this] { FModel.ClearClick(); });

    FCalendar = new QTabWidget(this);
    FCalendar->setFocusPolicy(Qt::NoFocus);
    for (int i = 0; i < 6; ++i) {
        FPages[static_cast<size_t>(i)] = new QWidget;
        FCalendar->addTab(FPages[static_cast<size_t>(i)], QString::fromUtf8(PageCaptions[i]));
    }
    // The Days page is not built here; Sync builds it once the model's day buttons differ from
    // those shown.
    for (TDateTimePage p : {TDateTimePage::Years, TDateTimePage::Months, TDateTimePage::Hours,
                            TDateTimePage::Minutes, TDateTimePage::Seconds})
        BuildPage(p);
    connect(FCalendar, &QTabWidget::currentChanged, this, [this](int index) {
        // FSyncing keeps the tab changes that Sync itself makes from being sent back to the model.
        if (FSyncing || index < 0)
            return;
        // A page chosen by its tab; refused while the value is incomplete.
        FModel.TabChange(static_cast<TDateTimePage>(index));
        Sync();
    });

    // From here on, every change of the model's state is copied into the widgets.
    FModel.OnStateChanged = [this] { Sync(); };
    Relayout();
    Sync();
}

// Finds a page's button by the value stored in its Tag property; nullptr when there is none.
QToolButton* TDateTimeForm::PageButton(TDateTimePage page, int value) const
{
    for (QToolButton* b : FButtons[static_cast<size_t>(page)])
        if (b->property("Tag").toInt() == value)
            return b;
    return nullptr;
}

void TDateTimeForm::BuildPage(TDateTimePage page)
{
    auto& buttons = FButtons[static_cast<size_t>(page)];
    // The page's old labels and buttons are deleted before their pointers are dropped, so a
    // rebuild leaves no stale widgets.
    qDeleteAll(FPages[static_cast<size_t>(page)]->children());
    buttons.clear();
    QWidget* host = FPages[static_cast<size_t>(page)];
    // Only the Days page has header labels, placed at the rectangles the model gives.
    if (page == TDateTimePage::Days) {
        for (const TDaysHeader& h : FModel.DayHeader()) {
            auto* l = new QLabel(h.Caption, host);
            l->setAlignment(Qt::AlignCenter);
            l->setAutoFillBackground(true);
            l->setBackgroundRole(QPalette::Button);
            l->setGeometry(h.Rect);
            l->show();
        }
    }
    for (const TPageButton& pb : FModel.PageButtons(page)) {
        QToolButton* b = FlatButton(pb.Caption, host);
        b->setCheckable(true);
        b->setProperty("Tag", pb.Value);
        b->setGeometry(pb.Rect);
        b->show();
        const int value = pb.Value;
        // Each click goes to the model with the page and the button's value, then the form closes
        // if the model asks for it.
        connect(b, &QToolButton::clicked, this, [this, page, value, b] {
            FModel.ButtonClick(page, value, b);
            CloseIfRequested();
        });
        buttons.push_back(b);
    }
}

void TDateTimeForm::SetDataType(TDataType t)
{
    FModel.SetDataType(t);
}

void TDateTimeForm::SetDateTime(TDateTime v)
{
    FModel.SetDateTime(v);
}

void TDateTimeForm::SetDataPanelVisible(bool v)
{
    FModel.DataPanelVisible = v;
    Relayout();
}

void TDateTimeForm::SetClearVisible(bool v)
{
    FModel.ClearVisible = v;
    FClear->setVisible(v);
}

void TDateTimeForm::Relayout()
{
    const int panel = FModel.DataPanelVisible ? DataPanelHeight : 0;
    // Without the panel the form is 327 px high and the toolbar starts at y 0; with it, 360 px and
    // y 33. The calendar is 286 px high either way.
    setFixedSize(FormWidth, FormHeight - (DataPanelHeight - panel));
    FDataPanel->setGeometry(0, 0, FormWidth, panel);
    FDataPanel->setVisible(panel > 0);
    FToolBar->setGeometry(0, panel, FormWidth, ToolBarHeight);
    FCalendar->setGeometry(0, panel + ToolBarHeight, FormWidth, FormHeight - DataPanelHeight - ToolBarHeight);
}

void TDateTimeForm::Sync()
{
    FSyncing = true;
    // The Days page follows the month last built by the model.
    const auto& days = FButtons[static_cast<size_t>(TDateTimePage::Days)];
    // The page is rebuilt when the number of day buttons differs or the first one stands somewhere
    // else.
    if (days.size() != FModel.DayButtons().size() ||
        (!days.empty() && days.front()->geometry() != FModel.DayButtons().front().Rect))
        BuildPage(TDateTimePage::Days);
    for (int i = 0; i < 6; ++i) {
        const auto p = static_cast<TDateTimePage>(i);
        FCalendar->setTabVisible(i, FModel.PageVisible(p));
        // A button is checked only when its Tag equals the model's value for that page.
        for (QToolButton* b : FButtons[static_cast<size_t>(i)])
            b->setChecked(b->property("Tag").toInt() == FModel.DownValue(p));
    }
    // This can emit currentChanged; FSyncing, still true, keeps it from reaching the model.
    FCalendar->setCurrentIndex(static_cast<int>(FModel.ActivePage()));
    FSetNow->setText(FModel.SetNowCaption());
    FOK->setEnabled(FModel.OkEnabled());
    FClear->setVisible(FModel.ClearVisible);
    FDataPanel->setText(FModel.DataPanelText());
    QPalette pal = FDataPanel->palette();
    // A value the model does not call valid is shown in dark red.
    pal.setColor(QPalette::WindowText,
                 FModel.DataPanelValid() ? palette().color(QPalette::WindowText) : QColor(128, 0, 0));
    FDataPanel->setPalette(pal);
    FSyncing = false;
}

void TDateTimeForm::CloseIfRequested()
{
    // FClosing makes done() run only once, even if a later click or key also asks to close.
    if (!FModel.CloseRequested() || FClosing)
        return;
    FClosing = true;
    done(FModel.CloseAccepted() ? QDialog::Accepted : QDialog::Rejected);
}

void TDateTimeForm::keyPressEvent(QKeyEvent* e)
{
    // Keys the model takes are consumed. QDialog::keyPressEvent is never called, so Escape closes
    // the form only if the model handles it.
    if (FModel.KeyDown(e->key())) {
        e->accept();
        CloseIfRequested();
        return;
    }
    e->ignore(); // other keys do nothing (Enter does not close either)
}

// ---- TDateTimeSelector --------------------------------------------------------------

TDateTimeSelector::TDateTimeSelector(QWidget* parent) : QFrame(parent)
{
    // The model is given this widget. OnChange re-lays the boxes and passes the sender on in
    // Changed.
    FModel.Self = this;
    FModel.OnChange = [this](QObject* sender) {
        SyncBoxes();
        emit Changed(sender);
    };
    // The first size comes from the model, and the boxes are then built for it.
    resize(FModel.Width(), FModel.Height());
    RebuildBoxes();
}

void TDateTimeSelector::SetDataType(TDataType t)
{
    // Same type: nothing to rebuild.
    if (t == FModel.DataType())
        return;
    // The model learns the current size first, so the new type's layout fits it. Only the width is
    // then changed; the height is kept.
    FModel.SetSize(width(), height());
    FModel.SetDataType(t);
    RebuildBoxes();
    if (width() != FModel.Width())
        resize(FModel.Width(), height());
}

void TDateTimeSelector::SetDateTime(TDateTime v)
{
    FModel.SetDateTime(v);
}

void TDateTimeSelector::RebuildBoxes()
{
    // Old boxes are deleted and their slots set to null, so fields the new type lacks have no box.
    for (QLabel*& b : FBoxes) {
        delete b;
        b = nullptr;
    }
    for (int i = 0; i < 6; ++i) {
        const auto f = static_cast<TDateTimeField>(i);
        if (!FModel.HasBox(f))
            continue;
        auto* l = new QLabel(this);
        l->setAlignment(Qt::AlignCenter);
        l->setFrameStyle(QFrame::Box | QFrame::Plain);
        l->setAutoFillBackground(true);
        // The filter makes a click on any box open the form.
        l->installEventFilter(this);
        l->show();
        FBoxes[static_cast<size_t>(i)] = l;
    }
    // New labels get their colours first, then their text and place.
    ApplyColors();
    SyncBoxes();
}

void TDateTimeSelector::SyncBoxes()
{
    for (int i = 0; i < 6; ++i) {
        QLabel* l = FBoxes[static_cast<size_t>(i)];
        if (!l)
            continue;
        const auto f = static_cast<TDateTimeField>(i);
        l->setText(FModel.BoxText(f));
        l->setGeometry(FModel.BoxRect(f));
    }
}

void TDateTimeSelector::resizeEvent(QResizeEvent* e)
{
    QFrame::resizeEvent(e);
    FModel.SetSize(width(), height());
    SyncBoxes();
}

QColor TDateTimeSelector::Color() const
{
    // Reads the colour of the Hour box for a time type, otherwise of the Year box; without that
    // box, the frame's Base colour.
    const QLabel* l = Box(FModel.DataType() == TDataType::dtTime ? TDateTimeField::Hour : TDateTimeField::Year);
    return l ? l->palette().color(QPalette::Window) : palette().color(QPalette::Base);
}

void TDateTimeSelector::SetColor(const QColor& c)
{
    FColor = c;
    FColorSet = true;
    ApplyColors();
}

void TDateTimeSelector::ApplyColors()
{
    // Enabled boxes use the colour set by SetColor, or Base when none is set. Disabled ones use
    // Midlight with the disabled text colour.
    const bool on = isEnabled();
    for (QLabel* l : FBoxes) {
        if (!l)
            continue;
        QPalette pal = l->palette();
        QColor back = on ? palette().color(QPalette::Base) : palette().color(QPalette::Midlight);
        if (on && FColorSet)
            back = FColor;
        pal.setColor(QPalette::Window, back);
        pal.setColor(QPalette::WindowText,
                     on ? palette().color(QPalette::Text) : palette().color(QPalette::Disabled, QPalette::Text));
        l->setPalette(pal);
    }
}

void TDateTimeSelector::changeEvent(QEvent* e)
{
    QFrame::changeEvent(e);
    if (e->type() == QEvent::EnabledChange) {
        if (!isEnabled())
            FColorSet = false; // disabling replaces a colour set before
        // After re-enabling, the boxes show Base until SetColor is called again.
        ApplyColors();
    }
}

bool TDateTimeSelector::eventFilter(QObject* o, QEvent* e)
{
    // Only a mouse release on one of the boxes, while enabled, opens the form; the event then goes
    // no further.
    if (e->type() == QEvent::MouseButtonRelease && isEnabled()) {
        for (QLabel* l : FBoxes)
            if (l == o) {
                FieldClick();
                return true;
            }
    }
    return QFrame::eventFilter(o, e);
}

void TDateTimeSelector::FieldClick(const std::function<void(TDateTimeForm&)>& prepare)
{
    // A fresh modal form each time, with its value panel hidden and Clear shown only when the
    // field may be empty.
    TDateTimeForm form;
    form.SetClearVisible(FModel.CanBeEmpty());
    form.SetDataPanelVisible(false);
    form.SetDataType(FModel.DataType());
    TDateTimeFormModel& m = form.Model();
    // Each unit chosen in the form goes straight to this field's model, tagged with its field.
    m.OnYearEnter = [this](QObject* s, int v) { FModel.FieldEnter(TDateTimeField::Year, s, v); };
    m.OnMonthEnter = [this](QObject* s, int v) { FModel.FieldEnter(TDateTimeField::Month, s, v); };
    m.OnDayEnter = [this](QObject* s, int v) { FModel.FieldEnter(TDateTimeField::Day, s, v); };
    m.OnHourEnter = [this](QObject* s, int v) { FModel.FieldEnter(TDateTimeField::Hour, s, v); };
    m.OnMinuteEnter = [this](QObject* s, int v) { FModel.FieldEnter(TDateTimeField::Minute, s, v); };
    m.OnSecondEnter = [this](QObject* s, int v) { FModel.FieldEnter(TDateTimeField::Second, s, v); };
    form.SetDateTime(FModel.DateTime());

    // The form is placed by PopupPosition from this widget's global rectangle, the form's size and
    // the screen's usable area. With no screen, an area of the form's size at the widget's
    // position is used instead.
    const QRect here(mapToGlobal(QPoint(0, 0)), size());
    QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    const QRect work = screen ? screen->availableGeometry() : QRect(here.topLeft(), form.size());
    form.move(TDateTimeSelectorModel::PopupPosition(here, form.size(), work));

    if (prepare)
        prepare(form);
    // prepare may already have made the form ask to close; then exec is skipped and the result
    // already set is used.
    const int result = form.Model().CloseRequested() ? form.result() : form.exec();
    // Any result but Accepted stores EmptyDateTime.
    FModel.SetDateTime(result == QDialog::Accepted ? form.DateTime() : EmptyDateTime);
}
