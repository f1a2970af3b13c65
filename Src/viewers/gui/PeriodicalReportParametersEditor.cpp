/*
 * Builds a borderless dialog for choosing the range of a periodical report, then copies values
 * between its controls and a TPeriodicalReportParametersEditorState. The range is either a span of
 * daily report numbers, a span of daily report dates, or one month of one year. Pull copies the
 * controls into FState and Push copies FState back into the controls. Each button handler runs
 * through Handle, which calls Pull, then the state's action, then Push, so typed text survives and
 * any change the state makes becomes visible. EditPeriodicalReportParameters runs the dialog at a
 * given screen position and writes the parameters back only when the user confirms.
 */
#include "viewers/gui/PeriodicalReportParametersEditor.h"

#include "common/gui/DateTimeSelector.h"
#include "common/gui/DropDownForm.h"
#include "common/gui/EditorWidgets.h"
#include "common/gui/Translation.h"
#include "viewers/gui/DropDownEditor.h"

#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

// The clock is moved into FState, so the editor's state uses the clock of the parameters being
// edited instead of a default one.
TPeriodicalReportParametersEditor::TPeriodicalReportParametersEditor(QWidget* parent, TPeriodicalReportClock Clock)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), FState(std::move(Clock))
{
    setObjectName(QStringLiteral("PeriodicalReportParametersEditor"));
    setWindowTitle(QStringLiteral("Raport okresowy"));
    QFont f(QStringLiteral("Tahoma"));
    f.setPixelSize(13);
    setFont(f);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // Every child is created on this raised panel, which fills the dialog with no margin because
    // the window has no frame of its own.
    auto* bevel = Named(new QFrame(this), "Bevel");
    bevel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    outer->addWidget(bevel);
    auto* main = new QHBoxLayout(bevel);
    main->setContentsMargins(8, 8, 8, 8);

    // Buttons are created without auto-default, so Enter in a focused button does not press it;
    // OK, made default below, is the only default button.
    auto button = [bevel](const QString& text, const char* name) {
        auto* b = Named(new QPushButton(text, bevel), name);
        b->setAutoDefault(false);
        return b;
    };

    auto* grid = new QGridLayout;
    grid->setVerticalSpacing(4);
    // The three radio buttons share one parent, so Qt makes them mutually exclusive; checking one
    // in Push unchecks the other two.
    UseReportNumber =
        Named(new QRadioButton(QStringLiteral("Zakres numerów raportów dobowych"), bevel), "UseReportNumber");
    FromReportNumber = Named(new QLineEdit(QStringLiteral("1"), bevel), "FromReportNumber");
    ToReportNumber = Named(new QLineEdit(QStringLiteral("9999"), bevel), "ToReportNumber");
    // Both number edits take the maximum length from the state, so a typed number can never be
    // longer than the state accepts.
    for (QLineEdit* e : {FromReportNumber, ToReportNumber})
        e->setMaxLength(TPeriodicalReportParametersEditorState::ReportNumberLength);
    grid->addWidget(UseReportNumber, 0, 0, 1, 3);
    grid->addWidget(FromReportNumber, 1, 0);
    grid->addWidget(ToReportNumber, 1, 1);

    UseReportDateAndTime =
        Named(new QRadioButton(QStringLiteral("Zakres dat raportów dobowych"), bevel), "UseReportDateAndTime");
    grid->addWidget(UseReportDateAndTime, 2, 0, 1, 3);
    FromDate = Named(new TDateTimeSelector(bevel), "FromDate");
    ToDate = Named(new TDateTimeSelector(bevel), "ToDate");
    // The two date selectors show dates only and are never empty, so Pull always reads a real date
    // from them.
    for (TDateTimeSelector* d : {FromDate, ToDate}) {
        d->SetDataType(TDataType::dtDate);
        d->SetCanBeEmpty(false);
        d->setMinimumHeight(24);
    }
    SetFromDateAndTimeToNow = button(QStringLiteral(" Dziś     "), "SetFromDateAndTimeToNow");
    SetToDateAndTimeToNow = button(QStringLiteral(" Dziś     "), "SetToDateAndTimeToNow");
    grid->addWidget(FromDate, 3, 0);
    grid->addWidget(SetFromDateAndTimeToNow, 3, 1);
    grid->addWidget(ToDate, 4, 0);
    grid->addWidget(SetToDateAndTimeToNow, 4, 1);

    PrepareMonthlyReport =
        Named(new QRadioButton(QStringLiteral("Rok i miesiąc raportu miesięcznego"), bevel), "PrepareMonthlyReport");
    grid->addWidget(PrepareMonthlyReport, 5, 0, 1, 3);
    MonthlyReportYear = Named(new QComboBox(bevel), "MonthlyReportYear");
    // The year list comes from the state, and FState.YearIndex indexes into this same list in Push
    // and Pull.
    MonthlyReportYear->addItems(FState.Years);
    MonthlyReportMonth = Named(new QComboBox(bevel), "MonthlyReportMonth");
    // The months are added in calendar order, so MonthIndex 0 is the first month and 11 is the
    // last.
    for (const char* m : {"styczeń", "luty", "marzec", "kwiecień", "maj", "czerwiec", "lipiec", "sierpień", "wrzesień",
                          "październik", "listopad", "grudzień"})
        MonthlyReportMonth->addItem(QString::fromUtf8(m));
    // With twelve visible items the month list opens without a scroll bar.
    MonthlyReportMonth->setMaxVisibleItems(12);
    grid->addWidget(MonthlyReportYear, 6, 0);
    grid->addWidget(MonthlyReportMonth, 6, 1);
    // Stretch 1 gives the grid all extra width; the command column keeps its fixed 90-pixel
    // buttons.
    main->addLayout(grid, 1);

    auto* commands = new QVBoxLayout;
    OK = button(QStringLiteral("OK        "), "OK");
    OK->setDefault(true);
    Cancel = button(QStringLiteral("Anuluj    "), "Cancel");
    Reset = button(QStringLiteral("Domyślne"), "Reset");
    for (QPushButton* b : {OK, Cancel, Reset}) {
        b->setMinimumHeight(47);
        b->setFixedWidth(90);
        commands->addWidget(b);
    }
    // The stretch below the buttons keeps them at the top of the column when the dialog grows
    // taller.
    commands->addStretch();
    main->addLayout(commands);

    connect(OK, &QPushButton::clicked, this, &QDialog::accept);
    connect(Cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(Reset, &QPushButton::clicked, this, [this] { ResetClick(); });
    connect(SetFromDateAndTimeToNow, &QPushButton::clicked, this, [this] { SetFromDateAndTimeToNowClick(); });
    connect(SetToDateAndTimeToNow, &QPushButton::clicked, this, [this] { SetToDateAndTimeToNowClick(); });

    // Push runs before the dialog is shown, so the controls start from the state's values rather
    // than the texts they were created with.
    Push();
    resize(FormWidth, FormHeight);
}

void TPeriodicalReportParametersEditor::Pull()
{
    // When neither the date option nor the monthly option is checked, the number range is chosen,
    // so a dialog with no option checked still yields a selection.
    FState.Selection = UseReportDateAndTime->isChecked()   ? TPeriodicalReportSelection::ReportDateAndTime
                       : PrepareMonthlyReport->isChecked() ? TPeriodicalReportSelection::MonthlyReport
                                                           : TPeriodicalReportSelection::ReportNumber;
    FState.FromReportNumber = FromReportNumber->text();
    FState.ToReportNumber = ToReportNumber->text();
    FState.FromDate = FromDate->DateTime();
    FState.ToDate = ToDate->DateTime();
    FState.YearIndex = MonthlyReportYear->currentIndex();
    FState.MonthIndex = MonthlyReportMonth->currentIndex();
}

void TPeriodicalReportParametersEditor::Push()
{
    UseReportNumber->setChecked(FState.Selection == TPeriodicalReportSelection::ReportNumber);
    UseReportDateAndTime->setChecked(FState.Selection == TPeriodicalReportSelection::ReportDateAndTime);
    PrepareMonthlyReport->setChecked(FState.Selection == TPeriodicalReportSelection::MonthlyReport);
    // Text is written only when it differs, because setText moves the cursor to the end and clears
    // the undo history of an edit the user is working in.
    if (FromReportNumber->text() != FState.FromReportNumber)
        FromReportNumber->setText(FState.FromReportNumber);
    if (ToReportNumber->text() != FState.ToReportNumber)
        ToReportNumber->setText(FState.ToReportNumber);
    FromDate->SetDateTime(FState.FromDate);
    ToDate->SetDateTime(FState.ToDate);
    MonthlyReportYear->setCurrentIndex(FState.YearIndex);
    MonthlyReportMonth->setCurrentIndex(FState.MonthIndex);
}

void TPeriodicalReportParametersEditor::SetParameters(const TPeriodicalReportParameters& P)
{
    // Handle first reads the controls, so anything the user has typed is kept while the state
    // takes the new parameters.
    Handle([&] { FState.SetParameters(P); });
}

void TPeriodicalReportParametersEditor::GetParameters(TPeriodicalReportParameters& P)
{
    // Only Pull is needed here, because the dialog is closing and does not have to show the state
    // again.
    Pull();
    FState.GetParameters(P);
}

void TPeriodicalReportParametersEditor::ResetClick()
{
    Handle([&] { FState.ResetClick(); });
}

void TPeriodicalReportParametersEditor::SetFromDateAndTimeToNowClick()
{
    Handle([&] { FState.SetFromDateToTodayClick(); });
}

void TPeriodicalReportParametersEditor::SetToDateAndTimeToNowClick()
{
    Handle([&] { FState.SetToDateToTodayClick(); });
}

void TPeriodicalReportParametersEditor::keyPressEvent(QKeyEvent* e)
{
    // When the OK/Cancel helper does not consume the key, the standard dialog key handling runs.
    if (!PressOkOrCancel(e, OK, Cancel))
        QDialog::keyPressEvent(e);
}

bool EditPeriodicalReportParameters(TPeriodicalReportParameters& Parameters, int Left, int Top, QWidget* Parent)
{
    // The form lives on the stack and is destroyed when this function returns.
    TPeriodicalReportParametersEditor form(Parent, Parameters.Clock());
    TranslateComponent(&form);
    form.SetParameters(Parameters);
    // On cancel the function returns before GetParameters, so Parameters stays exactly as it was
    // passed in.
    if (!ExecDropDownForm(form, Left, Top))
        return false;
    form.GetParameters(Parameters);
    return true;
}

void InstallPeriodicalReportParametersEditor()
{
    // The installed callback passes no parent, so the editor is created with the default null
    // parent.
    AppServices::SetPeriodicalReportParametersEditor(
        [](TPeriodicalReportParameters& P, int Left, int Top) { return EditPeriodicalReportParameters(P, Left, Top); });
}
