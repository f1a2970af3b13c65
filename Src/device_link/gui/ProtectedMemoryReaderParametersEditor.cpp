/*
 * Builds a borderless modal form whose controls mirror a
 * TProtectedMemoryReaderParametersEditorState held in FState, which keeps the values and decides
 * which control groups are enabled. Values come in through SetParameters, which loads FState and
 * calls Show to copy it into the controls; Show ends with ReadModeChange to enable the groups.
 * Every handler that changes the state first calls Collect to copy the controls back into FState,
 * then applies the state operation and calls Show again, so typing not yet collected is kept.
 * Document ticks are never changed by the list itself: the event filter turns clicks and Space
 * into DocumentsClick. GetParameters collects the controls and writes FState out.
 */
#include "device_link/gui/ProtectedMemoryReaderParametersEditor.h"

#include "common/Conversions.h"
#include "common/gui/DateTimeSelector.h"
#include "common/gui/DropDownForm.h"
#include "common/gui/EditorWidgets.h"
#include "common/gui/Translation.h"
#include "device_link/ProtectedMemoryReaderParameters.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>

TProtectedMemoryReaderParametersEditor::TProtectedMemoryReaderParametersEditor(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("ProtectedMemoryReaderParametersEditor"));
    setWindowTitle(QStringLiteral("Odczytywane dokumenty"));
    setModal(true);

    auto* bevel = new QFrame(this);
    bevel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(bevel);

    // Auto-default is off, so a focused button never becomes the one QDialog presses on Enter;
    // Enter and Esc go through FormKeyDown instead.
    const auto button = [bevel](const char* name, const QString& text) {
        auto* b = Named(new QPushButton(text, bevel), name);
        b->setAutoDefault(false);
        return b;
    };
    const auto label = [bevel](const char* name, const QString& text) {
        return Named(new QLabel(text, bevel), name);
    };
    const auto edit = [bevel](const char* name) { return Named(new QLineEdit(bevel), name); };
    const auto check = [bevel](const char* name, const QString& text) {
        return Named(new QCheckBox(text, bevel), name);
    };
    // Both date selectors hold a date with time and can never be left empty.
    const auto selector = [bevel](const char* name) {
        auto* s = Named(new TDateTimeSelector(bevel), name);
        s->SetDataType(TDataType::dtDateTime);
        s->SetCanBeEmpty(false);
        return s;
    };

    QLabel* readModeLabel = label("ReadModeLabel", QStringLiteral("Odczyt danych"));
    FReadMode = Named(new QComboBox(bevel), "ReadMode");
    FReadMode->addItems({QStringLiteral("Strumieniowy"), QStringLiteral("Dokumentowy")});
    FFromDailyReportNumber = edit("FromDailyReportNumber");
    FToDailyReportNumber = edit("ToDailyReportNumber");
    QLabel* fromReport = label("FromDailyReportNumberLabel", QStringLiteral("Od raportu dob."));
    QLabel* toReport = label("ToDailyReportNumberLabel", QStringLiteral("Do raportu dob."));
    FDocumentsLabel = label("DocumentsLabel", QStringLiteral("Dokumenty"));
    FDocuments = Named(new QListWidget(bevel), "Documents");
    FDocuments->setSelectionMode(QAbstractItemView::SingleSelection);
    FSelectAll = button("SelectAll", QStringLiteral("Wszystkie"));
    FSelectNone = button("SelectNone", QStringLiteral("Żadne"));
    FFromJPKId = edit("FromJPKId");
    FToJPKId = edit("ToJPKId");
    QLabel* fromJPK = label("FromJPKIdLabel", QStringLiteral("Od JPK Id"));
    QLabel* toJPK = label("ToJPKIdLabel", QStringLiteral("Do JPK Id"));
    FUseFromDateAndTime = check("UseFromDateAndTime", QStringLiteral("Od daty i czasu"));
    FFromDateAndTime = selector("FromDateAndTime");
    FSetFromNow = button("SetFromDateAndTimeToNow", QStringLiteral(" Teraz  "));
    FUseToDateAndTime = check("UseToDateAndTime", QStringLiteral("Do daty i czasu"));
    FToDateAndTime = selector("ToDateAndTime");
    FSetToNow = button("SetToDateAndTimeToNow", QStringLiteral(" Teraz  "));
    FWithIDZ = check("WithIDZ", QStringLiteral(" Tylko zawierające IDZ"));
    FClearPreviousData = check("ClearPreviousData", QStringLiteral(" Usuń dane odczytane wcześniej"));
    FOK = button("OK", QStringLiteral("Odczytaj"));
    FCancel = button("Cancel", QStringLiteral("Anuluj    "));
    QPushButton* reset = button("Reset", QStringLiteral("Domyślne"));

    auto* left = new QVBoxLayout;
    left->addWidget(readModeLabel);
    left->addWidget(FReadMode);
    auto* reports = new QGridLayout;
    reports->addWidget(fromReport, 0, 0);
    reports->addWidget(FFromDailyReportNumber, 1, 0);
    reports->addWidget(toReport, 0, 1);
    reports->addWidget(FToDailyReportNumber, 1, 1);
    left->addLayout(reports);
    left->addWidget(FDocumentsLabel);
    left->addWidget(FDocuments, 1);
    auto* selectRow = new QHBoxLayout;
    selectRow->addWidget(FSelectAll);
    selectRow->addWidget(FSelectNone);
    selectRow->addStretch(1);
    left->addLayout(selectRow);
    auto* ids = new QGridLayout;
    ids->addWidget(fromJPK, 0, 0);
    ids->addWidget(FFromJPKId, 1, 0);
    ids->addWidget(toJPK, 0, 1);
    ids->addWidget(FToJPKId, 1, 1);
    left->addLayout(ids);
    auto* dates = new QGridLayout;
    dates->addWidget(FUseFromDateAndTime, 0, 0, 1, 2);
    dates->addWidget(FFromDateAndTime, 1, 0);
    dates->addWidget(FSetFromNow, 1, 1);
    dates->addWidget(FUseToDateAndTime, 2, 0, 1, 2);
    dates->addWidget(FToDateAndTime, 3, 0);
    dates->addWidget(FSetToNow, 3, 1);
    dates->setColumnStretch(0, 1);
    left->addLayout(dates);
    left->addWidget(FWithIDZ);
    left->addWidget(FClearPreviousData);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(FOK);
    buttons->addWidget(FCancel);
    buttons->addWidget(reset);
    buttons->addStretch(1);
    auto* inner = new QHBoxLayout(bevel);
    inner->setContentsMargins(8, 8, 8, 8);
    inner->addLayout(left, 1);
    inner->addLayout(buttons);
    resize(FormWidth, FormHeight);

    // One item per document kind, in kind order, so list row i stands for FState.Documents[i];
    // Show relies on this when it sets the ticks.
    for (int i = 0; i < TProtectedMemoryReaderParametersEditorState::KindCount; ++i) {
        auto* item = new QListWidgetItem(TProtectedMemoryReaderParametersEditorState::DocumentName(i), FDocuments);
        // The tick is changed by the editor's own handler only.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        item->setCheckState(Qt::Unchecked);
    }

    // Show sets the combo's index, which emits this signal; the FShowing guard stops that from
    // writing the index back and running ReadModeChange halfway through Show, which calls it once
    // at the end. Only a change made by the user is stored in FState.
    connect(FReadMode, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (FShowing)
            return;
        FState.ReadMode = index;
        ReadModeChange();
    });
    connect(FSelectAll, &QPushButton::clicked, this, [this] { SelectAllClick(); });
    connect(FSelectNone, &QPushButton::clicked, this, [this] { SelectNoneClick(); });
    connect(reset, &QPushButton::clicked, this, [this] { ResetClick(); });
    connect(FSetFromNow, &QPushButton::clicked, this, [this] { SetFromDateAndTimeToNowClick(); });
    connect(FSetToNow, &QPushButton::clicked, this, [this] { SetToDateAndTimeToNowClick(); });
    connect(FOK, &QPushButton::clicked, this, [this] { accept(); });
    connect(FCancel, &QPushButton::clicked, this, [this] { reject(); });

    // The filter goes on every child, so Enter and Esc reach FormKeyDown even when a line edit or
    // the combo has focus. Mouse presses on the list arrive at its viewport, which is why the
    // viewport gets the filter explicitly.
    for (QWidget* w : findChildren<QWidget*>())
        w->installEventFilter(this);
    FDocuments->viewport()->installEventFilter(this);
    // Fills the controls from the state's initial values before any SetParameters call.
    Show();
}

// Copies FState into every control. FShowing is true while this runs, so the combo's change signal
// is ignored.
void TProtectedMemoryReaderParametersEditor::Show()
{
    FShowing = true;
    FReadMode->setCurrentIndex(FState.ReadMode);
    FReadMode->setEnabled(FState.ReadModeEnabled());
    FFromDailyReportNumber->setText(FState.FromDailyReportNumber);
    FToDailyReportNumber->setText(FState.ToDailyReportNumber);
    for (int i = 0; i < FDocuments->count(); ++i)
        FDocuments->item(i)->setCheckState(FState.Documents[size_t(i)] ? Qt::Checked : Qt::Unchecked);
    FFromJPKId->setText(FState.FromJPKId);
    FToJPKId->setText(FState.ToJPKId);
    FUseFromDateAndTime->setChecked(FState.UseFromDateAndTime);
    FFromDateAndTime->SetDateTime(FState.FromDateAndTime);
    FUseToDateAndTime->setChecked(FState.UseToDateAndTime);
    FToDateAndTime->SetDateTime(FState.ToDateAndTime);
    FWithIDZ->setChecked(FState.WithIDZ);
    FClearPreviousData->setChecked(FState.ClearPreviousData);
    FShowing = false;
    ReadModeChange();
}

// Reads FState rather than the controls, so the read mode must already be stored in the state; the
// combo handler stores it before calling this.
void TProtectedMemoryReaderParametersEditor::ReadModeChange()
{
    const bool stream = FState.StreamControlsEnabled();
    const bool document = FState.DocumentControlsEnabled();
    const bool dates = FState.DateTimeControlsEnabled();
    SetControlEnabled(FFromDailyReportNumber, stream);
    SetControlEnabled(FToDailyReportNumber, stream);
    FDocumentsLabel->setEnabled(document);
    SetControlEnabled(FDocuments, document);
    FSelectAll->setEnabled(document);
    FSelectNone->setEnabled(document);
    SetControlEnabled(FFromJPKId, document);
    SetControlEnabled(FToJPKId, document);
    FWithIDZ->setEnabled(document);
    FUseFromDateAndTime->setEnabled(dates);
    FFromDateAndTime->setEnabled(dates);
    FSetFromNow->setEnabled(dates);
    FUseToDateAndTime->setEnabled(dates);
    FToDateAndTime->setEnabled(dates);
    FSetToNow->setEnabled(dates);
}

// Copies the controls' current values into FState. The document ticks are not read, because FState
// already holds them and they change only through state operations. This must run before a state
// operation that is followed by Show; otherwise Show would overwrite whatever was typed since the
// last collect.
void TProtectedMemoryReaderParametersEditor::Collect()
{
    FState.ReadMode = FReadMode->currentIndex();
    FState.FromDailyReportNumber = FFromDailyReportNumber->text();
    FState.ToDailyReportNumber = FToDailyReportNumber->text();
    FState.FromJPKId = FFromJPKId->text();
    FState.ToJPKId = FToJPKId->text();
    FState.UseFromDateAndTime = FUseFromDateAndTime->isChecked();
    FState.FromDateAndTime = FFromDateAndTime->DateTime();
    FState.UseToDateAndTime = FUseToDateAndTime->isChecked();
    FState.ToDateAndTime = FToDateAndTime->DateTime();
    FState.WithIDZ = FWithIDZ->isChecked();
    FState.ClearPreviousData = FClearPreviousData->isChecked();
}

// Loads the state and refreshes every control, replacing anything typed earlier.
void TProtectedMemoryReaderParametersEditor::SetParameters(const TProtectedMemoryReaderParameters& Parameters)
{
    FState.SetParameters(Parameters);
    Show();
}

// Collects first, so values typed but not yet collected are included in Parameters.
void TProtectedMemoryReaderParametersEditor::GetParameters(TProtectedMemoryReaderParameters& Parameters)
{
    Collect();
    FState.GetParameters(Parameters);
}

// Does nothing while the list is disabled by the read mode. Row can be -1 when Space is pressed
// with no current row: it is still passed to ToggleDocument, but only a valid row becomes current.
void TProtectedMemoryReaderParametersEditor::DocumentsClick(int Row)
{
    if (!FDocuments->isEnabled())
        return;
    Collect();
    FState.ToggleDocument(Row);
    if (Row >= 0 && Row < FDocuments->count())
        FDocuments->setCurrentRow(Row);
    Show();
}

// Collect runs first so the other typed values survive the Show that follows.
void TProtectedMemoryReaderParametersEditor::SelectAllClick()
{
    Collect();
    FState.SelectAll();
    Show();
}

void TProtectedMemoryReaderParametersEditor::SelectNoneClick()
{
    Collect();
    FState.SelectNone();
    Show();
}

// No Collect here: anything typed is discarded along with the state's values.
void TProtectedMemoryReaderParametersEditor::ResetClick()
{
    FState.ResetClick();
    Show();
}

// Only the control is changed; FState picks up the new time at the next Collect, either in a
// handler or in GetParameters.
void TProtectedMemoryReaderParametersEditor::SetFromDateAndTimeToNowClick()
{
    FFromDateAndTime->SetDateTime(NowDateTime());
}

void TProtectedMemoryReaderParametersEditor::SetToDateAndTimeToNowClick()
{
    FToDateAndTime->SetDateTime(NowDateTime());
}

// True means ClickForEnterOrEsc used the key (Enter for Odczytaj, Esc for Anuluj) and it must not
// go any further.
bool TProtectedMemoryReaderParametersEditor::FormKeyDown(int Key)
{
    return ClickForEnterOrEsc(Key, FOK, FCancel);
}

// Keys on any child are first tried as Enter or Esc. Space on the list toggles the current row
// instead of doing the list's default action. A left press on the viewport toggles the row under
// the pointer and is always swallowed, even over an empty area, so the list never selects on its
// own; DocumentsClick sets the current row instead.
bool TProtectedMemoryReaderParametersEditor::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(Event);
        if (FormKeyDown(key->key()))
            return true;
        if (Watched == FDocuments && key->key() == Qt::Key_Space) {
            DocumentsClick(FDocuments->currentRow());
            return true;
        }
    }
    if (Watched == FDocuments->viewport() && Event->type() == QEvent::MouseButtonPress) {
        auto* mouse = static_cast<QMouseEvent*>(Event);
        if (mouse->button() == Qt::LeftButton) {
            const QModelIndex index = FDocuments->indexAt(mouse->position().toPoint());
            if (index.isValid())
                DocumentsClick(index.row());
            return true;
        }
    }
    return QDialog::eventFilter(Watched, Event);
}

// Handles keys that reach the dialog itself rather than a filtered child.
void TProtectedMemoryReaderParametersEditor::keyPressEvent(QKeyEvent* Event)
{
    if (FormKeyDown(Event->key())) {
        Event->accept();
        return;
    }
    QDialog::keyPressEvent(Event);
}

bool EditProtectedMemoryReaderParameters(TProtectedMemoryReaderParameters& Parameters, int Left, int Top,
                                         bool /*VirtualECR*/)
{
    TProtectedMemoryReaderParametersEditor form;
    // Translation runs before the values are shown, so only the fixed captions are translated.
    TranslateComponent(&form);
    form.SetParameters(Parameters);
    // Parameters is written only when the form is accepted.
    const bool ok = ExecDropDownForm(form, Left, Top);
    if (ok)
        form.GetParameters(Parameters);
    return ok;
}
