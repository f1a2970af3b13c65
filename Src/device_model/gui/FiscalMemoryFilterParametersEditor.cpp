/*
 * A frameless modal drop-down dialog that edits fiscal-memory filter parameters. These are the
 * checked record kinds, four optional bounds (record number from and to, date and time from and
 * to) and whether previously read data is cleared. All values live in FState. Show and ShowValues
 * copy it to the widgets while FShowing keeps the toggled handlers from writing back, and Collect
 * reads the date selectors into it. SetParameters comes before the form is shown and GetParameters
 * after it is accepted, as EditFiscalMemoryFilterParameters does; keys and list clicks are routed
 * through eventFilter.
 */
#include "device_model/gui/FiscalMemoryFilterParametersEditor.h"

#include "common/Conversions.h"
#include "common/Dialog.h"
#include "common/Format.h"
#include "common/gui/DateTimeSelector.h"
#include "common/gui/DropDownForm.h"
#include "common/gui/EditorWidgets.h"
#include "common/gui/Translation.h"

#include <QApplication>
#include <QBoxLayout>
#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalBlocker>

// The first %s is the rejected text and the second is the caption of that bound's use check box;
// the range named is that of a 32-bit signed int.
TUnitText rstrFMFilterRecordNumberOutOfRange{
    "FiscalMemory.Filter.Parameters.Editor",
    "Numer zapisu \"%s\" w polu \"%s\" jest spoza dopuszczalnego zakresu od -2147483648 do 2147483647."};

namespace {

// The size is given in pixels, not points.
QFont EditorFont()
{
    QFont font;
    // Tahoma where it is installed, else the nearest sans face.
    font.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans"), QStringLiteral("Sans Serif")});
    font.setPixelSize(13);
    return font;
}

// Bounds, UseNames, FUse and the grid rows share one order; OKClick also indexes FUse by a bound's
// enum value, so those values must equal their place here.
constexpr TFMFilterBound Bounds[] = {TFMFilterBound::FromRecordNumber, TFMFilterBound::ToRecordNumber,
                                     TFMFilterBound::FromDateAndTime, TFMFilterBound::ToDateAndTime};
const char* const UseNames[] = {"UseFromRecordNumber", "UseToRecordNumber", "UseFromDateAndTime",
                                "UseToDateAndTime"};

} // namespace

TFiscalMemoryFilterParametersEditor::TFiscalMemoryFilterParametersEditor(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("FiscalMemoryFilterParametersEditor"));
    setModal(true);
    setFont(EditorFont());

    auto* bevel = new QFrame(this);
    bevel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(bevel);

    // Buttons are not auto-default, so a focused button does not become the one Enter presses;
    // FormKeyDown handles Enter and Esc for the whole form.
    auto button = [bevel](const char* name, const QString& text) {
        auto* b = new QPushButton(text, bevel);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        return b;
    };
    FRecordTypes = new QListWidget(bevel);
    FRecordTypes->setObjectName(QStringLiteral("RecordTypes"));
    FRecordTypes->setSelectionMode(QAbstractItemView::SingleSelection);
    FSelectAll = button("SelectAll", QStringLiteral("Wszystkie"));
    FSelectNone = button("SelectNone", QStringLiteral("Żadne"));
    FOK = button("OK", QStringLiteral("OK      "));
    FCancel = button("Cancel", QStringLiteral("Anuluj   "));
    QPushButton* reset = button("Reset", QStringLiteral("Domyślne"));
    FClearPreviousData = new QCheckBox(QStringLiteral(" Usuń dane odczytane wcześniej z urządzenia"), bevel);
    FClearPreviousData->setObjectName(QStringLiteral("ClearPreviousData"));

    // Each use box is captioned by the state for its bound, in Bounds order.
    for (size_t i = 0; i < FUse.size(); ++i) {
        FUse[i] = new QCheckBox(TFiscalMemoryFilterEditorState::Caption(Bounds[i]), bevel);
        FUse[i]->setObjectName(QString::fromLatin1(UseNames[i]));
    }
    auto edit = [bevel](const char* name) {
        auto* e = new QLineEdit(bevel);
        e->setObjectName(QString::fromLatin1(name));
        return e;
    };
    FFromRecordNumber = edit("FromRecordNumber");
    FToRecordNumber = edit("ToRecordNumber");
    auto selector = [bevel](const char* name) {
        auto* s = new TDateTimeSelector(bevel);
        s->setObjectName(QString::fromLatin1(name));
        s->SetDataType(TDataType::dtDateTime);
        s->SetCanBeEmpty(false);
        return s;
    };
    FFromDateAndTime = selector("FromDateAndTime");
    FToDateAndTime = selector("ToDateAndTime");
    QPushButton* fromNow = button("SetFromDateAndTimeToNow", QStringLiteral(" Teraz  "));
    QPushButton* toNow = button("SetToDateAndTimeToNow", QStringLiteral(" Teraz  "));

    // The kind list with its buttons on the left, the form's buttons on the
    // right, the four bounds below across the whole width.
    auto* kinds = new QVBoxLayout;
    kinds->addWidget(FRecordTypes, 1);
    auto* selectRow = new QHBoxLayout;
    selectRow->addWidget(FSelectAll);
    selectRow->addWidget(FSelectNone);
    selectRow->addStretch(1);
    kinds->addLayout(selectRow);
    kinds->addWidget(FClearPreviousData);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(FOK);
    buttons->addWidget(FCancel);
    buttons->addWidget(reset);
    buttons->addStretch(1);
    auto* top = new QHBoxLayout;
    top->addLayout(kinds, 1);
    top->addLayout(buttons);
    auto* bounds = new QGridLayout;
    bounds->addWidget(FUse[0], 0, 0);
    bounds->addWidget(FFromRecordNumber, 0, 1);
    bounds->addWidget(FUse[1], 1, 0);
    bounds->addWidget(FToRecordNumber, 1, 1);
    bounds->addWidget(FUse[2], 2, 0);
    bounds->addWidget(FFromDateAndTime, 2, 1);
    bounds->addWidget(fromNow, 2, 2);
    bounds->addWidget(FUse[3], 3, 0);
    bounds->addWidget(FToDateAndTime, 3, 1);
    bounds->addWidget(toNow, 3, 2);
    bounds->setColumnStretch(1, 1);
    auto* inner = new QVBoxLayout(bevel);
    inner->setContentsMargins(8, 8, 8, 8);
    inner->addLayout(top, 1);
    inner->addLayout(bounds);
    resize(FormWidth, FormHeight);

    // One item per record kind, in the state's order; Show matches items to kinds by this index.
    for (int i = 0; i < FState.RecordTypes().Count(); ++i) {
        auto* item = new QListWidgetItem(FState.RecordTypes().Item(i).Name(), FRecordTypes);
        // The mark is changed by the editor's own handler only.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        item->setCheckState(Qt::Unchecked);
    }

    connect(FSelectAll, &QPushButton::clicked, this, [this] { SelectAllClick(); });
    connect(FSelectNone, &QPushButton::clicked, this, [this] { SelectNoneClick(); });
    connect(FOK, &QPushButton::clicked, this, [this] { OKClick(); });
    connect(FCancel, &QPushButton::clicked, this, [this] { CancelClick(); });
    connect(reset, &QPushButton::clicked, this, [this] { ResetClick(); });
    for (size_t i = 0; i < FUse.size(); ++i)
        connect(FUse[i], &QCheckBox::toggled, this, [this, i](bool on) {
            if (FShowing)
                return;
            FState.SetUse(Bounds[i], on);
            Show();
        });
    // Record-number texts go into the state on every edit, while dates are read only in Collect.
    connect(FFromRecordNumber, &QLineEdit::textChanged, this, [this](const QString& t) { FState.FromRecordNumberText = t; });
    connect(FToRecordNumber, &QLineEdit::textChanged, this, [this](const QString& t) { FState.ToRecordNumberText = t; });
    connect(FClearPreviousData, &QCheckBox::toggled, this, [this](bool on) { FState.ClearPreviousData = on; });
    connect(fromNow, &QPushButton::clicked, this, [this] { SetFromDateAndTimeToNowClick(); });
    connect(toNow, &QPushButton::clicked, this, [this] { SetToDateAndTimeToNowClick(); });

    // The form sees keys before its controls; the list's mouse presses run
    // the mark handler.
    for (QWidget* w : findChildren<QWidget*>())
        w->installEventFilter(this);
    // Mouse presses land on the viewport, which is what eventFilter compares against.
    FRecordTypes->viewport()->installEventFilter(this);
    ShowValues();
}

TFiscalMemoryFilterParametersEditor::~TFiscalMemoryFilterParametersEditor() = default;

void TFiscalMemoryFilterParametersEditor::Show()
{
    // FShowing makes the toggled handlers skip the changes made here; it is cleared at the end so
    // later user clicks are handled.
    FShowing = true;
    setWindowTitle(FState.WindowTitle());
    const TRecordTypesList& kinds = FState.RecordTypes();
    // Bounded by both counts, so items and kinds are paired only as far as both lists go.
    for (int i = 0; i < kinds.Count() && i < FRecordTypes->count(); ++i)
        FRecordTypes->item(i)->setCheckState(kinds.Item(i).Checked() ? Qt::Checked : Qt::Unchecked);
    FSelectAll->setVisible(FState.SelectButtonsVisible());
    FSelectNone->setVisible(FState.SelectButtonsVisible());
    FClearPreviousData->setVisible(FState.ClearPreviousDataVisible());
    FClearPreviousData->setChecked(FState.ClearPreviousData);
    for (size_t i = 0; i < FUse.size(); ++i)
        FUse[i]->setChecked(FState.Use(Bounds[i]));
    FShowing = false;
}

void TFiscalMemoryFilterParametersEditor::ShowValues()
{
    // setText fires textChanged, which writes the same text back into the state.
    FFromRecordNumber->setText(FState.FromRecordNumberText);
    FToRecordNumber->setText(FState.ToRecordNumberText);
    FFromDateAndTime->SetDateTime(FState.FromDateAndTime);
    FToDateAndTime->SetDateTime(FState.ToDateAndTime);
    Show();
}

void TFiscalMemoryFilterParametersEditor::Collect() const
{
    // Although const, this writes FState, and it is the only way the selectors' dates reach the
    // state; GetParameters and OKClick call it first.
    FState.FromDateAndTime = FFromDateAndTime->DateTime();
    FState.ToDateAndTime = FToDateAndTime->DateTime();
}

void TFiscalMemoryFilterParametersEditor::SetParameters(const TFiscalMemoryFilterParameters& Parameters)
{
    FState.Load(Parameters);
    ShowValues();
}

void TFiscalMemoryFilterParametersEditor::GetParameters(TFiscalMemoryFilterParameters& Parameters) const
{
    // Collect first, or the dates stored would be those loaded rather than those edited.
    Collect();
    FState.Store(Parameters);
}

void TFiscalMemoryFilterParametersEditor::SelectAllClick()
{
    FState.SelectAll();
    Show();
}

void TFiscalMemoryFilterParametersEditor::SelectNoneClick()
{
    FState.SelectNone();
    Show();
}

void TFiscalMemoryFilterParametersEditor::RecordTypesClickCheck(int Row)
{
    // The state decides which row becomes current; the list follows only if that row exists.
    FState.ClickRecordType(Row);
    if (FState.CurrentRow() >= 0 && FState.CurrentRow() < FRecordTypes->count())
        FRecordTypes->setCurrentRow(FState.CurrentRow());
    Show();
}

void TFiscalMemoryFilterParametersEditor::ResetClick()
{
    // ShowValues rather than Show, since the defaults change the texts and dates as well.
    FState.ResetToDefaults();
    ShowValues();
}

void TFiscalMemoryFilterParametersEditor::SetFromDateAndTimeToNowClick()
{
    // Only the selector changes; FState gets the time at the next Collect.
    FFromDateAndTime->SetDateTime(NowDateTime());
}

void TFiscalMemoryFilterParametersEditor::SetToDateAndTimeToNowClick()
{
    FToDateAndTime->SetDateTime(NowDateTime());
}

void TFiscalMemoryFilterParametersEditor::OKClick()
{
    // Check fills field and text for a failing bound. Example: "3000000000" in the from field
    // names that text and the caption of FUse[0], then focuses and selects that edit while the
    // dialog stays open.
    Collect();
    TFMFilterBound field = TFMFilterBound::FromRecordNumber;
    QString text;
    if (!FState.Check(field, text)) {
        QLineEdit* edit = field == TFMFilterBound::FromRecordNumber ? FFromRecordNumber : FToRecordNumber;
        TDialog::ShowError(Format(rstrFMFilterRecordNumberOutOfRange, text, FUse[size_t(field)]->text()));
        edit->setFocus();
        edit->selectAll();
        return;
    }
    accept();
}

void TFiscalMemoryFilterParametersEditor::CancelClick() { reject(); }

bool TFiscalMemoryFilterParametersEditor::FormKeyDown(int Key)
{
    // True when ClickForEnterOrEsc has taken the key for the OK or Cancel button.
    return ClickForEnterOrEsc(Key, FOK, FCancel);
}

bool TFiscalMemoryFilterParametersEditor::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(Event);
        // Enter and Esc are checked before any control sees them, so they act even while a line
        // edit or the list has focus.
        if (FormKeyDown(key->key()))
            return true;
        // Space toggles the current line of the kind list once.
        if (Watched == FRecordTypes && key->key() == Qt::Key_Space) {
            RecordTypesClickCheck(FRecordTypes->currentRow());
            return true;
        }
    }
    // A left press toggles the row under the pointer and is consumed even over empty space, so the
    // list never changes marks or selection on its own; other buttons pass through.
    if (Watched == FRecordTypes->viewport() && Event->type() == QEvent::MouseButtonPress) {
        auto* mouse = static_cast<QMouseEvent*>(Event);
        if (mouse->button() == Qt::LeftButton) {
            const QModelIndex index = FRecordTypes->indexAt(mouse->position().toPoint());
            if (index.isValid())
                RecordTypesClickCheck(index.row());
            return true;
        }
    }
    return QDialog::eventFilter(Watched, Event);
}

void TFiscalMemoryFilterParametersEditor::keyPressEvent(QKeyEvent* Event)
{
    // For keys the dialog receives directly, with no filtered child in between.
    if (FormKeyDown(Event->key())) {
        Event->accept();
        return;
    }
    QDialog::keyPressEvent(Event);
}

bool EditFiscalMemoryFilterParameters(TFiscalMemoryFilterParameters& Parameters, int Left, int Top)
{
    // A local form is translated, filled and shown at Left, Top; Parameters is written only when
    // the form is accepted, so a cancel leaves it unchanged.
    TFiscalMemoryFilterParametersEditor form;
    TranslateComponent(&form);
    form.SetParameters(Parameters);
    const bool ok = ExecDropDownForm(form, Left, Top);
    if (ok)
        form.GetParameters(Parameters);
    return ok;
}
