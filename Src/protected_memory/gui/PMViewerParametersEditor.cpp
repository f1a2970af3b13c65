#include "protected_memory/gui/PMViewerParametersEditor.h"

#include "common/Conversions.h"
#include "common/gui/DateTimeSelector.h"
#include "common/gui/Translation.h"
#include "protected_memory/PM.h"
#include "protected_memory/PMInfo.h"

#include <QCheckBox>
#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>

namespace {

constexpr int DesignWidth = 370;
constexpr int DesignHeight = 786;
constexpr int KindCount = 8; // catalogue rows 1..8

const char* const TaxRateItems[] = {"A", "B", "C", "D", "E", "F", "G", "NO"};

bool IsChecked(const QListWidgetItem* item)
{
    return item->checkState() == Qt::Checked;
}

} // namespace

QWidget* TProtectedMemoryViewerParametersEditor::Place(QWidget* w, int x, int y, int width, int height, bool right,
                                                       bool stretch, bool bottom)
{
    if (width <= 0)
        width = w->sizeHint().width();
    if (height <= 0)
        height = w->sizeHint().height();
    w->setGeometry(x, y, width, height);
    FAnchors.push_back({w, QRect(x, y, width, height), right, stretch, bottom});
    return w;
}

TProtectedMemoryViewerParametersEditor::TProtectedMemoryViewerParametersEditor(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("ProtectedMemoryViewerParametersEditor"));
    setWindowTitle(QStringLiteral("Odczytywane dokumenty"));
    QFont f(QStringLiteral("Tahoma"));
    f.setPixelSize(13);
    setFont(f);
    resize(DesignWidth, DesignHeight);

    FBevel = new QFrame(this);
    FBevel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    FBevel->setGeometry(0, 0, DesignWidth, DesignHeight);

    auto button = [this](const QString& text, int x, int y, int w, int h, bool right) {
        auto* b = new QPushButton(text, this);
        b->setAutoDefault(false);
        Place(b, x, y, w, h, right);
        return b;
    };
    auto labelled = [this](QLineEdit*& edit, const QString& caption, int x, int y, bool stretch = false) {
        auto* l = new QLabel(caption, this);
        Place(l, x, y - 16, 121, 15);
        edit = new QLineEdit(QStringLiteral("0"), this);
        Place(edit, x, y, 121, 24, false, stretch);
        l->setBuddy(edit);
    };

    Documents = new QListWidget(this);
    Place(Documents, 9, 8, 245, 140, false, true);
    for (int i = 1; i <= KindCount; ++i) {
        auto* item = new QListWidgetItem(PMInfo().Item(i)->Name(), Documents);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        item->setCheckState(Qt::Unchecked);
        item->setSizeHint(QSize(0, 17));
    }
    SelectAll = button(QStringLiteral("Wszystkie"), 9, 152, 121, 47, false);
    SelectNone = button(QStringLiteral("Żadne"), 133, 152, 121, 47, false);
    OK = button(QStringLiteral("OK     "), 258, 8, 105, 49, true);
    OK->setDefault(true);
    Cancel = button(QStringLiteral("Anuluj   "), 258, 59, 105, 49, true);
    Reset = button(QStringLiteral("Domyślne"), 258, 111, 105, 49, true);

    ReceiptsLabel = new QLabel(QStringLiteral("Paragony"), this);
    Place(ReceiptsLabel, 262, 168, 99, 15, true);
    int y = 189;
    for (auto [target, text] : {std::pair{&AllReceipts, "Wszystkie"}, std::pair{&StandardReceipts, "Zwykłe"},
                                std::pair{&PharmacyReceipts, "Apteczne"}, std::pair{&TicketReceipts, "Biletowe"},
                                std::pair{&TaxiReceipts, "Taksówkowe"}}) {
        *target = new QRadioButton(QString::fromUtf8(text), this);
        Place(*target, 262, y, 99, 17, true);
        y += 21;
    }
    AllReceipts->setChecked(true);

    labelled(FromJPKId, QStringLiteral("Od JPK Id"), 9, 220);
    labelled(ToJPKId, QStringLiteral("Do JPK Id"), 133, 220);
    labelled(FromPrintoutId, QStringLiteral("Od numeru wydruku"), 9, 266);
    labelled(ToPrintoutId, QStringLiteral("Do numeru wydruku"), 133, 266);

    TDateTime d2016 = 0;
    TryEncodeDate(2016, 1, 1, d2016);
    auto picker = [&](QCheckBox*& use, const QString& caption, TDateTimeSelector*& sel, QPushButton*& now, int top) {
        use = new QCheckBox(caption, this);
        Place(use, 8, top, 188, 17);
        sel = new TDateTimeSelector(this);
        sel->SetDataType(TDataType::dtDateTime);
        sel->SetCanBeEmpty(false);
        sel->SetDateTime(d2016);
        Place(sel, 8, top + 19, 247, 24, false, true);
        now = button(QStringLiteral(" Teraz  "), 258, top - 2, 105, 47, true);
    };
    picker(UseFromDateAndTime, QStringLiteral("Od daty i czasu"), FromDateAndTime, SetFromDateAndTimeToNow, 298);
    picker(UseToDateAndTime, QStringLiteral("Do daty i czasu"), ToDateAndTime, SetToDateAndTimeToNow, 346);

    labelled(FromTotalAmount, QStringLiteral("Od kwoty"), 8, 415);
    labelled(ToTotalAmount, QStringLiteral("Do kwoty"), 133, 415);

    NamesAndTaxRatesLabel = new QLabel(QStringLiteral("Nazwy i stawki sprzedanych towarów / usług"), this);
    Place(NamesAndTaxRatesLabel, 8, 445, 301, 15);
    Names = new QPlainTextEdit(this);
    Place(Names, 8, 463, 301, 140, false, true);
    TaxRates = new QListWidget(this);
    Place(TaxRates, 313, 463, 50, 140, true);
    for (const char* t : TaxRateItems) {
        auto* item = new QListWidgetItem(QString::fromLatin1(t), TaxRates);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        item->setCheckState(Qt::Unchecked);
    }
    TextsLabel = new QLabel(QStringLiteral("Teksty w liniach dokumentów niefiskalnych"), this);
    Place(TextsLabel, 8, 608, 355, 15, false, false, true);
    Texts = new QPlainTextEdit(this);
    Place(Texts, 8, 626, 355, 86, false, false, true);
    ReceiptsWithCustomerTaxPayerId = new QCheckBox(QStringLiteral("Pokaż tylko paragony zawierające NIP nabywcy"), this);
    Place(ReceiptsWithCustomerTaxPayerId, 8, 718, 355, 17, false, false, true);
    CustomerTaxPayerIdInCashierCode = new QCheckBox(QStringLiteral("Szukaj NIP'u nabywcy również w polu Kasjer"), this);
    Place(CustomerTaxPayerIdInCashierCode, 8, 739, 355, 17, false, false, true);
    EDocumentsOnly = new QCheckBox(QStringLiteral("Pokaż tylko e-dokumenty"), this);
    Place(EDocumentsOnly, 8, 760, 355, 17, false, false, true);

    connect(Documents, &QListWidget::itemClicked, this, [this](QListWidgetItem* i) { DocumentsClick(Documents->row(i)); });
    connect(TaxRates, &QListWidget::itemClicked, this, [this](QListWidgetItem* i) { TaxRatesClick(TaxRates->row(i)); });
    connect(SelectAll, &QPushButton::clicked, this, [this] { SelectAllClick(); });
    connect(SelectNone, &QPushButton::clicked, this, [this] { SelectNoneClick(); });
    connect(OK, &QPushButton::clicked, this, &QDialog::accept);
    connect(Cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(Reset, &QPushButton::clicked, this, [this] { ResetClick(); });
    for (QRadioButton* r : {AllReceipts, StandardReceipts, PharmacyReceipts, TicketReceipts, TaxiReceipts})
        connect(r, &QRadioButton::clicked, this, [this, r] { ReceiptTypeClick(r); });
    connect(SetFromDateAndTimeToNow, &QPushButton::clicked, this, [this] { SetFromDateAndTimeToNowClick(); });
    connect(SetToDateAndTimeToNow, &QPushButton::clicked, this, [this] { SetToDateAndTimeToNowClick(); });
    UpdateControls();
}

QPoint TProtectedMemoryViewerParametersEditor::FormPosition(int Left, int Top, int ScreenWidth, int FormWidth)
{
    const int x = Left < ScreenWidth && Left + FormWidth > ScreenWidth ? ScreenWidth - FormWidth : Left;
    return QPoint(x, Top);
}

void TProtectedMemoryViewerParametersEditor::resizeEvent(QResizeEvent* e)
{
    QDialog::resizeEvent(e);
    const int dw = width() - DesignWidth, dh = height() - DesignHeight;
    FBevel->setGeometry(rect());
    for (const TAnchor& a : FAnchors) {
        QRect r = a.Rect;
        if (a.Right)
            r.translate(dw, 0);
        if (a.Stretch)
            r.setWidth(std::max(0, r.width() + dw));
        if (a.Bottom)
            r.translate(0, dh);
        a.Control->setGeometry(r);
    }
}

void TProtectedMemoryViewerParametersEditor::keyPressEvent(QKeyEvent* e)
{
    // Enter presses OK and Esc Cancel; in the two memos Enter starts a new
    // line (one name or text per line): the memo takes the key itself.
    const bool enter = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
    if (e->key() == Qt::Key_Escape) {
        Cancel->click();
        e->accept();
        return;
    }
    if (enter) {
        OK->click();
        e->accept();
        return;
    }
    QDialog::keyPressEvent(e);
}

void TProtectedMemoryViewerParametersEditor::Toggle(QListWidgetItem* Item)
{
    Item->setCheckState(IsChecked(Item) ? Qt::Unchecked : Qt::Checked);
}

int32_t TProtectedMemoryViewerParametersEditor::GetDocumentsMask() const
{
    int32_t mask = 0;
    for (int i = 0; i < Documents->count(); ++i)
        if (IsChecked(Documents->item(i)))
            mask |= int32_t(1) << i;
    return mask;
}

void TProtectedMemoryViewerParametersEditor::SetControlEnabled(QWidget* Control, bool Enabled)
{
    Control->setEnabled(Enabled);
    QPalette p = Control->palette();
    p.setColor(QPalette::Base, Enabled ? QGuiApplication::palette().color(QPalette::Base)
                                       : QGuiApplication::palette().color(QPalette::Button));
    Control->setPalette(p);
}

void TProtectedMemoryViewerParametersEditor::UpdateControls()
{
    const TPMDocumentTypes kinds = PMInfo().IntMaskToTypes(GetDocumentsMask());
    const bool sale = kinds.Contains(TPMDocumentType::Receipt) || kinds.Contains(TPMDocumentType::CancelledReceipt) ||
                      kinds.Contains(TPMDocumentType::Invoice) || kinds.Contains(TPMDocumentType::CancelledInvoice);
    const bool nonFiscal = kinds.Contains(TPMDocumentType::NonFiscalPrintout);
    const bool receipt = kinds.Contains(TPMDocumentType::Receipt);
    for (QWidget* w : std::initializer_list<QWidget*>{Names, FromTotalAmount, ToTotalAmount, TaxRates})
        SetControlEnabled(w, sale);
    SetControlEnabled(Texts, nonFiscal);
    SetControlEnabled(ReceiptsWithCustomerTaxPayerId, receipt);
    SetControlEnabled(CustomerTaxPayerIdInCashierCode, receipt);
    SetControlEnabled(EDocumentsOnly, sale || nonFiscal);
}

void TProtectedMemoryViewerParametersEditor::DocumentsClick(int Item)
{
    if (Item < 0 || Item >= Documents->count())
        return;
    Toggle(Documents->item(Item));
    // The receipt kind item is row 2 of the catalogue, item 1 here.
    const int receiptItem = Ord(TPMDocumentType::Receipt) - 1;
    bool otherChecked = false;
    for (int i = 0; i < Documents->count(); ++i)
        if (i != receiptItem && IsChecked(Documents->item(i)))
            otherChecked = true;
    if (!IsChecked(Documents->item(receiptItem)) || otherChecked)
        AllReceipts->setChecked(true);
    UpdateControls();
}

void TProtectedMemoryViewerParametersEditor::TaxRatesClick(int Item)
{
    if (Item >= 0 && Item < TaxRates->count())
        Toggle(TaxRates->item(Item));
}

void TProtectedMemoryViewerParametersEditor::SelectAllClick()
{
    for (int i = 0; i < Documents->count(); ++i)
        Documents->item(i)->setCheckState(Qt::Checked);
    AllReceipts->setChecked(true);
    UpdateControls();
}

void TProtectedMemoryViewerParametersEditor::SelectNoneClick()
{
    for (int i = 0; i < Documents->count(); ++i)
        Documents->item(i)->setCheckState(Qt::Unchecked);
    AllReceipts->setChecked(true);
    UpdateControls();
}

void TProtectedMemoryViewerParametersEditor::ReceiptTypeClick(QRadioButton* Button)
{
    if (Button == AllReceipts || !Button)
        return;
    Button->setChecked(true);
    const int receiptItem = Ord(TPMDocumentType::Receipt) - 1;
    for (int i = 0; i < Documents->count(); ++i)
        Documents->item(i)->setCheckState(i == receiptItem ? Qt::Checked : Qt::Unchecked);
    UpdateControls();
}

void TProtectedMemoryViewerParametersEditor::ResetClick()
{
    SetParameters(TProtectedMemoryViewerParameters());
}

void TProtectedMemoryViewerParametersEditor::SetFromDateAndTimeToNowClick()
{
    FromDateAndTime->SetDateTime(NowDateTime());
}

void TProtectedMemoryViewerParametersEditor::SetToDateAndTimeToNowClick()
{
    ToDateAndTime->SetDateTime(NowDateTime());
}

void TProtectedMemoryViewerParametersEditor::SetParameters(const TProtectedMemoryViewerParameters& P)
{
    for (int i = 0; i < Documents->count(); ++i)
        Documents->item(i)->setCheckState((P.Documents >> i) & 1 ? Qt::Checked : Qt::Unchecked);
    StandardReceipts->setChecked(P.ReceiptTypes.Contains(TReceiptType::StandardReceipt));
    PharmacyReceipts->setChecked(P.ReceiptTypes.Contains(TReceiptType::PharmacyReceipt));
    TicketReceipts->setChecked(P.ReceiptTypes.Contains(TReceiptType::TicketReceipt));
    TaxiReceipts->setChecked(P.ReceiptTypes.Contains(TReceiptType::TaxiReceipt));
    if (P.ReceiptTypes.IsEmpty())
        AllReceipts->setChecked(true);
    FromJPKId->setText(QString::number(P.FromJPKId));
    ToJPKId->setText(QString::number(P.ToJPKId));
    FromPrintoutId->setText(QString::number(P.FromPrintoutId));
    ToPrintoutId->setText(QString::number(P.ToPrintoutId));
    FromTotalAmount->setText(TConverter::IntValueToAmountStr(P.FromTotalAmount));
    ToTotalAmount->setText(TConverter::IntValueToAmountStr(P.ToTotalAmount));
    UseFromDateAndTime->setChecked(P.UseFromDateAndTime);
    FromDateAndTime->SetDateTime(P.FromDateAndTime);
    UseToDateAndTime->setChecked(P.UseToDateAndTime);
    ToDateAndTime->SetDateTime(P.ToDateAndTime);
    Names->setPlainText(P.Names.join(u'\n'));
    Texts->setPlainText(P.Texts.join(u'\n'));
    for (int i = 0; i < TaxRates->count(); ++i) {
        const QChar first = TaxRates->item(i)->text().at(0);
        TaxRates->item(i)->setCheckState(P.TaxRates.contains(first) ? Qt::Checked : Qt::Unchecked);
    }
    ReceiptsWithCustomerTaxPayerId->setChecked(P.ReceiptsWithCustomerTaxPayerId);
    CustomerTaxPayerIdInCashierCode->setChecked(P.CustomerTaxPayerIdInCashierCode);
    EDocumentsOnly->setChecked(P.EDocumentsOnly);
    UpdateControls();
}

void TProtectedMemoryViewerParametersEditor::GetParameters(TProtectedMemoryViewerParameters& P) const
{
    auto id = [](const QLineEdit* e) {
        bool ok = false;
        const qlonglong v = e->text().trimmed().toLongLong(&ok);
        return ok ? int64_t(v) : int64_t(0);
    };
    auto lines = [](const QPlainTextEdit* e) {
        return e->toPlainText().isEmpty() ? QStringList() : PMSplitLines(e->toPlainText());
    };
    P.Documents = GetDocumentsMask();
    P.ReceiptTypes = {};
    if (StandardReceipts->isChecked())
        P.ReceiptTypes.Include(TReceiptType::StandardReceipt);
    if (PharmacyReceipts->isChecked())
        P.ReceiptTypes.Include(TReceiptType::PharmacyReceipt);
    if (TicketReceipts->isChecked())
        P.ReceiptTypes.Include(TReceiptType::TicketReceipt);
    if (TaxiReceipts->isChecked())
        P.ReceiptTypes.Include(TReceiptType::TaxiReceipt);
    P.FromJPKId = id(FromJPKId);
    P.ToJPKId = id(ToJPKId);
    P.FromPrintoutId = id(FromPrintoutId);
    P.ToPrintoutId = id(ToPrintoutId);
    P.FromTotalAmount = TConverter::AmountStrToIntValueDef(FromTotalAmount->text(), 0);
    P.ToTotalAmount = TConverter::AmountStrToIntValueDef(ToTotalAmount->text(), 0);
    P.UseFromDateAndTime = UseFromDateAndTime->isChecked();
    P.FromDateAndTime = FromDateAndTime->DateTime();
    P.UseToDateAndTime = UseToDateAndTime->isChecked();
    P.ToDateAndTime = ToDateAndTime->DateTime();
    P.TotalAmountsEnabled = FromTotalAmount->isEnabled() && ToTotalAmount->isEnabled();
    P.Names = lines(Names);
    P.NamesEnabled = Names->isEnabled();
    P.TaxRates.clear();
    for (int i = 0; i < TaxRates->count(); ++i)
        if (IsChecked(TaxRates->item(i)))
            P.TaxRates += TaxRates->item(i)->text().at(0);
    P.TaxRatesEnabled = TaxRates->isEnabled();
    P.Texts = lines(Texts);
    P.TextsEnabled = Texts->isEnabled();
    P.ReceiptsWithCustomerTaxPayerId = ReceiptsWithCustomerTaxPayerId->isChecked();
    P.CustomerTaxPayerIdInCashierCode = CustomerTaxPayerIdInCashierCode->isChecked();
    P.EDocumentsOnly = EDocumentsOnly->isChecked();
}

bool EditProtectedMemoryViewerParameters(TProtectedMemoryViewerParameters& Parameters, int Left, int Top,
                                         QWidget* Parent)
{
    TProtectedMemoryViewerParametersEditor form(Parent);
    TranslateComponent(&form);
    form.SetParameters(Parameters);
    const QScreen* screen = QGuiApplication::primaryScreen();
    const int screenWidth = screen ? screen->geometry().width() : Left + form.width();
    form.move(TProtectedMemoryViewerParametersEditor::FormPosition(Left, Top, screenWidth, form.width()));
    if (form.exec() != QDialog::Accepted)
        return false;
    form.GetParameters(Parameters);
    return true;
}
