/*
 * Builds the frameless drop-down dialog that edits the fiscal-memory sale report parameters. The
 * widgets mirror FState, which keeps the parameters and reacts to the clicks. Each click handler
 * runs the matching FState method inside Handle. Push copies FState into the widgets, and Pull
 * copies back the fields edited directly in them. EditFiscalMemorySaleReportParameters sets the
 * parameters, runs the form at Left, Top and reads the parameters back only when the form was
 * accepted.
 */
#include "viewers/gui/FiscalMemorySaleReportParametersEditor.h"

#include "common/gui/DateTimeSelector.h"
#include "common/gui/DropDownForm.h"
#include "common/gui/EditorWidgets.h"
#include "common/gui/Translation.h"
#include "viewers/gui/DropDownEditor.h"

#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

TFiscalMemorySaleReportParametersEditor::TFiscalMemorySaleReportParametersEditor(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("FiscalMemorySaleReportParametersEditor"));
    setWindowTitle(QStringLiteral("Raport sprzedaży"));
    QFont f(QStringLiteral("Tahoma"));
    f.setPixelSize(13);
    setFont(f);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* bevel = Named(new QFrame(this), "Bevel");
    bevel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    outer->addWidget(bevel);
    auto* main = new QVBoxLayout(bevel);
    main->setContentsMargins(8, 8, 7, 8);
    main->setSpacing(4);

    // Auto-default is off so Enter does not press whichever button has focus; keyPressEvent sends
    // Enter to OK.
    auto button = [bevel](const QString& text, const char* name) {
        auto* b = Named(new QPushButton(text, bevel), name);
        b->setAutoDefault(false);
        b->setMinimumHeight(30);
        return b;
    };

    // Kinds with their two buttons; OK, Cancel and Reset beside them.
    auto* top = new QHBoxLayout;
    auto* kinds = new QVBoxLayout;
    RecordTypes = Named(new QListWidget(bevel), "RecordTypes");
    // The rows are made in the order of FState.RecordTypes, so row i stands for
    // FState.RecordTypes[i]; both the click handler and Push rely on this.
    for (const auto& r : FState.RecordTypes) {
        // Not user-checkable: the click handler toggles the mark, once.
        auto* item = new QListWidgetItem(r.Text, RecordTypes);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        item->setCheckState(Qt::Unchecked);
    }
    ShowEveryLine(RecordTypes);
    kinds->addWidget(RecordTypes);
    auto* selectRow = new QHBoxLayout;
    SelectAll = button(QStringLiteral("Wszystkie"), "SelectAll");
    SelectNone = button(QStringLiteral("Żadne"), "SelectNone");
    selectRow->addWidget(SelectAll);
    selectRow->addWidget(SelectNone);
    kinds->addLayout(selectRow);
    top->addLayout(kinds, 1);
    auto* commands = new QVBoxLayout;
    OK = button(QStringLiteral("OK     "), "OK");
    OK->setDefault(true);
    Cancel = button(QStringLiteral("Anuluj   "), "Cancel");
    Reset = button(QStringLiteral("Domyślne"), "Reset");
    // The fixed width of 105 matches the Now buttons, so all command buttons line up in one
    // column.
    for (QPushButton* b : {OK, Cancel, Reset}) {
        b->setFixedWidth(105);
        commands->addWidget(b);
    }
    commands->addStretch();
    top->addLayout(commands);
    main->addLayout(top);

    auto* grid = new QGridLayout;
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    // Puts the caption in grid row 0 and the edit below it in row 1. setBuddy lets the label's
    // mnemonic focus the edit. The starting "0" is replaced by Push whenever FState holds another
    // text.
    auto labelled = [&](QLineEdit*& edit, const QString& caption, const char* name, int column) {
        auto* l = new QLabel(caption, bevel);
        edit = Named(new QLineEdit(QStringLiteral("0"), bevel), name);
        l->setBuddy(edit);
        grid->addWidget(l, 0, column);
        grid->addWidget(edit, 1, column);
    };
    labelled(FromTotalAmount, QStringLiteral("Od kwoty"), "FromTotalAmount", 0);
    labelled(ToTotalAmount, QStringLiteral("Do kwoty"), "ToTotalAmount", 1);
    // Puts the check box on its row and the selector below it, both across columns 0 and 1. The
    // Now button covers both rows in column 2. The "from" pair takes rows 2 and 3 and the "to"
    // pair rows 4 and 5.
    auto picker = [&](QCheckBox*& use, const QString& caption, const char* useName, TDateTimeSelector*& sel,
                      const char* selName, QPushButton*& now, const char* nowName, int row) {
        use = Named(new QCheckBox(caption, bevel), useName);
        sel = Named(new TDateTimeSelector(bevel), selName);
        sel->SetDataType(TDataType::dtDateTime);
        sel->SetCanBeEmpty(false);
        sel->setMinimumHeight(24);
        now = button(QStringLiteral(" Teraz  "), nowName);
        now->setFixedWidth(105);
        grid->addWidget(use, row, 0, 1, 2);
        grid->addWidget(sel, row + 1, 0, 1, 2);
        grid->addWidget(now, row, 2, 2, 1);
    };
    picker(UseFromDateAndTime, QStringLiteral("Od daty i czasu"), "UseFromDateAndTime", FromDateAndTime,
           "FromDateAndTime", SetFromDateAndTimeToNow, "SetFromDateAndTimeToNow", 2);
    picker(UseToDateAndTime, QStringLiteral("Do daty i czasu"), "UseToDateAndTime", ToDateAndTime, "ToDateAndTime",
           SetToDateAndTimeToNow, "SetToDateAndTimeToNow", 4);
    main->addLayout(grid);
    AddSummary = Named(new QCheckBox(QStringLiteral("Dodaj podsumowanie do raportu"), bevel), "AddSummary");
    main->addWidget(AddSummary);
    main->addStretch();

    // The clicked item's row index goes to FState, which toggles that record type.
    connect(RecordTypes, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* i) { RecordTypesClick(RecordTypes->row(i)); });
    connect(SelectAll, &QPushButton::clicked, this, [this] { SelectAllClick(); });
    connect(SelectNone, &QPushButton::clicked, this, [this] { SelectNoneClick(); });
    // OK and Cancel end the modal run through accept and reject, which decides whether the caller
    // reads the parameters back.
    connect(OK, &QPushButton::clicked, this, &QDialog::accept);
    connect(Cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(Reset, &QPushButton::clicked, this, [this] { ResetClick(); });
    connect(SetFromDateAndTimeToNow, &QPushButton::clicked, this, [this] { SetFromDateAndTimeToNowClick(); });
    connect(SetToDateAndTimeToNow, &QPushButton::clicked, this, [this] { SetToDateAndTimeToNowClick(); });

    // Push shows FState's starting values at once; SetParameters later replaces them.
    Push();
    resize(FormWidth, FormHeight);
}

// Record type marks are not read back, because every click already changed FState.
void TFiscalMemorySaleReportParametersEditor::Pull()
{
    FState.UseFromDateAndTime = UseFromDateAndTime->isChecked();
    FState.FromDateAndTime = FromDateAndTime->DateTime();
    FState.UseToDateAndTime = UseToDateAndTime->isChecked();
    FState.ToDateAndTime = ToDateAndTime->DateTime();
    FState.FromTotalAmount = FromTotalAmount->text();
    FState.ToTotalAmount = ToTotalAmount->text();
    FState.AddSummary = AddSummary->isChecked();
}

void TFiscalMemorySaleReportParametersEditor::Push()
{
    // The loop is bounded by both counts, so a list and state of different lengths never index
    // past either.
    for (int i = 0; i < RecordTypes->count() && i < static_cast<int>(FState.RecordTypes.size()); ++i)
        RecordTypes->item(i)->setCheckState(FState.RecordTypes[static_cast<size_t>(i)].Checked ? Qt::Checked
                                                                                               : Qt::Unchecked);
    UseFromDateAndTime->setChecked(FState.UseFromDateAndTime);
    FromDateAndTime->SetDateTime(FState.FromDateAndTime);
    UseToDateAndTime->setChecked(FState.UseToDateAndTime);
    ToDateAndTime->SetDateTime(FState.ToDateAndTime);
    // setText is skipped for equal text, because QLineEdit::setText moves the cursor to the end
    // and clears the undo history.
    if (FromTotalAmount->text() != FState.FromTotalAmount)
        FromTotalAmount->setText(FState.FromTotalAmount);
    if (ToTotalAmount->text() != FState.ToTotalAmount)
        ToTotalAmount->setText(FState.ToTotalAmount);
    AddSummary->setChecked(FState.AddSummary);
}

void TFiscalMemorySaleReportParametersEditor::SetParameters(const TFiscalMemorySaleReportParameters& P)
{
    // Goes through Handle like the click handlers.
    Handle([&] { FState.SetParameters(P); });
}

void TFiscalMemorySaleReportParametersEditor::GetParameters(TFiscalMemorySaleReportParameters& P)
{
    // Pull runs first, so amounts, dates and the summary box edited in the widgets reach FState
    // before the parameters are read.
    Pull();
    FState.GetParameters(P);
}

void TFiscalMemorySaleReportParametersEditor::RecordTypesClick(int Row)
{
    Handle([&] { FState.RecordTypesClick(Row); });
}

void TFiscalMemorySaleReportParametersEditor::SelectAllClick()
{
    Handle([&] { FState.SelectAllClick(); });
}

void TFiscalMemorySaleReportParametersEditor::SelectNoneClick()
{
    Handle([&] { FState.SelectNoneClick(); });
}

void TFiscalMemorySaleReportParametersEditor::ResetClick()
{
    Handle([&] { FState.ResetClick(); });
}

void TFiscalMemorySaleReportParametersEditor::SetFromDateAndTimeToNowClick()
{
    Handle([&] { FState.SetFromDateAndTimeToNowClick(); });
}

void TFiscalMemorySaleReportParametersEditor::SetToDateAndTimeToNowClick()
{
    Handle([&] { FState.SetToDateAndTimeToNowClick(); });
}

void TFiscalMemorySaleReportParametersEditor::keyPressEvent(QKeyEvent* e)
{
    // Keys other than Enter and Esc get QDialog's own handling.
    if (!PressOkOrCancel(e, OK, Cancel))
        QDialog::keyPressEvent(e);
}

bool EditFiscalMemorySaleReportParameters(TFiscalMemorySaleReportParameters& Parameters, int Left, int Top,
                                          QWidget* Parent)
{
    TFiscalMemorySaleReportParametersEditor form(Parent);
    TranslateComponent(&form);
    form.SetParameters(Parameters);
    // On Cancel, Parameters is left exactly as the caller passed it.
    if (!ExecDropDownForm(form, Left, Top))
        return false;
    form.GetParameters(Parameters);
    return true;
}

void InstallFiscalMemorySaleReportParametersEditor()
{
    // The installed hook passes no parent widget.
    AppServices::SetFiscalMemorySaleReportParametersEditor([](TFiscalMemorySaleReportParameters& P, int Left, int Top) {
        return EditFiscalMemorySaleReportParameters(P, Left, Top);
    });
}
