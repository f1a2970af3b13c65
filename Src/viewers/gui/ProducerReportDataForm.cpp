/*
 * Builds and runs the readout-protocol dialog. The dialog has a data page of fields and a report
 * page that holds the generated text. Every field is recorded in FFields in creation order by
 * AddField, which also connects the field's change signal to TextChange. Field marks then decide
 * which fields are painted as missing and which the required-field check reports.
 * ReportDataToControls fills the fields from a TProducerReportData, and ControlsToReportData
 * resets that data and reads it back from the fields. FFilling stops painting during bulk fills,
 * and FGrouping stops currency boxes from being synchronised. The file and print dialogs come from
 * a process-wide replaceable set that each form copies when it is built.
 */
#include "viewers/gui/ProducerReportDataForm.h"

#include "common/WholeFileSave.h"
#include "common/Dialog.h"
#include "common/Format.h"
#include "common/Folders.h"
#include "common/IniFile.h"
#include "common/ProgressInfo.h"
#include "common/RtfText.h"
#include "common/RtfWriter.h"
#include "common/SettingsStore.h"
#include "common/UnitText.h"
#include "common/CodePages.h"
#include "common/gui/DateTimeSelector.h"
#include "device_model/DeviceInfo.h"
#include "viewers/ProducerReportConversions.h"
#include "viewers/ProducerReportData.h"
#include "viewers/ProducerReportText.h"
#include "viewers/gui/ProducerReportFieldMarks.h"
#include "viewers/gui/TaxRatesSummaryForm.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStyle>
#include <QTabWidget>
#include <QTextEdit>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <mutex>
#include <unordered_set>

// Format puts the field's caption in place of %s when the required-field check reports a missing
// field.
TUnitText rstrProducerReportFillField{"FiscalMemory.ProducerReport.Data", "Uzupełnij pole \"%s\"."};
TUnitText rstrProducerReportChooseField{"FiscalMemory.ProducerReport.Data", "Dokonaj wyboru w polu \"%s\"."};
TUnitText rstrProducerReportConfirmZero{"FiscalMemory.ProducerReport.Data",
                                        "Czy rzeczywiście chcesz wygenerować protokół zerowy?"};
TUnitText rstrProducerReportConfirmReset{"FiscalMemory.ProducerReport.Data",
                                         "Czy rzeczywiście chcesz wyzerować dane formularza?"};

namespace {

const QString kDataFilter = QStringLiteral("Dane protokołów odczytu (*.dane)");
const QString kProtocolFileName = QStringLiteral("Protkół.rtf");
// Whether the form was left maximized, kept per user in the settings ini file.
const QString kPlacementSection = QStringLiteral("TProducerReportDataForm");
const QString kMaximized = QStringLiteral("Maximized");

// Guards the shared dialog set between SetProducerReportDialogs swapping it and a new form copying
// it.
std::mutex gDialogsLock;
TProducerReportDialogs& Dialogs()
{
    // A function-local static is created once, on the first call, from the default dialogs.
    static TProducerReportDialogs d = DefaultProducerReportDialogs();
    return d;
}

// Voivodeship names are listed in lower case; the service company's combo gets an upper-case copy,
// and SelectText matches either case.
QStringList Voivodeships()
{
    return {QStringLiteral("dolnośląskie"), QStringLiteral("kujawsko-pomorskie"), QStringLiteral("lubelskie"),
            QStringLiteral("lubuskie"),     QStringLiteral("łódzkie"),            QStringLiteral("małopolskie"),
            QStringLiteral("mazowieckie"),  QStringLiteral("opolskie"),           QStringLiteral("podkarpackie"),
            QStringLiteral("podlaskie"),    QStringLiteral("pomorskie"),          QStringLiteral("śląskie"),
            QStringLiteral("świętokrzyskie"), QStringLiteral("warmińsko-mazurskie"), QStringLiteral("wielkopolskie"),
            QStringLiteral("zachodniopomorskie")};
}

QStringList Upper(const QStringList& l)
{
    QStringList r;
    for (const QString& s : l)
        r << s.toUpper();
    return r;
}

// The "other reason" entry is the fourth item of Reasons, index 3, which is the index
// PrzyczynaChange tests.
const QString kOtherReason = QStringLiteral("Inna przyczyna");

QStringList Reasons()
{
    return {QStringLiteral("Zakończenie działalności gospodarczej"), QStringLiteral("Zakończenie pracy kasy"),
            QStringLiteral("Wymiana pamięci fiskalnej"), kOtherReason};
}

// Selects the item of equal text (case ignored), none when there is none.
void SelectText(QComboBox* c, const QString& text)
{
    // An editable combo takes the text as it is, even when no item matches.
    if (c->isEditable()) {
        c->setCurrentText(text);
        return;
    }
    // When no item matches, findText returns -1, and setting index -1 leaves the combo with no
    // item selected.
    c->setCurrentIndex(c->findText(text, Qt::MatchFixedString));
}

void SetLines(QPlainTextEdit* m, const QStringList& lines)
{
    m->setPlainText(lines.join(QLatin1Char('\n')));
}

QStringList Lines(const QPlainTextEdit* m)
{
    // An empty memo gives an empty list, not a list holding one empty string; "a\nb" gives ["a",
    // "b"], the reverse of SetLines.
    if (m->document()->isEmpty())
        return {};
    QStringList l = m->toPlainText().split(QLatin1Char('\n'));
    return l;
}

TDateTime GetDateOrZero(const TDateTimeSelector* s)
{
    // Zero stands for "no date", both for an empty selector and for a missing one; SetDateOrClear
    // reverses this.
    return !s || s->IsEmpty() ? 0 : s->DateTime();
}

void SetDateOrClear(TDateTimeSelector* s, TDateTime v)
{
    if (!s)
        return;
    if (v == 0)
        s->Clear();
    else
        s->SetDateTime(v);
}

QLabel* NamedLabel(QWidget* parent, const QString& name, const QString& text)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    return l;
}

// A field with its caption above it.
QWidget* Boxed(QWidget* parent, QLabel* label, QWidget* field)
{
    // The label and the field are reparented into the box, so callers may create them without a
    // parent.
    auto* box = new QWidget(parent);
    auto* v = new QVBoxLayout(box);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(1);
    label->setParent(box);
    field->setParent(box);
    v->addWidget(label);
    v->addWidget(field);
    return box;
}

QString DefaultFilter(const QString& filter)
{
    return filter.isEmpty() ? QString() : filter;
}

} // namespace

TProducerReportDialogs DefaultProducerReportDialogs()
{
    TProducerReportDialogs d;
    // The name is both input and output: it sets the starting file and is overwritten only when
    // the user accepts a file. On cancel or an empty selection the function returns false and the
    // name is unchanged.
    d.SaveFileName = [](const QString& title, const QString& filter, const QString& suffix, QString& name) {
        QFileDialog dlg(QApplication::activeWindow(), title, name, DefaultFilter(filter));
        dlg.setAcceptMode(QFileDialog::AcceptSave);
        dlg.setDefaultSuffix(suffix);
        dlg.selectFile(name);
        if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
            return false;
        name = dlg.selectedFiles().front();
        return true;
    };
    // The open variant accepts only a file that already exists.
    d.OpenFileName = [](const QString& title, const QString& filter, const QString& suffix, QString& name) {
        QFileDialog dlg(QApplication::activeWindow(), title, name, DefaultFilter(filter));
        dlg.setAcceptMode(QFileDialog::AcceptOpen);
        dlg.setFileMode(QFileDialog::ExistingFile);
        dlg.setDefaultSuffix(suffix);
        dlg.selectFile(name);
        if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
            return false;
        name = dlg.selectedFiles().front();
        return true;
    };
    // The print dialog configures the printer; the function returns true only when the user
    // accepted.
    d.Print = [](QPrinter& printer) {
        QPrintDialog dlg(&printer, QApplication::activeWindow());
        return dlg.exec() == QDialog::Accepted;
    };
    return d;
}

// The swap installs the new set and returns the previous one, so a caller can restore it later.
// Only forms built after the swap use the new set, because each form copies the set in its
// constructor.
TProducerReportDialogs SetProducerReportDialogs(TProducerReportDialogs dialogs)
{
    std::lock_guard<std::mutex> g(gDialogsLock);
    std::swap(Dialogs(), dialogs);
    return dialogs;
}

// ---- Construction -------------------------------------------------------------------

TProducerReportDataForm::TProducerReportDataForm(QWidget* parent) : QDialog(parent)
{
    {
        // The form keeps its own copy, so a swap during its lifetime does not affect it.
        std::lock_guard<std::mutex> g(gDialogsLock);
        FDialogs = Dialogs();
    }
    setObjectName(QStringLiteral("ProducerReportDataForm"));
    setWindowTitle(QStringLiteral("  Protokół z czynności odczytania zawartości pamięci fiskalnej"));
    QFont f(QStringLiteral("Tahoma"));
    f.setPixelSize(13);
    setFont(f);
    resize(1145, 838);
    auto* top = new QVBoxLayout(this);
    MainPageControl = new QTabWidget(this);
    MainPageControl->setObjectName(QStringLiteral("MainPageControl"));
    top->addWidget(MainPageControl);
    // No field is painted before all of them exist.
    FFilling = true;
    BuildDataPage();
    BuildReportPage();
    FFilling = false;
    UpdateFieldColors();
    MainPageControl->setCurrentWidget(DataTabSheet);

    // The main window's bounds less 20 pixels on every side.
    if (QWidget* main = parent ? parent->window() : QApplication::activeWindow())
        if (main != this)
            setGeometry(main->geometry().adjusted(20, 20, -20, -20));
    // The maximized flag defaults to false and is applied after the geometry, so restoring the
    // window returns it to the geometry set above.
    const TIniSettingsStore settings(GetIniFileName(), kPlacementSection);
    if (settings.ReadValue(kMaximized, false).toBool())
        setWindowState(windowState() | Qt::WindowMaximized);
}

TProducerReportDataForm::~TProducerReportDataForm()
{
    // The flag is written whenever the form is destroyed, however it was closed.
    TIniSettingsStore settings(GetIniFileName(), kPlacementSection);
    settings.WriteValue(kMaximized, isMaximized());
}

void TProducerReportDataForm::AddField(QWidget* field)
{
    // The order of FFields is the creation order, and CheckRequiredFields reports the first field
    // in this order that is required and still missing.
    FFields.push_back(field);
    Connect(field);
}

void TProducerReportDataForm::Connect(QWidget* field)
{
    // The signal depends on the widget. Currency boxes go to WalutaChange, editable combos report
    // text changes, other combos report index changes, and memos are watched only when their mark
    // is negative.
    if (auto* e = qobject_cast<QLineEdit*>(field))
        connect(e, &QLineEdit::textChanged, this, [this, e] { TextChange(e); });
    else if (auto* c = qobject_cast<QComboBox*>(field)) {
        if (IsCurrencyBox(c))
            connect(c, &QComboBox::currentIndexChanged, this, [this, c] { WalutaChange(c); });
        else if (c->isEditable())
            connect(c, &QComboBox::currentTextChanged, this, [this, c] { TextChange(c); });
        else
            connect(c, &QComboBox::currentIndexChanged, this, [this, c] { TextChange(c); });
    } else if (auto* m = qobject_cast<QPlainTextEdit*>(field)) {
        if (FieldMark(m) < 0)
            connect(m, &QPlainTextEdit::textChanged, this, [this, m] { TextChange(m); });
    } else if (auto* d = qobject_cast<TDateTimeSelector*>(field))
        connect(d, &TDateTimeSelector::Changed, this, [this, d] { TextChange(d); });
}

// The label is created here but placed by the caller; it is also stored on the edit under the
// EditLabel property.
QLineEdit* TProducerReportDataForm::MakeEdit(QWidget* parent, const QString& name, const QString& caption, int mark,
                                             QLabel** label)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    SetFieldMark(e, mark);
    *label = new QLabel(caption, parent);
    (*label)->setObjectName(name + QStringLiteral("EditLabel"));
    e->setProperty("EditLabel", QVariant::fromValue(*label));
    AddField(e);
    return e;
}

QLineEdit* TProducerReportDataForm::MakeEdit(QWidget* parent, const QString& name, const QString& caption, int mark,
                                             QWidget** box)
{
    QLabel* label = nullptr;
    // The edit and its label are created without a parent; Boxed reparents both into the returned
    // box.
    QLineEdit* e = MakeEdit(nullptr, name, caption, mark, &label);
    *box = Boxed(parent, label, e);
    return e;
}

QComboBox* TProducerReportDataForm::MakeCombo(QWidget* parent, const QString& name, const QString& caption,
                                              const QStringList& items, bool editable, int mark, QWidget** box)
{
    auto* c = new QComboBox;
    c->setObjectName(name);
    c->setEditable(editable);
    c->addItems(items);
    SetFieldMark(c, mark);
    *box = Boxed(parent, NamedLabel(nullptr, name + QStringLiteral("Label"), caption), c);
    AddField(c);
    return c;
}

QComboBox* TProducerReportDataForm::MakeCurrency(QWidget* parent, const QString& name, int mark)
{
    QComboBox* c = CreateCurrencyBox(parent, name, mark);
    AddField(c);
    return c;
}

TDateTimeSelector* TProducerReportDataForm::MakeDate(QWidget* parent, const QString& name, const QString& labelName,
                                                     const QString& caption, TDataType type, int mark, QWidget** box)
{
    TDateTimeSelector* d = CreateDateSelector(nullptr, name, type, mark);
    *box = Boxed(parent, NamedLabel(nullptr, labelName, caption), d);
    AddField(d);
    return d;
}

void TProducerReportDataForm::BuildDataPage()
{
    DataTabSheet = new QWidget;
    DataTabSheet->setObjectName(QStringLiteral("DataTabSheet"));
    MainPageControl->addTab(DataTabSheet, QStringLiteral("Dane raportu"));
    auto* page = new QVBoxLayout(DataTabSheet);
    // The fields scroll where the screen is smaller than the designed form;
    // the command buttons below them stay in view.
    DataScrollArea = new QScrollArea(DataTabSheet);
    DataScrollArea->setObjectName(QStringLiteral("DataScrollArea"));
    // With a resizable widget the field panel follows the scroll area's width and scrolls only
    // vertically when the screen is too small.
    DataScrollArea->setWidgetResizable(true);
    DataScrollArea->setFrameShape(QFrame::NoFrame);
    page->addWidget(DataScrollArea, 1);
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("DataPanel"));
    auto* v = new QVBoxLayout(content);
    v->setContentsMargins(0, 0, 0, 0);
    QWidget* box = nullptr;
    // Made first, so that generation asks for it first; it heads the
    // device's column.
    QWidget* taxOffice = nullptr;
    // The tax office edit is created first, so it is the first field CheckRequiredFields asks for.
    // The box is placed later, at the head of the device column.
    NaczelnikUS = MakeEdit(content, QStringLiteral("NaczelnikUS"),
                           QStringLiteral("Naczelnik urzędu skarbowego, do którego jest składany protokół"),
                           MarkRequired, &taxOffice);

    // The taxpayer, the service company and the serviceman beside the
    // device and the readout.
    auto* upper = new QHBoxLayout;
    v->addLayout(upper);
    PageControl1 = new QTabWidget(content);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    upper->addWidget(PageControl1, 3);

    // Taxpayer.
    DanePodatnika = new QWidget;
    DanePodatnika->setObjectName(QStringLiteral("DanePodatnika"));
    PageControl1->addTab(DanePodatnika, QStringLiteral("Dane podatnika"));
    auto* g = new QGridLayout(DanePodatnika);
    int cell = 0;
    int columns = 4;
    // place fills the grid cell by cell using the current columns value. With 4 columns, NIP (span
    // 2) goes to row 0 column 0, Nazwa (span 2) to row 0 column 2, Kraj to row 1 column 0,
    // Wojewodztwo to row 1 column 1.
    auto place = [&](QGridLayout* grid, QWidget* w, int span = 1) {
        grid->addWidget(w, cell / columns, cell % columns, 1, span);
        cell += span;
    };
    NIP = MakeEdit(DanePodatnika, QStringLiteral("NIP"), QStringLiteral("Identyfikator podatkowy NIP podatnika"),
                   MarkRequired, &box);
    place(g, box, 2);
    Nazwa = MakeEdit(DanePodatnika, QStringLiteral("Nazwa"), QStringLiteral("Nazwa / Nazwisko i pierwsze imię:"),
                     MarkRequired, &box);
    place(g, box, 2);
    Kraj = MakeEdit(DanePodatnika, QStringLiteral("Kraj"), QStringLiteral("Kraj"), MarkRequired, &box);
    Kraj->setText(QStringLiteral("Polska"));
    place(g, box);
    Wojewodztwo = MakeCombo(DanePodatnika, QStringLiteral("Wojewodztwo"), QStringLiteral("Województwo"),
                            Voivodeships(), false, 0, &box);
    // The taxpayer's voivodeship starts with no selection and mark 0, so it is optional.
    Wojewodztwo->setCurrentIndex(-1);
    place(g, box);
    // Each entry pairs a member pointer with its caption and mark; the object names come from
    // taxpayerNames by the same index.
    const std::pair<QLineEdit**, std::pair<const char*, int>> taxpayer[] = {
        {&Gmina, {"Gmina / Dzielnica", 0}},      {&Ulica, {"Ulica", MarkRequired}},
        {&NrDomu, {"Nr domu", MarkRequired}},    {&NrLokalu, {"Nr lokalu", 0}},
        {&Miejscowosc, {"Miejscowość", MarkRequired}}, {&KodPocztowy, {"Kod pocztowy", MarkRequired}},
        {&Poczta, {"Poczta", 0}},                {&SkrytkaPocztowa, {"Skrytka pocztowa", 0}},
        {&Telefon, {"Telefon", 0}},              {&AdresEMail, {"Adres e-mail", 0}},
    };
    // These names are reused, with a "Serwis" prefix, for the service company's fields, so the
    // service table must keep the same order as this one.
    const char* taxpayerNames[] = {"Gmina",  "Ulica",   "NrDomu",          "NrLokalu", "Miejscowosc",
                                   "KodPocztowy", "Poczta", "SkrytkaPocztowa", "Telefon",  "AdresEMail"};
    // The loop runs over the ten taxpayer entries in table order.
    for (size_t i = 0; i < std::size(taxpayer); ++i) {
        *taxpayer[i].first = MakeEdit(DanePodatnika, QString::fromLatin1(taxpayerNames[i]),
                                      QString::fromUtf8(taxpayer[i].second.first), taxpayer[i].second.second, &box);
        place(g, box);
    }
    // A stretch row after the last field keeps the fields at the top of the tab.
    g->setRowStretch(g->rowCount(), 1);

    // Service company.
    const TProducerReportDefaults& defaults = ProducerReportDefaults();
    DaneSerwisu = new QWidget;
    DaneSerwisu->setObjectName(QStringLiteral("DaneSerwisu"));
    PageControl1->addTab(DaneSerwisu, QStringLiteral("Dane podmiotu prowadzącego serwis"));
    g = new QGridLayout(DaneSerwisu);
    cell = 0;
    SerwisNazwa = MakeEdit(DaneSerwisu, QStringLiteral("SerwisNazwa"),
                           QStringLiteral("Nazwa / Nazwisko i pierwsze imię:"), MarkRequired, &box);
    place(g, box, 2);
    SerwisNIP = MakeEdit(DaneSerwisu, QStringLiteral("SerwisNIP"), QStringLiteral("Numer NIP / PESEL"), MarkRequired,
                         &box);
    place(g, box, 2);
    SerwisKraj = MakeEdit(DaneSerwisu, QStringLiteral("SerwisKraj"), QStringLiteral("Kraj"), MarkRequired, &box);
    place(g, box);
    SerwisWojewodztwo = MakeCombo(DaneSerwisu, QStringLiteral("SerwisWojewodztwo"), QStringLiteral("Województwo"),
                                  Upper(Voivodeships()), false, MarkRequired, &box);
    place(g, box);
    const std::pair<QLineEdit**, std::pair<const char*, int>> service[] = {
        {&SerwisGmina, {"Gmina / Dzielnica", 0}},      {&SerwisUlica, {"Ulica", 0}},
        {&SerwisNrDomu, {"Nr domu", MarkRequired}},    {&SerwisNrLokalu, {"Nr lokalu", 0}},
        {&SerwisMiejscowosc, {"Miejscowość", MarkRequired}}, {&SerwisKodPocztowy, {"Kod pocztowy", MarkRequired}},
        {&SerwisPoczta, {"Poczta", MarkRequired}},     {&SerwisSkrytkaPocztowa, {"Skrytka pocztowa", 0}},
        {&SerwisTelefon, {"Telefon", 0}},              {&SerwisAdresEMail, {"Adres e-mail", 0}},
    };
    // The service company's object names are built from taxpayerNames by position, for example
    // SerwisGmina or SerwisAdresEMail.
    for (size_t i = 0; i < std::size(service); ++i) {
        *service[i].first = MakeEdit(DaneSerwisu, QStringLiteral("Serwis") + QString::fromLatin1(taxpayerNames[i]),
                                     QString::fromUtf8(service[i].second.first), service[i].second.second, &box);
        place(g, box);
    }
    g->setRowStretch(g->rowCount(), 1);

    // Serviceman.
    DaneSerwisanta = new QWidget;
    DaneSerwisanta->setObjectName(QStringLiteral("DaneSerwisanta"));
    PageControl1->addTab(DaneSerwisanta, QStringLiteral("Dane serwisanta"));
    g = new QGridLayout(DaneSerwisanta);
    cell = 0;
    SerwisantNazwa = MakeEdit(DaneSerwisanta, QStringLiteral("SerwisantNazwa"),
                              QStringLiteral("Nazwisko i pierwsze imię"), MarkRequired, &box);
    place(g, box, 2);
    SerwisantId = MakeEdit(DaneSerwisanta, QStringLiteral("SerwisantId"), QStringLiteral("Numer identyfikatora"),
                           MarkRequired, &box);
    place(g, box);
    SerwisantIdData = MakeDate(DaneSerwisanta, QStringLiteral("SerwisantIdData"), QStringLiteral("SerwisantIdDataLabel"),
                               QStringLiteral("Data wystawienia identyfikatora"), TDataType::dtDate, MarkRequired, &box);
    // The ID date can never be empty, so ControlsToReportData always reads a real date from it.
    SerwisantIdData->SetCanBeEmpty(false);
    place(g, box);
    g->setRowStretch(g->rowCount(), 1);

    // The device and the readout.
    auto* device = new QWidget(content);
    auto* dg = new QGridLayout(device);
    dg->setContentsMargins(0, 0, 0, 0);
    upper->addWidget(device, 2);
    cell = 0;
    // The device column has two columns; the tax office box placed next spans both.
    columns = 2;
    place(dg, taxOffice, 2);
    // The document-type combo is editable, so a type not in its single-item list can be typed in.
    RodzajRaportu = MakeCombo(device, QStringLiteral("RodzajRaportu"), QStringLiteral("Rodzaj wystawionego dokumentu"),
                              {QStringLiteral("Odczyt laboratoryjny")}, true, MarkRequired, &box);
    place(dg, box);
    Miejsce = MakeEdit(device, QStringLiteral("Miejsce"), QStringLiteral("Miejsce instalacji kasy"), MarkRequired, &box);
    place(dg, box);
    NrUnikatowy = MakeEdit(device, QStringLiteral("NrUnikatowy"), QStringLiteral("Nr unikatowy"), MarkRequired, &box);
    place(dg, box);
    NrFabryczny = MakeEdit(device, QStringLiteral("NrFabryczny"), QStringLiteral("Nr fabryczny"), MarkRequired, &box);
    place(dg, box);
    NrEwidencyjny =
        MakeEdit(device, QStringLiteral("NrEwidencyjny"), QStringLiteral("Nr ewidencyjny"), MarkRequired, &box);
    place(dg, box);
    DataFiskalizacji =
        MakeDate(device, QStringLiteral("DataFiskalizacji"), QStringLiteral("DataFiskalizacjiLabel"),
                 QStringLiteral("Data i czas fiskalizacji"), TDataType::dtDateTime, MarkRequired, &box);
    place(dg, box);
    PrzyczynaDokonaniaOdczytu = MakeCombo(device, QStringLiteral("PrzyczynaDokonaniaOdczytu"),
                                          QStringLiteral("Przyczyną dokonania odczytu jest"), Reasons(), false,
                                          MarkRequired, &box);
    // The reason starts unselected and is required, so it must be chosen before a protocol is
    // generated.
    PrzyczynaDokonaniaOdczytu->setCurrentIndex(-1);
    place(dg, box);
    InnaPrzyczyna = MakeEdit(device, QStringLiteral("InnaPrzyczyna"), QStringLiteral("Inna przyczyna"), 0, &box);
    place(dg, box);
    dg->setRowStretch(dg->rowCount(), 1);

    // Totals and counters, the tax-rate pages, and the remarks, inspections,
    // date and place side by side.
    auto* lower = new QHBoxLayout;
    v->addLayout(lower, 1);
    auto* totals = new QWidget(content);
    auto* tg = new QGridLayout(totals);
    tg->setContentsMargins(0, 0, 0, 0);
    tg->setVerticalSpacing(3);
    lower->addWidget(totals);
    int row = 0;
    auto* changesLabel = new QLabel(QStringLiteral("Zmiany stawek VAT"), totals);
    IloscZmianVAT = new QSpinBox(totals);
    IloscZmianVAT->setObjectName(QStringLiteral("IloscZmianVAT"));
    // The spin box value is the number of tax-rate pages; ReportDataToControls raises the maximum
    // when loaded data has more periods.
    IloscZmianVAT->setRange(0, 100);
    tg->addWidget(changesLabel, row, 0);
    tg->addWidget(IloscZmianVAT, row++, 1);
    // Each total with its caption on its left, so the column stays short.
    auto counter = [&](QLineEdit** e, const char* name, const char* caption) {
        QLabel* label = nullptr;
        *e = MakeEdit(totals, QString::fromLatin1(name), QString::fromUtf8(caption), MarkRequired, &label);
        // Each counter uses the label variant of MakeEdit: the label goes in column 0 and the edit
        // in column 1 of the same row, then row advances.
        tg->addWidget(label, row, 0);
        tg->addWidget(*e, row++, 1);
    };
    // An amount adds a currency box in column 2 of the row the counter just used (row - 1). Every
    // totals currency shares MarkTotalsCurrency, so WalutaChange keeps them on the same choice.
    auto amount = [&](QLineEdit** e, QComboBox** c, const char* name, const char* currency, const char* caption) {
        counter(e, name, caption);
        *c = MakeCurrency(totals, QString::fromLatin1(currency), MarkTotalsCurrency);
        tg->addWidget(*c, row - 1, 2);
    };
    counter(&LiczbaZerowanRAM, "LiczbaZerowanRAM", "Zerowania RAM");
    counter(&IloscZmianWBazieTowarow, "IloscZmianWBazieTowarow", "Zmiany w bazie");
    amount(&LacznaKwotaPTU, &LacznaKwotaPTUWaluta, "LacznaKwotaPTU", "LacznaKwotaPTUWaluta", "Łączna kwota PTU");
    amount(&LacznaNaleznosc, &LacznaNaleznoscWaluta, "LacznaNaleznosc", "LacznaNaleznoscWaluta", "Łączna sprzedaż");
    amount(&LacznaKwotaPTUPar, &LacznaKwotaPTUWalutaPar, "LacznaKwotaPTUPar", "LacznaKwotaPTUWalutaPar",
           "Łączna kwota PTU (par.)");
    amount(&LacznaNaleznoscPar, &LacznaNaleznoscWalutaPar, "LacznaNaleznoscPar", "LacznaNaleznoscWalutaPar",
           "Łączna sprzedaż (par.)");
    amount(&LacznaKwotaPTUFak, &LacznaKwotaPTUWalutaFak, "LacznaKwotaPTUFak", "LacznaKwotaPTUWalutaFak",
           "Łączna kwota PTU (fakt.)");
    amount(&LacznaNaleznoscFak, &LacznaNaleznoscWalutaFak, "LacznaNaleznoscFak", "LacznaNaleznoscWalutaFak",
           "Łączna sprzedaż (fakt.)");
    counter(&IloscParagonowFiskalnych, "IloscParagonowFiskalnych", "Ilość paragonów fiskalnych");
    counter(&IloscFakturFiskalnych, "IloscFakturFiskalnych", "Ilość faktur fiskalnych");
    counter(&IloscParagonowAnulowanych, "IloscParagonowAnulowanych", "Ilość anulowanych parag.");
    amount(&WartoscParagonowAnulowanych, &WartoscParagonowAnulowanychWaluta, "WartoscParagonowAnulowanych",
           "WartoscParagonowAnulowanychWaluta", "Wartość anulowanych par.");
    counter(&IloscFakturAnulowanych, "IloscFakturAnulowanych", "Ilość anulowanych faktur");
    amount(&WartoscFakturAnulowanych, &WartoscFakturAnulowanychWaluta, "WartoscFakturAnulowanych",
           "WartoscFakturAnulowanychWaluta", "Wartość anulowanych fakt.");
    PrzyczynyNiemozliwosciDokonaniaOdczytu =
        MakeCombo(totals, QStringLiteral("PrzyczynyNiemozliwosciDokonaniaOdczytu"),
                  QStringLiteral("Przyczyny niemożliwości dokonania odczytu"),
                  {QString(), QStringLiteral("Awaria urządzenia")}, true, 0, &box);
    // Index 0 is the empty item, so by default no reason for a failed readout is given.
    PrzyczynyNiemozliwosciDokonaniaOdczytu->setCurrentIndex(0);
    tg->addWidget(box, row++, 0, 1, 3);
    tg->setRowStretch(row, 1);

    PageControl = new QTabWidget(content);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    PageControl->setUsesScrollButtons(true);
    lower->addWidget(PageControl, 3);

    // Remarks, inspections, date and place.
    auto* notes = new QWidget(content);
    auto* nv = new QVBoxLayout(notes);
    nv->setContentsMargins(0, 0, 0, 0);
    lower->addWidget(notes, 1);
    // Each memo is created without a parent and reparented by Boxed; stretch 1 shares the column's
    // height equally between the two memos.
    auto memo = [&](QPlainTextEdit** m, const char* name, const char* caption, int mark) {
        *m = new QPlainTextEdit;
        (*m)->setObjectName(QString::fromLatin1(name));
        (*m)->setLineWrapMode(QPlainTextEdit::NoWrap);
        // Uwagi gets mark 0 and PrzegladyTechniczne gets MarkRequired.
        SetFieldMark(*m, mark);
        nv->addWidget(
            Boxed(notes,
                  NamedLabel(nullptr, QString::fromLatin1(name) + QStringLiteral("Label"), QString::fromUtf8(caption)),
                  *m),
            1);
        AddField(*m);
    };
    memo(&Uwagi, "Uwagi", "Uwagi", 0);
    memo(&PrzegladyTechniczne, "PrzegladyTechniczne", "Przeglądy techniczne (podać daty przeglądów)", MarkRequired);
    DataProtokolu = MakeDate(notes, QStringLiteral("DataProtokolu"), QStringLiteral("Label6"),
                             QStringLiteral("Data protokołu"), TDataType::dtDate, MarkRequired, &box);
    DataProtokolu->SetCanBeEmpty(false);
    nv->addWidget(box);
    QStringList sites;
    // The protocol's place list comes from the designed defaults, and the first site is selected.
    for (const char* s : defaults.ServiceSites)
        sites << QString::fromUtf8(s);
    MiejscowoscSporzadzeniaProtokolu = MakeCombo(notes, QStringLiteral("MiejscowoscSporzadzeniaProtokolu"),
                                                 QStringLiteral("Miejscowość sporządzenia"), sites, true, 0, &box);
    MiejscowoscSporzadzeniaProtokolu->setMaxVisibleItems(20);
    MiejscowoscSporzadzeniaProtokolu->setCurrentIndex(0);
    nv->addWidget(box);
    // The panel is placed into the scroll area only after all its fields exist.
    DataScrollArea->setWidget(content);

    // Commands.
    auto* buttons = new QHBoxLayout;
    page->addLayout(buttons);
    auto button = [&](QPushButton** b, const char* name, const char* caption) {
        *b = new QPushButton(QString::fromUtf8(caption), DataTabSheet);
        (*b)->setObjectName(QString::fromLatin1(name));
        (*b)->setAutoDefault(false);
        buttons->addWidget(*b);
    };
    button(&WygenerujProtokol, "WygenerujProtokol", "Wygeneruj");
    button(&Zapisz, "Zapisz", "Zapisz...");
    button(&Wczytaj, "Wczytaj", "Wczytaj...");
    button(&PokazZsumowaneKwotyWStawkach, "PokazZsumowaneKwotyWStawkach", "Zsumuj stawki...");
    button(&ProtokolZerowy, "ProtokolZerowy", "Protokół zerowy dla uszkodzonej pamięci...");
    button(&Wyzeruj, "Wyzeruj", "Wyzeruj...");
    // The stretch pushes the close button to the right end of the row.
    buttons->addStretch(1);
    button(&Zamknij, "Zamknij", "Zamknij");

    // The designed service company and the first rate page.
    SerwisNazwa->setText(QString::fromUtf8(defaults.SerwisNazwa));
    // The service company is filled from the designed defaults; FFilling is still set, so none of
    // these changes is painted yet.
    SerwisNIP->setText(QString::fromUtf8(defaults.SerwisNIP));
    SerwisKraj->setText(QString::fromUtf8(defaults.SerwisKraj));
    SelectText(SerwisWojewodztwo, QString::fromUtf8(defaults.SerwisWojewodztwo));
    SerwisGmina->setText(QString::fromUtf8(defaults.SerwisGmina));
    SerwisUlica->setText(QString::fromUtf8(defaults.SerwisUlica));
    SerwisNrDomu->setText(QString::fromUtf8(defaults.SerwisNrDomu));
    SerwisMiejscowosc->setText(QString::fromUtf8(defaults.SerwisMiejscowosc));
    SerwisKodPocztowy->setText(QString::fromUtf8(defaults.SerwisKodPocztowy));
    SerwisPoczta->setText(QString::fromUtf8(defaults.SerwisPoczta));
    SerwisTelefon->setText(QString::fromUtf8(defaults.SerwisTelefon));
    RodzajRaportu->setCurrentText(QStringLiteral("Odczyt laboratoryjny"));
    IloscZmianVAT->setValue(1);
    SetTaxRatePageCount(1);
    // The spin box is connected after it has been set to 1 and the page has been created, so the
    // first page is not created a second time.
    connect(IloscZmianVAT, &QSpinBox::valueChanged, this, [this](int v) { SetTaxRatePageCount(v); });

    connect(WygenerujProtokol, &QPushButton::clicked, this, [this] { WygenerujProtokolClick(); });
    connect(Zapisz, &QPushButton::clicked, this, [this] { ZapiszClick(); });
    connect(Wczytaj, &QPushButton::clicked, this, [this] { WczytajClick(); });
    connect(PokazZsumowaneKwotyWStawkach, &QPushButton::clicked, this, [this] { PokazZsumowaneKwotyWStawkachClick(); });
    connect(ProtokolZerowy, &QPushButton::clicked, this, [this] { ProtokolZerowyClick(); });
    connect(Wyzeruj, &QPushButton::clicked, this, [this] { WyzerujClick(); });
    connect(Zamknij, &QPushButton::clicked, this, &QDialog::reject);

    // In the software-register variant these fields are enabled and the next list is disabled,
    // which ReportDataToControls applies. DaneSerwisu disables the whole service company tab.
    FSoftwareEnabled = {NaczelnikUS, NIP, Nazwa, Ulica, NrDomu, NrLokalu, Miejscowosc, KodPocztowy, Poczta, Miejsce,
                        NrUnikatowy, NrFabryczny, NrEwidencyjny, DataFiskalizacji, LacznaNaleznosc,
                        LacznaNaleznoscWaluta, LacznaNaleznoscPar, LacznaNaleznoscWalutaPar, LacznaKwotaPTU,
                        LacznaKwotaPTUWaluta, LacznaKwotaPTUPar, LacznaKwotaPTUWalutaPar, IloscParagonowFiskalnych,
                        IloscParagonowAnulowanych, WartoscParagonowAnulowanych, WartoscParagonowAnulowanychWaluta};
    FSoftwareDisabled = {Kraj, Wojewodztwo, Gmina, SkrytkaPocztowa, Telefon, AdresEMail, DaneSerwisu, SerwisantNazwa,
                         SerwisantId, SerwisantIdData, RodzajRaportu, PrzyczynaDokonaniaOdczytu, InnaPrzyczyna,
                         LacznaNaleznoscFak, LacznaNaleznoscWalutaFak, LacznaKwotaPTUFak, LacznaKwotaPTUWalutaFak,
                         LiczbaZerowanRAM, IloscFakturFiskalnych, IloscFakturAnulowanych, WartoscFakturAnulowanych,
                         WartoscFakturAnulowanychWaluta, PrzyczynyNiemozliwosciDokonaniaOdczytu, Uwagi,
                         PrzegladyTechniczne};
}

void TProducerReportDataForm::BuildReportPage()
{
    ReportTabSheet = new QWidget;
    ReportTabSheet->setObjectName(QStringLiteral("ReportTabSheet"));
    MainPageControl->addTab(ReportTabSheet, QStringLiteral("Widok raportu"));
    auto* v = new QVBoxLayout(ReportTabSheet);
    RichEdit = new QTextEdit(ReportTabSheet);
    RichEdit->setObjectName(QStringLiteral("RichEdit"));
    // The report view holds plain text in a fixed-pitch font, so the generated columns line up on
    // screen and in print.
    RichEdit->setAcceptRichText(false);
    RichEdit->setLineWrapMode(QTextEdit::NoWrap);
    QFont mono(QStringLiteral("Courier New"));
    mono.setStyleHint(QFont::Monospace);
    mono.setFixedPitch(true);
    mono.setPixelSize(13);
    RichEdit->document()->setDefaultFont(mono);
    RichEdit->setFont(mono);
    v->addWidget(RichEdit, 1);
    auto* panel = new QWidget(ReportTabSheet);
    panel->setObjectName(QStringLiteral("ReportPanel"));
    auto* h = new QHBoxLayout(panel);
    auto button = [&](QPushButton** b, const char* name, const char* caption) {
        *b = new QPushButton(QString::fromUtf8(caption), panel);
        (*b)->setObjectName(QString::fromLatin1(name));
        (*b)->setAutoDefault(false);
        h->addWidget(*b);
    };
    button(&PrintReport, "PrintReport", "Drukuj...");
    button(&SaveReport, "SaveReport", "Zapisz...");
    button(&LoadReport, "LoadReport", "Wczytaj...");
    h->addStretch(1);
    button(&CloseReport, "CloseReport", "Zamknij");
    v->addWidget(panel);
    connect(PrintReport, &QPushButton::clicked, this, [this] { PrintReportClick(); });
    connect(SaveReport, &QPushButton::clicked, this, [this] { SaveReportClick(); });
    connect(LoadReport, &QPushButton::clicked, this, [this] { LoadReportClick(); });
    connect(CloseReport, &QPushButton::clicked, this, &QDialog::reject);
}

void TProducerReportDataForm::keyPressEvent(QKeyEvent* e)
{
    // Esc closes the form from either page; Enter presses nothing.
    if (e->key() == Qt::Key_Escape) {
        // Esc rejects the form from either page.
        reject();
        return;
    }
    // Return and Enter are swallowed, so they neither press a button nor accept the dialog.
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)
        return;
    QDialog::keyPressEvent(e);
}

bool TProducerReportDataForm::SoftwareRegister() const
{
    // Without device info the form uses the hardware variant.
    return FDeviceInfo && FDeviceInfo->TypUrzadzenia() == TTypUrzadzenia::TypKasaWirtualna;
}

// ---- Tax-rate pages -------------------------------------------------------------------

void TProducerReportDataForm::ApplyVariant(TTaxRatePage& page)
{
    // Invoice sales, invoice tax and their label are enabled only for hardware registers.
    const bool hardware = !SoftwareRegister();
    page.SprzedazFakLabel->setEnabled(hardware);
    for (QLineEdit* e : page.SprzedazFak)
        e->setEnabled(hardware);
    for (QLineEdit* e : page.PodatekFak)
        e->setEnabled(hardware);
}

void TProducerReportDataForm::SetTaxRatePageCount(int count)
{
    // At least one page always exists. With count 0 the single page stays but its tab is hidden,
    // and OnHiddenPage skips its fields in the required-field check.
    const int pages = std::max(count, 1);
    if (int(FPages.size()) > pages) {
        // The fields of the pages that go leave the list in one pass, and the
        // page shown moves once to where removing the pages one by one from
        // the end would leave it: many pages go in time linear in their number.
        std::unordered_set<const QWidget*> gone;
        // For example, going from 5 pages to 2 collects the fields of pages 3 to 5 before any
        // widget is deleted, so FFields never holds a deleted widget.
        for (size_t i = size_t(pages); i < FPages.size(); ++i)
            gone.insert(FPages[i].Fields.begin(), FPages[i].Fields.end());
        FFields.erase(std::remove_if(FFields.begin(), FFields.end(), [&](const QWidget* f) { return gone.count(f); }),
                      FFields.end());
        // With pages 2 and page 4 shown, the current index moves to 1 before any tab is removed.
        if (PageControl->currentIndex() >= pages)
            PageControl->setCurrentIndex(pages - 1);
        while (int(FPages.size()) > pages) {
            // The tab is removed before its widget is deleted, so the tab widget never refers to a
            // deleted page.
            PageControl->removeTab(PageControl->indexOf(FPages.back().Page));
            delete FPages.back().Page;
            FPages.pop_back();
        }
    }
    // The first tab's visibility is updated before the early return, so a change between 0 and 1
    // takes effect even when no page is added.
    if (!FPages.empty())
        PageControl->setTabVisible(0, count > 0);
    // The counts match only when no page has to be added.
    if (int(FPages.size()) == count)
        return;
    const int pagesBefore = int(FPages.size());
    // New pages are numbered from the current size. Going from 2 to 5 adds "Stawki 3", "Stawki 4"
    // and "Stawki 5".
    while (int(FPages.size()) < std::max(count, 1)) {
        const int n = int(FPages.size()) + 1;
        TTaxRatePage page = CreateTaxRatePage(n);
        PageControl->addTab(page.Page, QStringLiteral("Stawki %1").arg(n));
        // A new page's currencies start with the first page's choice.
        if (n > 1)
            for (size_t i = 0; i < page.Currencies.size(); ++i)
                page.Currencies[i]->setCurrentIndex(FPages.front().Currencies[i]->currentIndex());
        // New fields join FFields, so they are painted, checked and synchronised like the others.
        for (QWidget* f : page.Fields)
            AddField(f);
        // Each new page gets the invoice fields' enabled state for the current device variant.
        ApplyVariant(page);
        FPages.push_back(std::move(page));
    }
    // The last page made is shown; chosen once, since each choice walks the
    // widgets of every page.
    if (int(FPages.size()) > pagesBefore)
        PageControl->setCurrentWidget(FPages.back().Page);
    if (!FPages.empty())
        PageControl->setTabVisible(0, count > 0);
    // The field colours are refreshed, because the set of fields has changed.
    UpdateFieldColors();
}

// ---- Data and controls -------------------------------------------------------------------

TProducerReportData* TProducerReportDataForm::ReportData()
{
    // The data is rebuilt from the fields on every call, so the pointer returned reflects what the
    // form shows. When no data is set, null is returned unchanged.
    ControlsToReportData();
    return FReportData;
}

void TProducerReportDataForm::SetReportData(TProducerReportData* data)
{
    // Only the pointer is stored; the caller keeps the data alive while the form uses it.
    FReportData = data;
    ReportDataToControls();
}

void TProducerReportDataForm::ReportDataToControls()
{
    if (!FReportData)
        return;
    const TProducerReportData& d = *FReportData;
    const bool software = SoftwareRegister();
    // While FFilling is set, TextChange ignores the signals raised by the fill; painting happens
    // once, at the end.
    FFilling = true;
    const std::pair<QLineEdit*, const QString*> texts[] = {
        {NaczelnikUS, &d.NaczelnikUS}, {NIP, &d.NIP}, {Nazwa, &d.Nazwa}, {Kraj, &d.Kraj}, {Gmina, &d.Gmina},
        {Ulica, &d.Ulica}, {NrDomu, &d.NrDomu}, {NrLokalu, &d.NrLokalu}, {Miejscowosc, &d.Miejscowosc},
        {KodPocztowy, &d.KodPocztowy}, {Poczta, &d.Poczta}, {SkrytkaPocztowa, &d.SkrytkaPocztowa},
        {Telefon, &d.Telefon}, {AdresEMail, &d.AdresEMail}, {SerwisNazwa, &d.SerwisNazwa}, {SerwisNIP, &d.SerwisNIP},
        {SerwisKraj, &d.SerwisKraj}, {SerwisGmina, &d.SerwisGmina}, {SerwisUlica, &d.SerwisUlica},
        {SerwisNrDomu, &d.SerwisNrDomu}, {SerwisNrLokalu, &d.SerwisNrLokalu},
        {SerwisMiejscowosc, &d.SerwisMiejscowosc}, {SerwisKodPocztowy, &d.SerwisKodPocztowy},
        {SerwisPoczta, &d.SerwisPoczta}, {SerwisSkrytkaPocztowa, &d.SerwisSkrytkaPocztowa},
        {SerwisTelefon, &d.SerwisTelefon}, {SerwisAdresEMail, &d.SerwisAdresEMail},
        {SerwisantNazwa, &d.SerwisantNazwa}, {SerwisantId, &d.SerwisantId}, {Miejsce, &d.Miejsce},
        {NrUnikatowy, &d.NrUnikatowy}, {NrFabryczny, &d.NrFabryczny}, {NrEwidencyjny, &d.NrEwidencyjny},
        {InnaPrzyczyna, &d.InnaPrzyczyna}};
    for (const auto& t : texts)
        t.first->setText(*t.second);
    // SelectText matches without regard to case, so lower-case data still selects the upper-case
    // service voivodeship.
    SelectText(Wojewodztwo, d.Wojewodztwo);
    SelectText(SerwisWojewodztwo, d.SerwisWojewodztwo);
    SerwisantIdData->SetDateTime(d.SerwisantIdData);
    RodzajRaportu->setCurrentText(d.RodzajRaportu);
    // A zero fiscalisation date leaves the selector empty.
    SetDateOrClear(DataFiskalizacji, d.DataFiskalizacji);
    SelectText(PrzyczynaDokonaniaOdczytu, d.PrzyczynaDokonaniaOdczytu);
    // The other-reason text is written here, but PrzyczynaChange at the end clears it unless the
    // chosen reason is the fourth item.
    InnaPrzyczyna->setText(d.InnaPrzyczyna);
    const std::pair<std::pair<QLineEdit*, QComboBox*>, std::pair<int64_t, const QString*>> amounts[] = {
        {{LacznaKwotaPTU, LacznaKwotaPTUWaluta}, {d.LacznaKwotaPTU, &d.LacznaKwotaPTUWaluta}},
        {{LacznaNaleznosc, LacznaNaleznoscWaluta}, {d.LacznaNaleznosc, &d.LacznaNaleznoscWaluta}},
        {{LacznaKwotaPTUPar, LacznaKwotaPTUWalutaPar}, {d.LacznaKwotaPTUPar, &d.LacznaKwotaPTUWalutaPar}},
        {{LacznaNaleznoscPar, LacznaNaleznoscWalutaPar}, {d.LacznaNaleznoscPar, &d.LacznaNaleznoscWalutaPar}},
        {{LacznaKwotaPTUFak, LacznaKwotaPTUWalutaFak}, {d.LacznaKwotaPTUFak, &d.LacznaKwotaPTUWalutaFak}},
        {{LacznaNaleznoscFak, LacznaNaleznoscWalutaFak}, {d.LacznaNaleznoscFak, &d.LacznaNaleznoscWalutaFak}},
        {{WartoscParagonowAnulowanych, WartoscParagonowAnulowanychWaluta},
         {d.WartoscParagonowAnulowanych, &d.WartoscParagonowAnulowanychWaluta}},
        {{WartoscFakturAnulowanych, WartoscFakturAnulowanychWaluta},
         {d.WartoscFakturAnulowanych, &d.WartoscFakturAnulowanychWaluta}}};
    FGrouping = true; // every currency takes its own value here
    // With FGrouping set, WalutaChange returns immediately, so selecting one box's currency is not
    // copied to its group.
    for (const auto& a : amounts) {
        a.first.first->setText(AmountToText(a.second.first, 1));
        SelectText(a.first.second, *a.second.second);
    }
    FGrouping = false;
    LiczbaZerowanRAM->setText(QString::number(d.LiczbaZerowanRAM));
    IloscZmianWBazieTowarow->setText(QString::number(d.IloscZmianWBazieTowarow));
    IloscParagonowFiskalnych->setText(QString::number(d.IloscParagonowFiskalnych));
    IloscFakturFiskalnych->setText(QString::number(d.IloscFakturFiskalnych));
    IloscParagonowAnulowanych->setText(QString::number(d.IloscParagonowAnulowanych));
    IloscFakturAnulowanych->setText(QString::number(d.IloscFakturAnulowanych));
    PrzyczynyNiemozliwosciDokonaniaOdczytu->setCurrentText(d.PrzyczynyNiemozliwosciDokonaniaOdczytu);
    SetLines(Uwagi, d.Uwagi);
    SetLines(PrzegladyTechniczne, d.PrzegladyTechniczne);

    // The variant: what a software register's protocol holds.
    if (software) {
        for (QWidget* w : FSoftwareEnabled)
            w->setEnabled(true);
        for (QWidget* w : FSoftwareDisabled)
            w->setEnabled(false);
        // Labels are looked up by object name; a label that is not found is skipped.
        for (const char* label : {"WojewodztwoLabel", "SerwisWojewodztwoLabel", "SerwisantIdDataLabel",
                                  "RodzajRaportuLabel", "PrzyczynaDokonaniaOdczytuLabel",
                                  "PrzyczynyNiemozliwosciDokonaniaOdczytuLabel", "UwagiLabel",
                                  "PrzegladyTechniczneLabel"})
            if (auto* l = findChild<QLabel*>(QString::fromLatin1(label)))
                l->setEnabled(false);
    }

    // The periods: more than the up-down's range are kept as well.
    const int count = d.VATData.Count();
    // For example, 150 stored periods raise the maximum to 150, so no period is cut off by the
    // spin box's range.
    IloscZmianVAT->setMaximum(std::max(100, count));
    {
        // The blocker stops valueChanged from building pages here; SetTaxRatePageCount is called
        // once, explicitly, on the next lines.
        const QSignalBlocker block(IloscZmianVAT);
        IloscZmianVAT->setValue(count);
    }
    SetTaxRatePageCount(count);
    FGrouping = true;
    // Only a software register whose data holds gross sales shows net sales. For example, sales
    // 12300 with tax 2300 is shown as 10000, which matches the SprzedazNetto value that
    // ControlsToReportData sets when it reads the form back.
    const bool net = software && !d.SprzedazNetto;
    for (int i = 0; i < count; ++i) {
        const TVATData& p = d.VATData[i];
        TTaxRatePage& page = FPages[size_t(i)];
        page.OdRaportu->setText(p.OdRaportu);
        page.DoRaportu->setText(p.DoRaportu);
        SetDateOrClear(page.OdDaty, p.OdDaty);
        SetDateOrClear(page.DoDaty, p.DoDaty);
        // The page's invoice fields are enabled again for the current variant, since pages may
        // have been created before the device was known.
        ApplyVariant(page);
        for (size_t l = 0; l < size_t(TaxRatePageLetters); ++l) {
            const TVATRecord& v = p.VAT[l];
            page.Stawka[l]->setText(TaxRateToProtocolText(v.Stawka));
            page.SprzedazPar[l]->setText(AmountToText(net ? v.SprzedazPar - v.PodatekPar : v.SprzedazPar, 1));
            page.SprzedazFak[l]->setText(AmountToText(net ? v.SprzedazFak - v.PodatekFak : v.SprzedazFak, 1));
            SelectText(page.Waluta[l], v.Waluta);
            // Tax and tax-currency fields exist only for the first TaxRatePageTaxLetters letters.
            if (l < size_t(TaxRatePageTaxLetters)) {
                page.PodatekPar[l]->setText(AmountToText(v.PodatekPar, 1));
                page.PodatekFak[l]->setText(AmountToText(v.PodatekFak, 1));
                SelectText(page.WalutaPodatku[l], v.WalutaPodatku);
            }
        }
        page.SprzedazParNO->setText(AmountToText(p.SprzedazParNO, 1));
        SelectText(page.WalutaNO, p.WalutaNO);
        SetLines(page.Uwagi, p.Uwagi);
    }
    // With no periods, the hidden page is cleared, so values from earlier data are not kept on it.
    if (count == 0) {
        TTaxRatePage& page = FPages.front();
        for (QWidget* f : page.Fields) {
            if (auto* e = qobject_cast<QLineEdit*>(f))
                e->clear();
            else if (auto* c = qobject_cast<QComboBox*>(f))
                c->setCurrentIndex(-1);
            else if (auto* m = qobject_cast<QPlainTextEdit*>(f))
                m->clear();
            else if (auto* s = qobject_cast<TDateTimeSelector*>(f))
                s->Clear();
        }
    }
    FGrouping = false;
    DataProtokolu->SetDateTime(d.DataProtokolu);
    MiejscowoscSporzadzeniaProtokolu->setCurrentText(d.MiejscowoscSporzadzeniaProtokolu);
    // FFilling is cleared before PrzyczynaChange, so its call to TextChange paints the
    // other-reason field.
    FFilling = false;
    // PrzyczynaChange decides whether the other reason is required and clears it when it is not.
    PrzyczynaChange();
    UpdateFieldColors();
}

void TProducerReportDataForm::ControlsToReportData()
{
    if (!FReportData)
        return;
    TProducerReportData& d = *FReportData;
    // The data is reset first, so every value comes from the fields or from the reset.
    d.Reset();
    d.KasaWirtualna = SoftwareRegister();
    // A software register always stores net sales, which is why ReportDataToControls converts
    // gross data when it fills the form.
    d.SprzedazNetto = d.KasaWirtualna;
    const std::pair<QString*, QLineEdit*> texts[] = {
        {&d.NaczelnikUS, NaczelnikUS}, {&d.NIP, NIP}, {&d.Nazwa, Nazwa}, {&d.Kraj, Kraj}, {&d.Gmina, Gmina},
        {&d.Ulica, Ulica}, {&d.NrDomu, NrDomu}, {&d.NrLokalu, NrLokalu}, {&d.Miejscowosc, Miejscowosc},
        {&d.KodPocztowy, KodPocztowy}, {&d.Poczta, Poczta}, {&d.SkrytkaPocztowa, SkrytkaPocztowa},
        {&d.Telefon, Telefon}, {&d.AdresEMail, AdresEMail}, {&d.SerwisNazwa, SerwisNazwa}, {&d.SerwisNIP, SerwisNIP},
        {&d.SerwisKraj, SerwisKraj}, {&d.SerwisGmina, SerwisGmina}, {&d.SerwisUlica, SerwisUlica},
        {&d.SerwisNrDomu, SerwisNrDomu}, {&d.SerwisNrLokalu, SerwisNrLokalu},
        {&d.SerwisMiejscowosc, SerwisMiejscowosc}, {&d.SerwisKodPocztowy, SerwisKodPocztowy},
        {&d.SerwisPoczta, SerwisPoczta}, {&d.SerwisSkrytkaPocztowa, SerwisSkrytkaPocztowa},
        {&d.SerwisTelefon, SerwisTelefon}, {&d.SerwisAdresEMail, SerwisAdresEMail},
        {&d.SerwisantNazwa, SerwisantNazwa}, {&d.SerwisantId, SerwisantId}, {&d.Miejsce, Miejsce},
        {&d.NrUnikatowy, NrUnikatowy}, {&d.NrFabryczny, NrFabryczny}, {&d.NrEwidencyjny, NrEwidencyjny},
        {&d.InnaPrzyczyna, InnaPrzyczyna}};
    for (const auto& t : texts)
        *t.first = t.second->text();
    d.Wojewodztwo = Wojewodztwo->currentText();
    d.SerwisWojewodztwo = SerwisWojewodztwo->currentText();
    d.SerwisantIdData = SerwisantIdData->DateTime();
    d.RodzajRaportu = RodzajRaportu->currentText();
    d.DataFiskalizacji = GetDateOrZero(DataFiskalizacji);
    d.PrzyczynaDokonaniaOdczytu = PrzyczynaDokonaniaOdczytu->currentText();
    const std::pair<std::pair<int64_t*, QString*>, std::pair<QLineEdit*, QComboBox*>> amounts[] = {
        {{&d.LacznaKwotaPTU, &d.LacznaKwotaPTUWaluta}, {LacznaKwotaPTU, LacznaKwotaPTUWaluta}},
        {{&d.LacznaNaleznosc, &d.LacznaNaleznoscWaluta}, {LacznaNaleznosc, LacznaNaleznoscWaluta}},
        {{&d.LacznaKwotaPTUPar, &d.LacznaKwotaPTUWalutaPar}, {LacznaKwotaPTUPar, LacznaKwotaPTUWalutaPar}},
        {{&d.LacznaNaleznoscPar, &d.LacznaNaleznoscWalutaPar}, {LacznaNaleznoscPar, LacznaNaleznoscWalutaPar}},
        {{&d.LacznaKwotaPTUFak, &d.LacznaKwotaPTUWalutaFak}, {LacznaKwotaPTUFak, LacznaKwotaPTUWalutaFak}},
        {{&d.LacznaNaleznoscFak, &d.LacznaNaleznoscWalutaFak}, {LacznaNaleznoscFak, LacznaNaleznoscWalutaFak}},
        {{&d.WartoscParagonowAnulowanych, &d.WartoscParagonowAnulowanychWaluta},
         {WartoscParagonowAnulowanych, WartoscParagonowAnulowanychWaluta}},
        {{&d.WartoscFakturAnulowanych, &d.WartoscFakturAnulowanychWaluta},
         {WartoscFakturAnulowanych, WartoscFakturAnulowanychWaluta}}};
    for (const auto& a : amounts) {
        *a.first.first = TextToAmount(a.second.first->text());
        *a.first.second = a.second.second->currentText();
    }
    // The RAM reset count is read as a signed counter; every other count is read as unsigned.
    d.LiczbaZerowanRAM = TextToSignedCounter(LiczbaZerowanRAM->text());
    d.IloscZmianWBazieTowarow = TextToUnsignedCounter(IloscZmianWBazieTowarow->text());
    d.IloscParagonowFiskalnych = TextToUnsignedCounter(IloscParagonowFiskalnych->text());
    d.IloscFakturFiskalnych = TextToUnsignedCounter(IloscFakturFiskalnych->text());
    d.IloscParagonowAnulowanych = TextToUnsignedCounter(IloscParagonowAnulowanych->text());
    d.IloscFakturAnulowanych = TextToUnsignedCounter(IloscFakturAnulowanych->text());
    d.PrzyczynyNiemozliwosciDokonaniaOdczytu = PrzyczynyNiemozliwosciDokonaniaOdczytu->currentText();
    d.Uwagi = Lines(Uwagi);
    d.PrzegladyTechniczne = Lines(PrzegladyTechniczne);

    // Only as many periods as the spin box shows are written, so with value 0 the hidden page's
    // fields are not saved.
    for (int i = 0; i < IloscZmianVAT->value() && i < int(FPages.size()); ++i) {
        const TTaxRatePage& page = FPages[size_t(i)];
        TVATData& p = d.VATData.Add();
        p.OdRaportu = page.OdRaportu->text();
        p.DoRaportu = page.DoRaportu->text();
        p.OdDaty = GetDateOrZero(page.OdDaty);
        p.DoDaty = GetDateOrZero(page.DoDaty);
        for (size_t l = 0; l < size_t(TaxRatePageLetters); ++l) {
            TVATRecord& v = p.VAT[l];
            v.Stawka = TextToTaxRate(page.Stawka[l]->text());
            v.SprzedazPar = TextToAmount(page.SprzedazPar[l]->text());
            v.SprzedazFak = TextToAmount(page.SprzedazFak[l]->text());
            v.Waluta = page.Waluta[l]->currentText();
            if (l < size_t(TaxRatePageTaxLetters)) {
                v.PodatekPar = TextToAmount(page.PodatekPar[l]->text());
                v.PodatekFak = TextToAmount(page.PodatekFak[l]->text());
                v.WalutaPodatku = page.WalutaPodatku[l]->currentText();
            }
        }
        p.SprzedazParNO = TextToAmount(page.SprzedazParNO->text());
        p.WalutaNO = page.WalutaNO->currentText();
        p.Uwagi = Lines(page.Uwagi);
    }
    d.DataProtokolu = DataProtokolu->DateTime();
    d.MiejscowoscSporzadzeniaProtokolu = MiejscowoscSporzadzeniaProtokolu->currentText();
}

// ---- Currency groups and the reason ---------------------------------------------------------

void TProducerReportDataForm::WalutaChange(QComboBox* sender)
{
    // Setting the other boxes below raises currentIndexChanged on each; FGrouping stops those
    // calls from copying again.
    if (FGrouping)
        return;
    FGrouping = true;
    const int mark = FieldMark(sender);
    // Every other currency box with the same mark takes the sender's index; boxes with another
    // mark keep their own choice.
    for (QWidget* f : FFields)
        if (auto* c = qobject_cast<QComboBox*>(f); c && c != sender && FieldMark(c) == mark && IsCurrencyBox(c))
            c->setCurrentIndex(sender->currentIndex());
    FGrouping = false;
    // After the guard is cleared, every combo with this mark, the sender included, is passed to
    // TextChange so its colour matches its new value.
    for (QWidget* f : FFields)
        if (auto* c = qobject_cast<QComboBox*>(f); c && FieldMark(c) == mark)
            TextChange(c);
}

void TProducerReportDataForm::PrzyczynaChange()
{
    // Index 3 is the "other reason" item; choosing it makes the free-text reason required.
    if (PrzyczynaDokonaniaOdczytu->currentIndex() == 3) {
        SetFieldMark(InnaPrzyczyna, MarkRequired);
    } else {
        SetFieldMark(InnaPrzyczyna, 0);
        // Any other reason clears the free text and its colour, so a stale reason is neither kept
        // nor flagged.
        InnaPrzyczyna->clear();
        PaintField(InnaPrzyczyna, false);
    }
    // The free-text field is then repainted according to its new mark.
    TextChange(InnaPrzyczyna);
}

// ---- Field marking ----------------------------------------------------------------------

void TProducerReportDataForm::TextChange(QWidget* sender)
{
    // Changes made during a fill are ignored; the fill repaints everything when it finishes.
    if (FFilling || !sender)
        return;
    const int mark = FieldMark(sender);
    if (qobject_cast<TDateTimeSelector*>(sender)) {
        if (mark < 0) {
            // While the remarks contain the damaged-memory remark, an empty date is not painted as
            // missing. Dates are painted whether or not they are enabled.
            const bool damaged = Uwagi->toPlainText().contains(DamagedMemoryRemark.Text());
            PaintField(sender, FieldIsEmpty(sender) && !damaged);
        }
        return;
    }
    // A rate-group edit repaints the whole group, since one filled rate satisfies all of them.
    if (qobject_cast<QLineEdit*>(sender) && mark == MarkRateGroup) {
        if (sender->isEnabled())
            PaintRateGroup();
        return;
    }
    // Disabled fields and fields with a non-negative mark are not painted here.
    if (sender->isEnabled() && mark < 0)
        PaintField(sender, FieldIsEmpty(sender));
    // PrzyczynaChange calls TextChange on the other-reason edit, not on this combo, so the calls
    // do not loop.
    if (sender == PrzyczynaDokonaniaOdczytu)
        PrzyczynaChange();
}

void TProducerReportDataForm::PaintRateGroup()
{
    // The group counts as empty only when every rate-group edit, enabled or not, is empty. One
    // filled amount on any page clears the mark on all of them.
    bool allEmpty = true;
    for (QWidget* f : FFields)
        if (FieldMark(f) == MarkRateGroup && qobject_cast<QLineEdit*>(f) && !FieldIsEmpty(f)) {
            allEmpty = false;
            break;
        }
    for (QWidget* f : FFields)
        if (FieldMark(f) == MarkRateGroup && qobject_cast<QLineEdit*>(f))
            PaintField(f, allEmpty);
}

void TProducerReportDataForm::UpdateFieldColors()
{
    // The rate group is painted once for all its edits (once per edit would
    // grow with the square of the periods).
    bool rates = false;
    for (QWidget* f : FFields) {
        // The reason is skipped during the walk and handled last.
        if (f == PrzyczynaDokonaniaOdczytu)
            continue;
        // The group is painted below only when at least one of its edits is enabled.
        if (FieldMark(f) == MarkRateGroup && qobject_cast<QLineEdit*>(f))
            rates = rates || f->isEnabled();
        else
            TextChange(f);
    }
    if (rates && !FFilling)
        PaintRateGroup();
    // The reason last decides whether the other reason is required.
    TextChange(PrzyczynaDokonaniaOdczytu);
}

bool TProducerReportDataForm::OnHiddenPage(const QWidget* field) const
{
    // Only the first page can be hidden, and only when the spin box is 0.
    return IloscZmianVAT->value() == 0 && !FPages.empty() && FPages.front().Page->isAncestorOf(field);
}

void TProducerReportDataForm::ShowField(QWidget* field)
{
    // Every tab page on the way up becomes the shown page of its tab control.
    for (QWidget* w = field; w && w != this; w = w->parentWidget())
        if (auto* stack = qobject_cast<QStackedWidget*>(w->parentWidget()))
            if (auto* tabs = qobject_cast<QTabWidget*>(stack->parentWidget()))
                tabs->setCurrentWidget(w);
    // Scrolled whole into view where the data page scrolls: the page just
    // shown is laid out first, so the field is found where it now lies.
    if (DataTabSheet->isAncestorOf(field)) {
        // Pending layout requests are processed now, so a page shown a moment ago has its final
        // geometry before the field's position is mapped.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        const QRect r(field->mapTo(DataScrollArea->widget(), QPoint(0, 0)), field->size());
        // The margins are half the field's size plus one. A 200×24 field centred at (150, 912)
        // gets margins 101 and 13, so the whole field comes into view.
        DataScrollArea->ensureVisible(r.center().x(), r.center().y(), r.width() / 2 + 1, r.height() / 2 + 1);
    }
    field->setFocus(Qt::OtherFocusReason);
}

bool TProducerReportDataForm::CheckRequiredFields()
{
    // Every field is repainted first, so the marks tested below match the current values.
    UpdateFieldColors();
    for (QWidget* f : FFields) {
        // Unmarked, disabled and hidden-page fields are skipped. The first remaining field is
        // brought into view, reported, and stops the check.
        if (!FieldIsMarked(f) || !f->isEnabled() || OnHiddenPage(f))
            continue;
        const QString caption = FieldCaption(f);
        ShowField(f);
        // A combo gets the "choose" message and every other field the "fill" message, each with
        // the field's caption.
        TDialog::ShowWarning(Format(qobject_cast<QComboBox*>(f) ? rstrProducerReportChooseField
                                                                : rstrProducerReportFillField,
                                    caption));
        return false;
    }
    return true;
}

// ---- Commands ---------------------------------------------------------------------------------

QStringList TProducerReportDataForm::ReportLines() const
{
    return RichEdit->toPlainText().split(QLatin1Char('\n'));
}

void TProducerReportDataForm::WygenerujProtokolClick()
{
    // A missing field stops generation, leaving the data page on that field.
    if (!CheckRequiredFields())
        return;
    // ReportData first rebuilds the data from the fields, so the text matches what is on screen.
    const QStringList lines = ProducerReportText(*ReportData());
    MainPageControl->setCurrentWidget(ReportTabSheet);
    RichEdit->setPlainText(lines.join(QLatin1Char('\n')));
}

void TProducerReportDataForm::ZapiszClick()
{
    // The unique number is offered as the file name; the dialog may replace it.
    QString name = NrUnikatowy->text();
    if (!FDialogs.SaveFileName(QStringLiteral("Zapisz dane protokołu do pliku"), kDataFilter, QStringLiteral("dane"),
                               name))
        return;
    TProducerReportData* d = ReportData();
    TIniFile ini(name);
    // The whole protocol is stored in the ini object, then written to disk by UpdateFile.
    d->Save(ini, TProducerReportDataRange::All);
    ini.UpdateFile();
}

void TProducerReportDataForm::WczytajClick()
{
    QString name = NrUnikatowy->text();
    if (!FDialogs.OpenFileName(QStringLiteral("Wczytaj dane protokołu z pliku"), kDataFilter, QStringLiteral("dane"),
                               name))
        return;
    const TIniFile ini(name);
    // The loaded file replaces the data, and the fields are refilled from it, so unsaved edits in
    // the form are overwritten.
    FReportData->Load(ini, TProducerReportDataRange::All);
    ReportDataToControls();
}

void TProducerReportDataForm::PokazZsumowaneKwotyWStawkachClick()
{
    // The summary is built from data read from the fields just now.
    ShowTaxRatesSummary(*ReportData(), this);
}

void TProducerReportDataForm::ProtokolZerowyClick()
{
    if (!TDialog::Confirmed(rstrProducerReportConfirmZero, false))
        return;
    // After confirmation the data becomes the damaged-memory protocol and the form shows it.
    FReportData->GenerujRaportDlaUszkodzonejPamieci();
    ReportDataToControls();
}

void TProducerReportDataForm::WyzerujClick()
{
    if (!TDialog::Confirmed(rstrProducerReportConfirmReset, false))
        return;
    // After confirmation the data is reset and every field shows the reset values.
    FReportData->Reset();
    ReportDataToControls();
}

void TProducerReportDataForm::PrintReportClick()
{
    QPrinter printer(QPrinter::HighResolution);
    // Three copies are preset; the print dialog can change them before printing.
    printer.setCopyCount(3);
    printer.setDocName(QString());
    if (!FDialogs.Print(printer))
        return;
    RichEdit->document()->print(&printer);
}

void TProducerReportDataForm::SaveReportClick()
{
    QString name = kProtocolFileName;
    if (!FDialogs.SaveFileName(QStringLiteral("Zapisz protokół do pliku"), QString(), QStringLiteral("rtf"), name))
        return;
    // The report text becomes RTF in 10-point Courier New and is written as Latin-1 bytes. A
    // failed write raises EIniFileError with the file name and the reason.
    const QString rtf = PlainTextToRtf(ReportLines(), QStringLiteral("Courier New"), 10);
    QString reason;
    if (!SaveWholeFile(name, rtf.toLatin1(), reason))
        throw EIniFileError(Format(rstrIniFileWriteError, name, reason));
}

void TProducerReportDataForm::LoadReportClick()
{
    QString name = kProtocolFileName;
    if (!FDialogs.OpenFileName(QStringLiteral("Odczytaj protokół z pliku"), QString(), QStringLiteral("rtf"), name))
        return;
    QFile f(name);
    // A file that cannot be opened raises EIniFileError with the system's error text.
    if (!f.open(QIODevice::ReadOnly))
        throw EIniFileError(Format(rstrIniFileReadError, name, f.errorString()));
    // At most TIniFile::MaxFileSize bytes are read, then decoded as Windows-1250.
    const QByteArray bytes = f.read(TIniFile::MaxFileSize);
    const QString text = CodePages::Win1250ToText(bytes);
    // RTF is shown as its plain text; any other file is shown as it was read.
    RichEdit->setPlainText(IsRtfDocument(text) ? RtfToPlainText(text) : text);
}

// ---- Entry ---------------------------------------------------------------------------------

void ShowProducerReportDataForm(const TDeviceInfo* deviceInfo, TProducerReportData* data, const QString& remarks)
{
    // The active window becomes the parent, so the form takes its geometry from that window.
    TProducerReportDataForm form(QApplication::activeWindow());
    {
        ShowProgressInfoAnalyzingFiscalData();
        // The guard hides the progress info when this block ends, including on an exception, so it
        // is gone before the modal loop starts.
        TProgressInfoGuard hide;
        form.MainPageControl->setCurrentWidget(form.DataTabSheet);
        // The device info is set before the data, because ReportDataToControls uses it to choose
        // between the software and hardware variants.
        form.SetDeviceInfo(deviceInfo);
        form.SetReportData(data);
        // The given remarks are used only when the data left the remarks memo empty.
        if (!remarks.isEmpty() && form.Uwagi->document()->isEmpty())
            form.Uwagi->setPlainText(remarks);
    }
    form.exec();
}
