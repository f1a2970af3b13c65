/*
 * A frameless modal dialog that edits a TProtectedMemoryViewerParameters through a
 * TPMViewerParametersEditorState (FState). SetParameters loads the state and pushes every value
 * into the controls. Each click handler changes the state and then calls Show, which redraws the
 * check marks, the receipt choice and which controls are enabled. GetParameters first collects the
 * typed values back into the state and then stores them. EditProtectedMemoryViewerParameters ties
 * these together around one modal run of the form.
 */
#include "protected_memory/gui/PMViewerParametersEditor.h"

#include "common/gui/EditorWidgets.h"

#include "common/Conversions.h"
#include "common/gui/DateTimeSelector.h"
#include "common/gui/DropDownForm.h"
#include "common/gui/Translation.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

namespace {

// Indexed in parallel with FReceipts, receiptNames and receiptTexts: the radio button at index i
// stands for Choices[i], both when Show marks it and when its click is routed to ReceiptTypeClick.
// All five lists must keep the same order and length.
constexpr TReceiptChoice Choices[] = {TReceiptChoice::All, TReceiptChoice::Standard, TReceiptChoice::Pharmacy,
                                      TReceiptChoice::Ticket, TReceiptChoice::Taxi};

} // namespace

TProtectedMemoryViewerParametersEditor::TProtectedMemoryViewerParametersEditor(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("ProtectedMemoryViewerParametersEditor"));
    setWindowTitle(QStringLiteral("Filtr dokumentów"));
    QFont f(QStringLiteral("Tahoma"));
    f.setPixelSize(13);
    setFont(f);

    auto* bevel = new QFrame(this);
    bevel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    auto* outer = new QVBoxLayout(this);
    // Zero margins let the bevel fill the whole dialog, so it reads as the window's edge.
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(bevel);

    auto button = [bevel](const char* name, const QString& text) {
        auto* b = Named(new QPushButton(text, bevel), name);
        // Without auto-default, a button that takes focus does not become the default; OK stays
        // the only default button (set below).
        b->setAutoDefault(false);
        return b;
    };
    // Every range field starts as "0", the same value the constructor later puts into FState.
    auto edit = [bevel](const char* name) { return Named(new QLineEdit(QStringLiteral("0"), bevel), name); };
    // A buddy lets the label's mnemonic move focus to that field; labels without a buddy are plain
    // captions.
    auto label = [bevel](const QString& text, QWidget* buddy = nullptr) {
        auto* l = new QLabel(text, bevel);
        if (buddy)
            l->setBuddy(buddy);
        return l;
    };
    // Two labelled fields side by side.
    auto pair = [&](QLineEdit*& left, const char* leftName, const QString& leftCaption, QLineEdit*& right,
                    const char* rightName, const QString& rightCaption) {
        left = edit(leftName);
        right = edit(rightName);
        auto* g = new QGridLayout;
        g->addWidget(label(leftCaption, left), 0, 0);
        g->addWidget(label(rightCaption, right), 0, 1);
        g->addWidget(left, 1, 0);
        g->addWidget(right, 1, 1);
        return g;
    };

    FDocuments = Named(new QListWidget(bevel), "Documents");
    for (int i = 0; i < TPMViewerParametersEditorState::KindCount; ++i) {
        auto* item = new QListWidgetItem(TPMViewerParametersEditorState::KindName(i), FDocuments);
        // Qt::ItemIsUserCheckable is left out, so a click never flips the mark by itself. The mark
        // only changes when Show copies it from FState after DocumentsClick has applied the
        // state's rules.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        item->setCheckState(Qt::Unchecked);
    }
    QPushButton* selectAll = button("SelectAll", QStringLiteral("Wszystkie"));
    QPushButton* selectNone = button("SelectNone", QStringLiteral("Żadne"));
    FOK = button("OK", QStringLiteral("OK     "));
    // Together with setAutoDefault(false) above, this makes OK the only default button;
    // keyPressEvent also routes Enter to it.
    FOK->setDefault(true);
    FCancel = button("Cancel", QStringLiteral("Anuluj   "));
    QPushButton* reset = button("Reset", QStringLiteral("Domyślne"));

    // A QButtonGroup is exclusive by default, so checking one receipt radio button in Show
    // unchecks the others.
    auto* receiptsGroup = new QButtonGroup(this);
    const char* receiptNames[] = {"AllReceipts", "StandardReceipts", "PharmacyReceipts", "TicketReceipts",
                                  "TaxiReceipts"};
    const char* receiptTexts[] = {"Wszystkie", "Zwykłe", "Apteczne", "Biletowe", "Taksówkowe"};
    for (size_t i = 0; i < FReceipts.size(); ++i) {
        // The captions contain Polish letters inside narrow literals, so they are decoded as
        // UTF-8.
        FReceipts[i] = Named(new QRadioButton(QString::fromUtf8(receiptTexts[i]), bevel), receiptNames[i]);
        receiptsGroup->addButton(FReceipts[i]);
    }

    auto* ids = pair(FFromJPKId, "FromJPKId", QStringLiteral("Od JPK Id"), FToJPKId, "ToJPKId",
                     QStringLiteral("Do JPK Id"));
    auto* printoutIds = pair(FFromPrintoutId, "FromPrintoutId", QStringLiteral("Od numeru wydruku"), FToPrintoutId,
                             "ToPrintoutId", QStringLiteral("Do numeru wydruku"));

    auto* dates = new QGridLayout;
    // Puts the check box at `row` and the selector at `row + 1` in column 0, with the "now" button
    // spanning both rows in column 1. The two calls use rows 0 and 2, so they fill rows 0 to 3.
    // The button is returned so it can be connected below.
    auto picker = [&](QCheckBox*& use, const char* useName, const QString& caption, TDateTimeSelector*& sel,
                      const char* selName, const char* nowName, int row) {
        use = Named(new QCheckBox(caption, bevel), useName);
        sel = Named(new TDateTimeSelector(bevel), selName);
        sel->SetDataType(TDataType::dtDateTime);
        sel->SetCanBeEmpty(false);
        sel->setMinimumHeight(24);
        QPushButton* now = button(nowName, QStringLiteral(" Teraz  "));
        dates->addWidget(use, row, 0);
        dates->addWidget(sel, row + 1, 0);
        dates->addWidget(now, row, 1, 2, 1);
        return now;
    };
    QPushButton* fromNow = picker(FUseFromDateAndTime, "UseFromDateAndTime", QStringLiteral("Od daty i czasu"),
                                  FFromDateAndTime, "FromDateAndTime", "SetFromDateAndTimeToNow", 0);
    QPushButton* toNow = picker(FUseToDateAndTime, "UseToDateAndTime", QStringLiteral("Do daty i czasu"),
                                FToDateAndTime, "ToDateAndTime", "SetToDateAndTimeToNow", 2);
    // Only column 0 stretches, so the selectors take the spare width and the "now" buttons keep
    // their natural size.
    dates->setColumnStretch(0, 1);

    auto* amounts = pair(FFromTotalAmount, "FromTotalAmount", QStringLiteral("Od kwoty"), FToTotalAmount,
                         "ToTotalAmount", QStringLiteral("Do kwoty"));

    FNames = Named(new QPlainTextEdit(bevel), "Names");
    FTaxRates = Named(new QListWidget(bevel), "TaxRates");
    for (int i = 0; i < TPMViewerParametersEditorState::TaxRateCount; ++i) {
        auto* item = new QListWidgetItem(TPMViewerParametersEditorState::TaxRateText(i), FTaxRates);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        item->setCheckState(Qt::Unchecked);
    }
    FTexts = Named(new QPlainTextEdit(bevel), "Texts");
    FReceiptsWithCustomerTaxPayerId = Named(
        new QCheckBox(QStringLiteral("Pokaż tylko paragony zawierające NIP nabywcy"), bevel), "ReceiptsWithCustomerTaxPayerId");
    FCustomerTaxPayerIdInCashierCode = Named(
        new QCheckBox(QStringLiteral("Szukaj NIP'u nabywcy również w polu Kasjer"), bevel), "CustomerTaxPayerIdInCashierCode");
    FEDocumentsOnly = Named(new QCheckBox(QStringLiteral("Pokaż tylko e-dokumenty"), bevel), "EDocumentsOnly");

    // Three columns, so the form fits a laptop's screen whole: the kinds with
    // their buttons, the ranges and the dates on the left; the names and tax
    // rates, the texts and the switches in the middle; the form's buttons and
    // the receipt kinds on the right.
    ShowEveryLine(FDocuments);
    ShowEveryLine(FTaxRates);
    // Pins the tax rate list to its minimum width. In the goods row the names memo (stretch 1)
    // then takes all the spare width.
    FTaxRates->setFixedWidth(FTaxRates->minimumWidth());
    auto* left = new QVBoxLayout;
    left->setSpacing(4);
    left->addWidget(FDocuments);
    auto* selectRow = new QHBoxLayout;
    selectRow->addWidget(selectAll);
    selectRow->addWidget(selectNone);
    left->addLayout(selectRow);
    left->addLayout(ids);
    left->addLayout(printoutIds);
    left->addLayout(dates);
    left->addLayout(amounts);
    left->addStretch(1);
    auto* middle = new QVBoxLayout;
    middle->setSpacing(4);
    middle->addWidget(label(QStringLiteral("Nazwy i stawki sprzedanych towarów / usług"), FNames));
    auto* goods = new QHBoxLayout;
    goods->addWidget(FNames, 1);
    goods->addWidget(FTaxRates, 0, Qt::AlignTop);
    middle->addLayout(goods, 1);
    middle->addWidget(label(QStringLiteral("Teksty w liniach dokumentów niefiskalnych"), FTexts));
    middle->addWidget(FTexts, 1);
    middle->addWidget(FReceiptsWithCustomerTaxPayerId);
    middle->addWidget(FCustomerTaxPayerIdInCashierCode);
    middle->addWidget(FEDocumentsOnly);
    auto* right = new QVBoxLayout;
    right->addWidget(FOK);
    right->addWidget(FCancel);
    right->addWidget(reset);
    right->addSpacing(8);
    right->addWidget(label(QStringLiteral("Paragony")));
    for (QRadioButton* r : FReceipts)
        right->addWidget(r);
    right->addStretch(1);

    auto* inner = new QHBoxLayout(bevel);
    inner->setContentsMargins(8, 8, 8, 8);
    inner->setSpacing(12);
    // The left and middle columns share the spare width equally; the right column (stretch 0)
    // stays as wide as its buttons.
    inner->addLayout(left, 1);
    inner->addLayout(middle, 1);
    inner->addLayout(right);
    resize(DesignWidth, DesignHeight);

    // row(i) is the item's position, which matches the kind index i used when the items were
    // created.
    connect(FDocuments, &QListWidget::itemClicked, this, [this](QListWidgetItem* i) { DocumentsClick(FDocuments->row(i)); });
    connect(FTaxRates, &QListWidget::itemClicked, this, [this](QListWidgetItem* i) { TaxRatesClick(FTaxRates->row(i)); });
    connect(selectAll, &QPushButton::clicked, this, [this] { SelectAllClick(); });
    connect(selectNone, &QPushButton::clicked, this, [this] { SelectNoneClick(); });
    connect(FOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(FCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(reset, &QPushButton::clicked, this, [this] { ResetClick(); });
    for (size_t i = 0; i < FReceipts.size(); ++i)
        connect(FReceipts[i], &QRadioButton::clicked, this, [this, i] { ReceiptTypeClick(Choices[i]); });
    connect(fromNow, &QPushButton::clicked, this, [this] { SetFromDateAndTimeToNowClick(); });
    connect(toNow, &QPushButton::clicked, this, [this] { SetToDateAndTimeToNowClick(); });

    // If TryEncodeDate fails, d2016 stays 0. These starting values are shown only until
    // SetParameters loads a parameters object.
    TDateTime d2016 = 0;
    TryEncodeDate(2016, 1, 1, d2016);
    FState.FromDateAndTime = FState.ToDateAndTime = d2016;
    FState.FromJPKId = FState.ToJPKId = FState.FromPrintoutId = FState.ToPrintoutId = QStringLiteral("0");
    FState.FromTotalAmount = FState.ToTotalAmount = QStringLiteral("0");
    // ShowValues also runs Show, so the initial marks and enabled parts come from FState too.
    ShowValues();
}

void TProtectedMemoryViewerParametersEditor::keyPressEvent(QKeyEvent* e)
{
    // Enter presses OK and Esc Cancel; in the two memos Enter starts a new
    // line (one name or text per line): the memo takes the key itself.
    const bool enter = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
    if (e->key() == Qt::Key_Escape) {
        FCancel->click();
        e->accept();
        return;
    }
    if (enter) {
        FOK->click();
        e->accept();
        return;
    }
    // Every other key gets the dialog's normal handling.
    QDialog::keyPressEvent(e);
}

// Redraws only what the state's rules can change: the marks, the receipt choice and the enabled
// parts. It never touches the typed values, so a click cannot erase what the user has typed but
// not yet collected.
void TProtectedMemoryViewerParametersEditor::Show()
{
    for (int i = 0; i < FDocuments->count(); ++i)
        FDocuments->item(i)->setCheckState(FState.Kind(i) ? Qt::Checked : Qt::Unchecked);
    for (int i = 0; i < FTaxRates->count(); ++i)
        FTaxRates->item(i)->setCheckState(FState.TaxRate(i) ? Qt::Checked : Qt::Unchecked);
    // No match leaves every receipt radio button as it was.
    for (size_t i = 0; i < FReceipts.size(); ++i)
        if (FState.Receipts() == Choices[i])
            FReceipts[i]->setChecked(true);
    // The names, amounts and tax rates are enabled or disabled together by SaleEnabled.
    for (QWidget* w : std::initializer_list<QWidget*>{FNames, FFromTotalAmount, FToTotalAmount, FTaxRates})
        SetControlEnabled(w, FState.SaleEnabled());
    SetControlEnabled(FTexts, FState.TextsEnabled());
    SetControlEnabled(FReceiptsWithCustomerTaxPayerId, FState.ReceiptSwitchesEnabled());
    SetControlEnabled(FCustomerTaxPayerIdInCashierCode, FState.ReceiptSwitchesEnabled());
    SetControlEnabled(FEDocumentsOnly, FState.EDocumentsOnlyEnabled());
}

// Overwrites every typed field from FState. It is called only at construction and from
// SetParameters, never from the click handlers, because the typed values in FState are refreshed
// only by Collect.
void TProtectedMemoryViewerParametersEditor::ShowValues()
{
    FFromJPKId->setText(FState.FromJPKId);
    FToJPKId->setText(FState.ToJPKId);
    FFromPrintoutId->setText(FState.FromPrintoutId);
    FToPrintoutId->setText(FState.ToPrintoutId);
    FFromTotalAmount->setText(FState.FromTotalAmount);
    FToTotalAmount->setText(FState.ToTotalAmount);
    FUseFromDateAndTime->setChecked(FState.UseFromDateAndTime);
    FFromDateAndTime->SetDateTime(FState.FromDateAndTime);
    FUseToDateAndTime->setChecked(FState.UseToDateAndTime);
    FToDateAndTime->SetDateTime(FState.ToDateAndTime);
    FNames->setPlainText(FState.Names);
    FTexts->setPlainText(FState.Texts);
    FReceiptsWithCustomerTaxPayerId->setChecked(FState.ReceiptsWithCustomerTaxPayerId);
    FCustomerTaxPayerIdInCashierCode->setChecked(FState.CustomerTaxPayerIdInCashierCode);
    FEDocumentsOnly->setChecked(FState.EDocumentsOnly);
    // The marks and enabled parts follow the freshly loaded state.
    Show();
}

// Declared const while writing FState, which is mutable; this lets GetParameters stay const.
void TProtectedMemoryViewerParametersEditor::Collect() const
{
    FState.FromJPKId = FFromJPKId->text();
    FState.ToJPKId = FToJPKId->text();
    FState.FromPrintoutId = FFromPrintoutId->text();
    FState.ToPrintoutId = FToPrintoutId->text();
    FState.FromTotalAmount = FFromTotalAmount->text();
    FState.ToTotalAmount = FToTotalAmount->text();
    FState.UseFromDateAndTime = FUseFromDateAndTime->isChecked();
    FState.FromDateAndTime = FFromDateAndTime->DateTime();
    FState.UseToDateAndTime = FUseToDateAndTime->isChecked();
    FState.ToDateAndTime = FToDateAndTime->DateTime();
    FState.Names = FNames->toPlainText();
    FState.Texts = FTexts->toPlainText();
    FState.ReceiptsWithCustomerTaxPayerId = FReceiptsWithCustomerTaxPayerId->isChecked();
    FState.CustomerTaxPayerIdInCashierCode = FCustomerTaxPayerIdInCashierCode->isChecked();
    FState.EDocumentsOnly = FEDocumentsOnly->isChecked();
}

void TProtectedMemoryViewerParametersEditor::DocumentsClick(int Item)
{
    // After each change to the state, Show redraws everything, because the state's rules may also
    // change other marks and enabled parts.
    FState.ClickKind(Item);
    Show();
}

void TProtectedMemoryViewerParametersEditor::TaxRatesClick(int Item)
{
    FState.ClickTaxRate(Item);
    Show();
}

void TProtectedMemoryViewerParametersEditor::SelectAllClick()
{
    FState.SelectAll();
    Show();
}

void TProtectedMemoryViewerParametersEditor::SelectNoneClick()
{
    FState.SelectNone();
    Show();
}

void TProtectedMemoryViewerParametersEditor::ReceiptTypeClick(TReceiptChoice Choice)
{
    FState.ChooseReceipts(Choice);
    Show();
}

void TProtectedMemoryViewerParametersEditor::ResetClick()
{
    // A default-constructed parameters object goes through SetParameters, so the typed values are
    // reset as well as the marks.
    SetParameters(TProtectedMemoryViewerParameters());
}

void TProtectedMemoryViewerParametersEditor::SetFromDateAndTimeToNowClick()
{
    // Only the control changes: the "use" check box stays as it was, and FState gets the time only
    // when GetParameters runs Collect.
    FFromDateAndTime->SetDateTime(NowDateTime());
}

void TProtectedMemoryViewerParametersEditor::SetToDateAndTimeToNowClick()
{
    FToDateAndTime->SetDateTime(NowDateTime());
}

void TProtectedMemoryViewerParametersEditor::SetParameters(const TProtectedMemoryViewerParameters& P)
{
    // The state is loaded before the controls are filled from it.
    FState.Load(P);
    ShowValues();
}

void TProtectedMemoryViewerParametersEditor::GetParameters(TProtectedMemoryViewerParameters& P) const
{
    // Collect must come first, or Store would write the typed values as they were when
    // SetParameters last loaded them.
    Collect();
    FState.Store(P);
}

bool EditProtectedMemoryViewerParameters(TProtectedMemoryViewerParameters& Parameters, int Left, int Top,
                                         QWidget* Parent)
{
    TProtectedMemoryViewerParametersEditor form(Parent);
    // The form is translated before the values are set, so values shown in the controls are not
    // passed through translation.
    TranslateComponent(&form);
    form.SetParameters(Parameters);
    // On cancel, Parameters is returned exactly as it came in.
    if (!ExecDropDownForm(form, Left, Top))
        return false;
    form.GetParameters(Parameters);
    return true;
}
