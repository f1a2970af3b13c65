/*
 * Builds and runs a frameless drop-down dialog that edits the sale-report parameters of protected
 * memory. The widgets hold no rules of their own; those live in FState. Every click handler runs
 * its state change through Handle. Push copies FState to the controls: the check marks, texts,
 * dates, window title, visibility and enabled state. Pull copies the edits, dates, memo and check
 * boxes back into FState. GetParameters calls Pull before reading FState, so text typed into the
 * edits reaches the caller. EditProtectedMemorySaleReportParameters sets the mode and the
 * parameters, shows the form at a position and writes back only on acceptance.
 */
#include "viewers/gui/ProtectedMemorySaleReportParametersEditor.h"

#include "common/gui/EditorWidgets.h"

#include "common/gui/DateTimeSelector.h"
#include "common/gui/DropDownForm.h"
#include "common/gui/Translation.h"
#include "viewers/gui/DropDownEditor.h"
#include "protected_memory/PM.h"

#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

void FillRows(QListWidget* List, const std::vector<TSaleReportParametersEditorState::TRow>& Rows)
{
    // One item per row, in order, so list row i stands for Rows[i]; the click handlers hand that
    // index back to FState.
    for (const auto& r : Rows) {
        // Not user-checkable: the click handler toggles the mark, once.
        auto* item = new QListWidgetItem(r.Text, List);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        item->setCheckState(Qt::Unchecked);
    }
}

void ShowRows(QListWidget* List, const std::vector<TSaleReportParametersEditorState::TRow>& Rows)
{
    // Pairs items and rows by index up to the shorter of the two; anything past that is left as it
    // is.
    for (int i = 0; i < List->count() && i < static_cast<int>(Rows.size()); ++i)
        List->item(i)->setCheckState(Rows[static_cast<size_t>(i)].Checked ? Qt::Checked : Qt::Unchecked);
}

// Window colour when enabled, button-face colour when not.
void SetText(QLineEdit* Edit, const QString& Text)
{
    // Setting the same text would still move the cursor to the end and clear the edit's undo
    // history, so the edit is written only when its text differs.
    if (Edit->text() != Text)
        Edit->setText(Text);
}

} // namespace

TProtectedMemorySaleReportParametersEditor::TProtectedMemorySaleReportParametersEditor(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("ProtectedMemorySaleReportParametersEditor"));
    QFont f(QStringLiteral("Tahoma"));
    f.setPixelSize(13);
    setFont(f);

    auto* outer = new QVBoxLayout(this);
    // No outer margins, so the bevel frame fills the window.
    outer->setContentsMargins(0, 0, 0, 0);
    auto* bevel = Named(new QFrame(this), "Bevel");
    bevel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    outer->addWidget(bevel);
    // Three columns, so the form fits a laptop's screen whole: the kinds with
    // their buttons, the printout numbers, dates and totals on the left; the
    // names and tax letters with the options in the middle; OK, Cancel and
    // Reset on the right.
    auto* main = new QHBoxLayout(bevel);
    main->setContentsMargins(8, 8, 7, 8);
    main->setSpacing(12);
    auto* left = new QVBoxLayout;
    left->setSpacing(4);
    auto* middle = new QVBoxLayout;
    middle->setSpacing(4);
    auto* commands = new QVBoxLayout;
    // The left and middle columns share spare width equally; the command column keeps its natural
    // width.
    main->addLayout(left, 1);
    main->addLayout(middle, 1);
    main->addLayout(commands);

    auto button = [bevel](const QString& text, const char* name) {
        auto* b = Named(new QPushButton(text, bevel), name);
        // Only OK becomes the default button (set below); without this, a focused button would
        // take Enter.
        b->setAutoDefault(false);
        b->setMinimumHeight(47);
        return b;
    };
    auto check = [bevel](const QString& text, const char* name) { return Named(new QCheckBox(text, bevel), name); };

    // Kinds with their two buttons.
    Documents = Named(new QListWidget(bevel), "Documents");
    FillRows(Documents, FState.Documents);
    ShowEveryLine(Documents);
    left->addWidget(Documents);
    auto* selectRow = new QHBoxLayout;
    SelectAll = button(QStringLiteral("Wszystkie"), "SelectAll");
    SelectNone = button(QStringLiteral("Żadne"), "SelectNone");
    selectRow->addWidget(SelectAll);
    selectRow->addWidget(SelectNone);
    left->addLayout(selectRow);

    OK = button(QStringLiteral("OK     "), "OK");
    OK->setDefault(true);
    Cancel = button(QStringLiteral("Anuluj   "), "Cancel");
    Reset = button(QStringLiteral("Domyślne"), "Reset");
    // The same fixed width as the "Teraz" buttons, so the command buttons line up with them.
    for (QPushButton* b : {OK, Cancel, Reset}) {
        b->setFixedWidth(105);
        commands->addWidget(b);
    }
    commands->addStretch();

    // Printout numbers, dates, totals.
    auto* grid = new QGridLayout;
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    // Puts the caption in the given row and the edit directly under it in the same column. The
    // edits start at "0", and the buddy link lets the caption's shortcut focus the edit.
    auto labelled = [&](QLineEdit*& edit, const QString& caption, const char* name, int row, int column) {
        auto* l = new QLabel(caption, bevel);
        edit = Named(new QLineEdit(QStringLiteral("0"), bevel), name);
        l->setBuddy(edit);
        grid->addWidget(l, row, column);
        grid->addWidget(edit, row + 1, column);
    };
    labelled(FromPrintoutId, QStringLiteral("Od numeru wydruku"), "FromPrintoutId", 0, 0);
    labelled(ToPrintoutId, QStringLiteral("Do numeru wydruku"), "ToPrintoutId", 0, 1);
    // The check box spans columns 0–1 in the given row, with the selector under it across the same
    // two columns. The "Teraz" button sits in column 2 and spans both rows. With rows 2 and 4 used
    // here, the amount edits go to rows 6–7.
    auto picker = [&](QCheckBox*& use, const QString& caption, const char* useName, TDateTimeSelector*& sel,
                      const char* selName, QPushButton*& now, const char* nowName, int row) {
        use = check(caption, useName);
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
    labelled(FromTotalAmount, QStringLiteral("Od kwoty"), "FromTotalAmount", 6, 0);
    labelled(ToTotalAmount, QStringLiteral("Do kwoty"), "ToTotalAmount", 6, 1);
    left->addLayout(grid);
    left->addStretch(1);

    // Names and tax letters, every letter in sight.
    NamesAndTaxRatesLabel = Named(new QLabel(QStringLiteral("Nazwy i stawki sprzedanych towarów / usług"), bevel),
                                  "NamesAndTaxRatesLabel");
    middle->addWidget(NamesAndTaxRatesLabel);
    auto* names = new QHBoxLayout;
    Names = Named(new QPlainTextEdit(bevel), "Names");
    TaxRates = Named(new QListWidget(bevel), "TaxRates");
    FillRows(TaxRates, FState.TaxRates);
    ShowEveryLine(TaxRates);
    // The tax-letter list is pinned at its minimum width, so the names memo (stretch 1) takes the
    // rest of the row.
    TaxRates->setFixedWidth(TaxRates->minimumWidth());
    names->addWidget(Names, 1);
    names->addWidget(TaxRates, 0, Qt::AlignTop);
    middle->addLayout(names, 1);

    ReceiptsWithCustomerTaxPayerId =
        check(QStringLiteral("Tylko paragony zawierające NIP nabywcy"), "ReceiptsWithCustomerTaxPayerId");
    CustomerTaxPayerIdInCashierCode =
        check(QStringLiteral("Szukaj NIP'u nabywcy również w polu Kasjer"), "CustomerTaxPayerIdInCashierCode");
    AddPackages = check(QStringLiteral("Uwzględnij opakowania zwrotne"), "AddPackages");
    AggregateLines = check(QStringLiteral("Zsumuj pozycje o tych samych nazwach i stawkach"), "AggregateLines");
    GetSystemNumber = check(QStringLiteral("Umieść numery systemowe paragonów w raporcie"), "GetSystemNumber");
    ReceiptsWithTransactionId =
        check(QStringLiteral("Umieść identyfikatory e-dokumentów w raporcie"), "ReceiptsWithTransactionId");
    AddPaymentForms =
        check(QStringLiteral("Umieść informacje o formach płatności w raporcie"), "AddPaymentForms");
    for (QCheckBox* c : {ReceiptsWithCustomerTaxPayerId, CustomerTaxPayerIdInCashierCode, AddPackages, AggregateLines,
                         GetSystemNumber, ReceiptsWithTransactionId, AddPaymentForms})
        middle->addWidget(c);

    // Clicks are passed on as row indexes, which match the FState row order made by FillRows.
    connect(Documents, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* i) { DocumentsClick(Documents->row(i)); });
    connect(TaxRates, &QListWidget::itemClicked, this, [this](QListWidgetItem* i) { TaxRatesClick(TaxRates->row(i)); });
    connect(SelectAll, &QPushButton::clicked, this, [this] { SelectAllClick(); });
    connect(SelectNone, &QPushButton::clicked, this, [this] { SelectNoneClick(); });
    // OK and Cancel end the modal run with accept and reject; the caller reads the result from
    // that.
    connect(OK, &QPushButton::clicked, this, &QDialog::accept);
    connect(Cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(Reset, &QPushButton::clicked, this, [this] { ResetClick(); });
    connect(SetFromDateAndTimeToNow, &QPushButton::clicked, this, [this] { SetFromDateAndTimeToNowClick(); });
    connect(SetToDateAndTimeToNow, &QPushButton::clicked, this, [this] { SetToDateAndTimeToNowClick(); });

    // The controls start out showing FState's initial values; adjustSize then fits the window to
    // what Push showed.
    Push();
    adjustSize();
}

void TProtectedMemorySaleReportParametersEditor::Pull()
{
    // The document and tax-letter lists are not read back here: their marks already live in FState
    // through the click handlers.
    FState.FromPrintoutId = FromPrintoutId->text();
    FState.ToPrintoutId = ToPrintoutId->text();
    FState.UseFromDateAndTime = UseFromDateAndTime->isChecked();
    FState.FromDateAndTime = FromDateAndTime->DateTime();
    FState.UseToDateAndTime = UseToDateAndTime->isChecked();
    FState.ToDateAndTime = ToDateAndTime->DateTime();
    FState.FromTotalAmount = FromTotalAmount->text();
    FState.ToTotalAmount = ToTotalAmount->text();
    const QString names = Names->toPlainText();
    // An empty memo yields an empty list and does not call PMSplitLines.
    FState.Names = names.isEmpty() ? QStringList() : PMSplitLines(names);
    FState.ReceiptsWithCustomerTaxPayerId = ReceiptsWithCustomerTaxPayerId->isChecked();
    FState.CustomerTaxPayerIdInCashierCode = CustomerTaxPayerIdInCashierCode->isChecked();
    FState.AddPackages = AddPackages->isChecked();
    FState.AggregateLines = AggregateLines->isChecked();
    FState.GetSystemNumber = GetSystemNumber->isChecked();
    FState.ReceiptsWithTransactionId = ReceiptsWithTransactionId->isChecked();
    FState.AddPaymentForms = AddPaymentForms->isChecked();
}

void TProtectedMemorySaleReportParametersEditor::Push()
{
    ShowRows(Documents, FState.Documents);
    ShowRows(TaxRates, FState.TaxRates);
    SetText(FromPrintoutId, FState.FromPrintoutId);
    SetText(ToPrintoutId, FState.ToPrintoutId);
    UseFromDateAndTime->setChecked(FState.UseFromDateAndTime);
    FromDateAndTime->SetDateTime(FState.FromDateAndTime);
    UseToDateAndTime->setChecked(FState.UseToDateAndTime);
    ToDateAndTime->SetDateTime(FState.ToDateAndTime);
    SetText(FromTotalAmount, FState.FromTotalAmount);
    SetText(ToTotalAmount, FState.ToTotalAmount);
    // Names go one per line; the memo is rewritten only when the text differs, which keeps the
    // cursor and undo history while typing.
    const QString names = FState.Names.join(u'\n');
    if (Names->toPlainText() != names)
        Names->setPlainText(names);
    ReceiptsWithCustomerTaxPayerId->setChecked(FState.ReceiptsWithCustomerTaxPayerId);
    CustomerTaxPayerIdInCashierCode->setChecked(FState.CustomerTaxPayerIdInCashierCode);
    AddPackages->setChecked(FState.AddPackages);
    AggregateLines->setChecked(FState.AggregateLines);
    GetSystemNumber->setChecked(FState.GetSystemNumber);
    ReceiptsWithTransactionId->setChecked(FState.ReceiptsWithTransactionId);
    AddPaymentForms->setChecked(FState.AddPaymentForms);

    // The title, which options are visible and which controls are enabled are all worked out from
    // FState, not from the controls.
    setWindowTitle(FState.WindowTitle());
    AggregateLines->setVisible(FState.AggregateLinesVisible());
    for (QCheckBox* c : {GetSystemNumber, ReceiptsWithTransactionId, AddPaymentForms})
        c->setVisible(FState.SaleOptionsVisible());
    SetControlEnabled(Names, FState.NamesEnabled());
    SetControlEnabled(TaxRates, FState.TaxRatesEnabled());
    SetControlEnabled(ReceiptsWithCustomerTaxPayerId, FState.CustomerTaxPayerIdEnabled());
    SetControlEnabled(CustomerTaxPayerIdInCashierCode, FState.CustomerTaxPayerIdEnabled());
}

void TProtectedMemorySaleReportParametersEditor::SetForArticles(bool Value)
{
    // Returns early when the mode is unchanged, which skips both the state update and the resize.
    if (Value == FState.ForArticles())
        return;
    Handle([&] { FState.SetForArticles(Value); });
    // Push may have shown or hidden option boxes, so the window is refitted to its new content.
    adjustSize();
}

void TProtectedMemorySaleReportParametersEditor::SetParameters(const TProtectedMemorySaleReportParameters& P)
{
    Handle([&] { FState.SetParameters(P); });
}

void TProtectedMemorySaleReportParametersEditor::GetParameters(TProtectedMemorySaleReportParameters& P)
{
    // Pull first, so edits not yet committed to FState reach the parameters.
    Pull();
    FState.GetParameters(P);
}

void TProtectedMemorySaleReportParametersEditor::DocumentsClick(int Row)
{
    Handle([&] { FState.DocumentsClick(Row); });
}

void TProtectedMemorySaleReportParametersEditor::TaxRatesClick(int Row)
{
    Handle([&] { FState.TaxRatesClick(Row); });
}

void TProtectedMemorySaleReportParametersEditor::SelectAllClick()
{
    Handle([&] { FState.SelectAllClick(); });
}

void TProtectedMemorySaleReportParametersEditor::SelectNoneClick()
{
    Handle([&] { FState.SelectNoneClick(); });
}

void TProtectedMemorySaleReportParametersEditor::ResetClick()
{
    Handle([&] { FState.ResetClick(); });
}

void TProtectedMemorySaleReportParametersEditor::SetFromDateAndTimeToNowClick()
{
    Handle([&] { FState.SetFromDateAndTimeToNowClick(); });
}

void TProtectedMemorySaleReportParametersEditor::SetToDateAndTimeToNowClick()
{
    Handle([&] { FState.SetToDateAndTimeToNowClick(); });
}

void TProtectedMemorySaleReportParametersEditor::keyPressEvent(QKeyEvent* e)
{
    // Enter presses OK and Esc Cancel (the names memo keeps Enter for a new
    // line: it takes the key itself).
    if (!PressOkOrCancel(e, OK, Cancel))
        QDialog::keyPressEvent(e);
}

bool EditProtectedMemorySaleReportParameters(TProtectedMemorySaleReportParameters& Parameters, bool ForArticles,
                                             int Left, int Top, QWidget* Parent)
{
    // The form lives on the stack and is destroyed when this function returns.
    TProtectedMemorySaleReportParametersEditor form(Parent);
    TranslateComponent(&form);
    // The mode is set first and the parameters second, each through FState.
    form.SetForArticles(ForArticles);
    form.SetParameters(Parameters);
    // On anything but acceptance, Parameters is left untouched and the result is false.
    if (!ExecDropDownForm(form, Left, Top))
        return false;
    form.GetParameters(Parameters);
    return true;
}

void InstallSaleReportParametersEditor()
{
    // Registers the editor with the application services; the hook's Aggregated flag is passed on
    // as ForArticles, and no parent widget is given.
    AppServices::SetSaleReportParametersEditor(
        [](TProtectedMemorySaleReportParameters& P, bool Aggregated, int Left, int Top) {
            return EditProtectedMemorySaleReportParameters(P, Aggregated, Left, Top);
        });
}
