#include "device_model/gui/FiscalMemoryFilterParametersEditor.h"

#include "common/Conversions.h"
#include "common/Dialog.h"
#include "common/Format.h"
#include "common/gui/CheckListBoxHelper.h"
#include "common/gui/DateTimeSelector.h"
#include "common/gui/Translation.h"

#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <limits>

TUnitText rstrFMFilterRecordNumberOutOfRange{
    "FiscalMemory.Filter.Parameters.Editor",
    "Numer zapisu \"%s\" w polu \"%s\" jest spoza dopuszczalnego zakresu od -2147483648 do 2147483647."};

namespace {

constexpr TDateTime DefaultSelectorDateTime = 42370.0; // 2016-01-01 00:00

QFont EditorFont()
{
    QFont font;
    // Tahoma where it is installed, else the nearest sans face.
    font.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans"), QStringLiteral("Sans Serif")});
    font.setPixelSize(13);
    return font;
}

TDateTimeSelector* MakeSelector(QWidget* parent)
{
    auto* s = new TDateTimeSelector(parent);
    s->SetDataType(TDataType::dtDateTime);
    s->SetCanBeEmpty(false);
    s->SetDateTime(DefaultSelectorDateTime);
    return s;
}

} // namespace

TFiscalMemoryFilterParametersEditor::TFiscalMemoryFilterParametersEditor(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("FiscalMemoryFilterParametersEditor"));
    setWindowTitle(QStringLiteral("Odczytywane dokumenty"));
    setModal(true);
    setFont(EditorFont());
    setFixedSize(FormWidth, FormHeight);

    FBevel = new QFrame(this);
    FBevel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    FBevel->setGeometry(0, 0, FormWidth, FormHeight);

    FRecordTypes = new QListWidget(this);
    FRecordTypes->setObjectName(QStringLiteral("RecordTypes"));
    FRecordTypes->setGeometry(8, 8, 300, 428);
    FRecordTypes->setSelectionMode(QAbstractItemView::SingleSelection);

    auto button = [this](const char* name, const QString& text, const QRect& r) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setGeometry(r);
        b->setAutoDefault(false);
        return b;
    };
    FSelectAll = button("SelectAll", QStringLiteral("Wszystkie"), QRect(8, 442, 96, 25));
    FSelectNone = button("SelectNone", QStringLiteral("Żadne"), QRect(110, 442, 96, 25));
    FOK = button("OK", QStringLiteral("OK      "), QRect(316, 8, 110, 27));
    FCancel = button("Cancel", QStringLiteral("Anuluj   "), QRect(316, 41, 110, 27));
    FReset = button("Reset", QStringLiteral("Domyślne"), QRect(316, 74, 110, 27));

    FClearPreviousData = new QCheckBox(QStringLiteral(" Usuń dane odczytane wcześniej z urządzenia"), this);
    FClearPreviousData->setObjectName(QStringLiteral("ClearPreviousData"));
    FClearPreviousData->setGeometry(8, 444, 418, 21);
    FClearPreviousData->hide();

    auto check = [this](const char* name, const QString& text, const QRect& r) {
        auto* c = new QCheckBox(text, this);
        c->setObjectName(QString::fromLatin1(name));
        c->setGeometry(r);
        return c;
    };
    auto edit = [this](const char* name, const QRect& r) {
        auto* e = new QLineEdit(QStringLiteral("0"), this);
        e->setObjectName(QString::fromLatin1(name));
        e->setGeometry(r);
        return e;
    };
    FUseFromRecordNumber = check("UseFromRecordNumber", QStringLiteral("Od zapisu nr"), QRect(8, 476, 130, 21));
    FFromRecordNumber = edit("FromRecordNumber", QRect(144, 476, 164, 21));
    FUseToRecordNumber = check("UseToRecordNumber", QStringLiteral("Do zapisu nr"), QRect(8, 503, 130, 21));
    FToRecordNumber = edit("ToRecordNumber", QRect(144, 503, 164, 21));
    FUseFromDateAndTime = check("UseFromDateAndTime", QStringLiteral("Od daty i czasu"), QRect(8, 532, 130, 21));
    FFromDateAndTime = MakeSelector(this);
    FFromDateAndTime->setObjectName(QStringLiteral("FromDateAndTime"));
    FFromDateAndTime->setGeometry(144, 530, 190, 25);
    FUseToDateAndTime = check("UseToDateAndTime", QStringLiteral("Do daty i czasu"), QRect(8, 561, 130, 21));
    FToDateAndTime = MakeSelector(this);
    FToDateAndTime->setObjectName(QStringLiteral("ToDateAndTime"));
    FToDateAndTime->setGeometry(144, 559, 190, 25);
    FSetFromDateAndTimeToNow = button("SetFromDateAndTimeToNow", QStringLiteral(" Teraz  "), QRect(340, 530, 86, 25));
    FSetToDateAndTimeToNow = button("SetToDateAndTimeToNow", QStringLiteral(" Teraz  "), QRect(340, 559, 86, 25));

    // FormCreate: the kind list from the catalogue.
    FRecordTypesList.FillFromCatalogue();
    FRecordTypes->clear();
    for (int i = 0; i < FRecordTypesList.Count(); ++i) {
        auto* item = new QListWidgetItem(FRecordTypesList.Item(i).Name(), FRecordTypes);
        // The mark is changed by the editor's own handler only.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        item->setCheckState(Qt::Unchecked);
    }
    FAllowMultiCheck = true;
    FCheckBoxUseClickProcessing = false;

    connect(FSelectAll, &QPushButton::clicked, this, [this] { SelectAllClick(); });
    connect(FSelectNone, &QPushButton::clicked, this, [this] { SelectNoneClick(); });
    connect(FOK, &QPushButton::clicked, this, [this] { OKClick(); });
    connect(FCancel, &QPushButton::clicked, this, [this] { CancelClick(); });
    connect(FReset, &QPushButton::clicked, this, [this] { ResetClick(); });
    for (QCheckBox* box : {FUseFromRecordNumber, FUseToRecordNumber, FUseFromDateAndTime, FUseToDateAndTime})
        connect(box, &QCheckBox::toggled, this, [this, box] { CheckBoxUseClick(box); });
    connect(FSetFromDateAndTimeToNow, &QPushButton::clicked, this, [this] { SetFromDateAndTimeToNowClick(); });
    connect(FSetToDateAndTimeToNow, &QPushButton::clicked, this, [this] { SetToDateAndTimeToNowClick(); });

    // The form sees keys before its controls; the list's mouse presses run
    // the mark handler.
    for (QWidget* w : findChildren<QWidget*>())
        w->installEventFilter(this);
    FRecordTypes->viewport()->installEventFilter(this);
}

TFiscalMemoryFilterParametersEditor::~TFiscalMemoryFilterParametersEditor() = default;

QPoint TFiscalMemoryFilterParametersEditor::Placement(int Left, int Top, int Width, int ScreenWidth)
{
    if (Left < ScreenWidth && Left + Width > ScreenWidth)
        return QPoint(ScreenWidth - Width, Top);
    return QPoint(Left, Top);
}

void TFiscalMemoryFilterParametersEditor::ShowMarks()
{
    for (int i = 0; i < FRecordTypesList.Count() && i < FRecordTypes->count(); ++i)
        FRecordTypes->item(i)->setCheckState(FRecordTypesList.Item(i).Checked() ? Qt::Checked : Qt::Unchecked);
}

void TFiscalMemoryFilterParametersEditor::CopyMarks()
{
    for (int i = 0; i < FRecordTypesList.Count() && i < FRecordTypes->count(); ++i)
        FRecordTypesList.Item(i).SetChecked(FRecordTypes->item(i)->checkState() == Qt::Checked);
}

void TFiscalMemoryFilterParametersEditor::SetParameters(const TFiscalMemoryFilterParameters& Parameters)
{
    if (Parameters.SingleRecordType()) {
        FSelectAll->hide();
        FSelectNone->hide();
        FClearPreviousData->show();
        const QRect r = FRecordTypes->geometry();
        FRecordTypes->setGeometry(r.left(), r.top(), r.width(), FClearPreviousData->geometry().top() - 8 - r.top());
        FAllowMultiCheck = false;
    }
    FRecordTypesList.CheckByMask(Parameters.RecordTypes, !FAllowMultiCheck);
    ShowMarks();

    FClearPreviousData->setChecked(Parameters.ClearPreviousData);
    FUseFromRecordNumber->setChecked(Parameters.UseFromRecordNumber);
    FFromRecordNumber->setText(QString::number(Parameters.FromRecordNumber));
    FUseToRecordNumber->setChecked(Parameters.UseToRecordNumber);
    FToRecordNumber->setText(QString::number(Parameters.ToRecordNumber));
    FUseFromDateAndTime->setChecked(Parameters.UseFromDateAndTime);
    FFromDateAndTime->SetDateTime(Parameters.FromDateAndTime);
    FUseToDateAndTime->setChecked(Parameters.UseToDateAndTime);
    FToDateAndTime->SetDateTime(Parameters.ToDateAndTime);
}

bool TFiscalMemoryFilterParametersEditor::ParseRecordNumber(const QString& Text, int32_t& Value, bool& InRange)
{
    bool ok = false;
    const qlonglong v = Text.trimmed().toLongLong(&ok, 10);
    InRange = true;
    if (!ok) {
        Value = 0;
        return false;
    }
    InRange = v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max();
    // Outside the range: the low 32 bits (OK refuses such a text first).
    Value = static_cast<int32_t>(static_cast<uint32_t>(static_cast<qulonglong>(v)));
    return true;
}

void TFiscalMemoryFilterParametersEditor::GetParameters(TFiscalMemoryFilterParameters& Parameters) const
{
    Parameters.RecordTypes = FRecordTypesList.CheckedMask();
    Parameters.ClearPreviousData = FClearPreviousData->isChecked();
    bool inRange = true;
    Parameters.UseFromRecordNumber = FUseFromRecordNumber->isChecked();
    ParseRecordNumber(FFromRecordNumber->text(), Parameters.FromRecordNumber, inRange);
    Parameters.UseToRecordNumber = FUseToRecordNumber->isChecked();
    ParseRecordNumber(FToRecordNumber->text(), Parameters.ToRecordNumber, inRange);
    Parameters.UseFromDateAndTime = FUseFromDateAndTime->isChecked();
    Parameters.FromDateAndTime = FFromDateAndTime->DateTime();
    Parameters.UseToDateAndTime = FUseToDateAndTime->isChecked();
    Parameters.ToDateAndTime = FToDateAndTime->DateTime();
}

void TFiscalMemoryFilterParametersEditor::SelectAllClick()
{
    for (int i = 0; i < FRecordTypesList.Count(); ++i)
        FRecordTypesList.Item(i).SetChecked(true);
    ShowMarks();
}

void TFiscalMemoryFilterParametersEditor::SelectNoneClick()
{
    FRecordTypesList.UncheckAll();
    ShowMarks();
}

void TFiscalMemoryFilterParametersEditor::RecordTypesClickCheck(int Row)
{
    if (Row >= 0 && Row < FRecordTypes->count()) {
        FRecordTypes->setCurrentRow(Row);
        QListWidgetItem* item = FRecordTypes->item(Row);
        item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    }
    if (!FAllowMultiCheck) {
        const int checked = TCheckListBoxHelper::CheckedCount(FRecordTypes);
        if (checked == 0) {
            if (QListWidgetItem* item = FRecordTypes->currentItem())
                item->setCheckState(Qt::Checked);
        } else if (checked > 1)
            TCheckListBoxHelper::UncheckAllButSelected(FRecordTypes);
    }
    CopyMarks();
}

void TFiscalMemoryFilterParametersEditor::ResetClick()
{
    std::unique_ptr<TFiscalMemoryFilterParameters> defaults;
    if (FAllowMultiCheck)
        defaults = std::make_unique<TFiscalMemoryViewerParameters>();
    else
        defaults = std::make_unique<TFiscalMemoryReaderParameters>();
    defaults->Reset();
    SetParameters(*defaults);
}

void TFiscalMemoryFilterParametersEditor::CheckBoxUseClick(QCheckBox* Sender)
{
    if (FCheckBoxUseClickProcessing)
        return;
    FCheckBoxUseClickProcessing = true;
    const bool numberBox = Sender == FUseFromRecordNumber || Sender == FUseToRecordNumber;
    const bool dateBox = Sender == FUseFromDateAndTime || Sender == FUseToDateAndTime;
    if (numberBox && (FUseFromRecordNumber->isChecked() || FUseToRecordNumber->isChecked())) {
        FUseFromDateAndTime->setChecked(false);
        FUseToDateAndTime->setChecked(false);
    } else if (dateBox && (FUseFromDateAndTime->isChecked() || FUseToDateAndTime->isChecked())) {
        FUseFromRecordNumber->setChecked(false);
        FUseToRecordNumber->setChecked(false);
    }
    FCheckBoxUseClickProcessing = false;
}

void TFiscalMemoryFilterParametersEditor::SetFromDateAndTimeToNowClick() { FFromDateAndTime->SetDateTime(NowDateTime()); }

void TFiscalMemoryFilterParametersEditor::SetToDateAndTimeToNowClick() { FToDateAndTime->SetDateTime(NowDateTime()); }

void TFiscalMemoryFilterParametersEditor::OKClick()
{
    const std::pair<QCheckBox*, QLineEdit*> fields[] = {{FUseFromRecordNumber, FFromRecordNumber},
                                                        {FUseToRecordNumber, FToRecordNumber}};
    for (const auto& [box, field] : fields) {
        int32_t value = 0;
        bool inRange = true;
        ParseRecordNumber(field->text(), value, inRange);
        if (box->isChecked() && !inRange) {
            TDialog::ShowError(Format(rstrFMFilterRecordNumberOutOfRange, field->text().trimmed(), box->text()));
            field->setFocus();
            field->selectAll();
            return;
        }
    }
    accept();
}

void TFiscalMemoryFilterParametersEditor::CancelClick() { reject(); }

bool TFiscalMemoryFilterParametersEditor::FormKeyDown(int Key)
{
    switch (Key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        FOK->click();
        return true;
    case Qt::Key_Escape:
        FCancel->click();
        return true;
    default:
        return false;
    }
}

bool TFiscalMemoryFilterParametersEditor::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(Event);
        if (FormKeyDown(key->key()))
            return true;
        // Space toggles the current line of the kind list once.
        if (Watched == FRecordTypes && key->key() == Qt::Key_Space) {
            RecordTypesClickCheck(FRecordTypes->currentRow());
            return true;
        }
    }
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
    if (FormKeyDown(Event->key())) {
        Event->accept();
        return;
    }
    QDialog::keyPressEvent(Event);
}

bool EditFiscalMemoryFilterParameters(TFiscalMemoryFilterParameters& Parameters, int Left, int Top)
{
    TFiscalMemoryFilterParametersEditor form;
    TranslateComponent(&form);
    form.SetParameters(Parameters);
    int screenWidth = std::numeric_limits<int>::max();
    QScreen* screen = QGuiApplication::primaryScreen();
    if (screen)
        screenWidth = screen->geometry().width();
    form.move(TFiscalMemoryFilterParametersEditor::Placement(Left, Top, form.width(), screenWidth));
    const bool ok = form.exec() == QDialog::Accepted;
    if (ok)
        form.GetParameters(Parameters);
    return ok;
}
