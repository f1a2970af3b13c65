/*
 * Builds the input box, list box and text viewer with fixed pixel geometry in a 13-pixel Tahoma
 * font, and moves their controls on each resize. The input box and the viewer read their saved
 * size (the viewer also its position) from the settings ini file when made, in a section named
 * after the form's object name, and write size and position back from their destructors. Any
 * failure of the settings store is swallowed. In Value mode the input box checks the number when
 * it is accepted; the list box sets its height from its row count.
 */
#include "common/gui/DialogForms.h"

#include "common/Dialog.h"
#include "common/Folders.h"
#include "common/RtfText.h"
#include "common/SettingsStore.h"

#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTextEdit>

namespace {

QFont FormFont()
{
    QFont f = QFont(QStringLiteral("Tahoma"));
    f.setPixelSize(13);
    return f;
}

QPushButton* MakeButton(QWidget* parent, const QString& caption, int x, int y)
{
    auto* b = new QPushButton(caption, parent);
    b->setGeometry(x, y, 103, 49);
    return b;
}

// Placement of a form kept per user in the settings ini file, in the
// form's own section.
void RestoreSize(QWidget* w, const ISettingsStore& store)
{
    // A missing or unreadable Size gives an invalid QSize and is ignored; so is a stored size
    // below the minimum, e.g. 150x114 against the input box's 200x114, and the size set in the
    // constructor stays.
    const QSize size = store.ReadValue(QStringLiteral("Size"), QVariant()).toSize();
    if (size.isValid() && size.width() >= w->minimumWidth() && size.height() >= w->minimumHeight())
        w->resize(size);
}

void RestorePlacement(QWidget* w, const ISettingsStore& store)
{
    RestoreSize(w, store);
    const QVariant pos = store.ReadValue(QStringLiteral("Pos"), QVariant());
    // The position is applied only when one was stored; otherwise the form keeps the place it
    // would get anyway.
    if (pos.isValid())
        w->move(pos.toPoint());
}

void StorePlacement(QWidget* w, const QString& formName)
{
    // The store is opened for this call in the form's section; any exception, from opening or from
    // writing, stops here, so it never leaves the destructors that call this.
    try {
        TIniSettingsStore store(GetIniFileName(), formName);
        store.WriteValue(QStringLiteral("Size"), w->size());
        store.WriteValue(QStringLiteral("Pos"), w->pos());
    } catch (...) {
        // A placement that cannot be stored is not worth an error.
    }
}

} // namespace

// ---------------------------------------------------------------- input box

TInputBoxForm::TInputBoxForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TInputBoxForm"));
    // A title bar with a close button only, without the other title-bar buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFont(FormFont());
    resize(384, 114);
    // The minimum height equals the starting height; resizeEvent stretches only the label and the
    // line edit across the width, and the buttons keep their places.
    setMinimumSize(200, 114);
    FPromptLabel = new QLabel(this);
    FPromptLabel->setGeometry(8, 8, 368, 16);
    FInput = new QLineEdit(this);
    FInput->setGeometry(8, 24, 368, 24);
    // A shortcut letter in the prompt then puts the focus in the line edit.
    FPromptLabel->setBuddy(FInput);
    FOK = MakeButton(this, QStringLiteral("   OK"), 86, 57);
    FCancel = MakeButton(this, QStringLiteral("   Anuluj"), 195, 57);
    FOK->setDefault(true);
    FOK->setAutoDefault(true);
    // Cancel never becomes the default button when it has the focus, so Enter always reaches OK
    // and with it the range check in accept.
    FCancel->setAutoDefault(false);
    connect(FOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(FCancel, &QPushButton::clicked, this, &QDialog::reject);
    try {
        // An ini file that cannot be read leaves the size set above.
        RestoreSize(this, TIniSettingsStore(GetIniFileName(), objectName()));
    } catch (...) {
    }
}

TInputBoxForm::~TInputBoxForm()
{
    // The object name is the section both here and in the constructor, so the size is read back
    // from where it was written.
    StorePlacement(this, objectName());
}

void TInputBoxForm::resizeEvent(QResizeEvent* e)
{
    QDialog::resizeEvent(e);
    FPromptLabel->setGeometry(8, 8, width() - 16, 16);
    FInput->setGeometry(8, 24, width() - 16, 24);
}

void TInputBoxForm::SetCaption(const QString& caption) { setWindowTitle(caption); }
void TInputBoxForm::SetPrompt(const QString& prompt) { FPromptLabel->setText(prompt); }
QString TInputBoxForm::Prompt() const { return FPromptLabel->text(); }
QString TInputBoxForm::Text() const { return FInput->text(); }

void TInputBoxForm::SetText(const QString& text)
{
    FInputType = TInputType::Text;
    FInput->setText(text);
}

int TInputBoxForm::MaxLength() const
{
    // 32767 is QLineEdit's own default limit and reads back as 0, "no limit": SetMaxLength(0)
    // stores 32767, and MaxLength then returns 0.
    return FInput->maxLength() >= 32767 ? 0 : FInput->maxLength();
}

void TInputBoxForm::SetMaxLength(int maxLength)
{
    FInput->setMaxLength(maxLength > 0 ? maxLength : 32767);
}

int TInputBoxForm::Value() const
{
    return InputBoxValue(FInput->text(), FMinValue, FMaxValue);
}

void TInputBoxForm::SetValue(int value)
{
    FInputType = TInputType::Value;
    FInput->setText(QString::number(value));
    // The number is a proposal: what the user types replaces it.
    FInput->selectAll();
}

void TInputBoxForm::accept()
{
    // Text mode accepts any text; in Value mode an empty error from InputBoxValueError means the
    // text passed.
    if (FInputType == TInputType::Value) {
        const QString error = InputBoxValueError(FInput->text(), FMinValue, FMaxValue);
        if (!error.isEmpty()) {
            TDialog::ShowWarning(error);
            // The focus goes back to the field, so the number can be corrected without a click.
            FInput->setFocus();
            return;
        }
    }
    QDialog::accept();
}

// ---------------------------------------------------------------- list box

TListBoxForm::TListBoxForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TListBoxForm"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFont(FormFont());
    FPromptLabel = new QLabel(this);
    FPromptLabel->setGeometry(9, 4, 366, 16);
    FList = new QListWidget(this);
    FList->setSelectionMode(QAbstractItemView::SingleSelection);
    FList->setUniformItemSizes(true);
    FList->setGeometry(8, 24, 368, 121);
    FOK = MakeButton(this, QStringLiteral("   OK"), 86, 156);
    FCancel = MakeButton(this, QStringLiteral("   Anuluj"), 195, 156);
    FOK->setDefault(true);
    // Cancel's autoDefault is off, so Enter stays with OK even while Cancel has the focus.
    FCancel->setAutoDefault(false);
    connect(FOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(FCancel, &QPushButton::clicked, this, &QDialog::reject);
    // A double click on an item accepts, as OK does.
    connect(FList, &QListWidget::itemDoubleClicked, this, [this] { accept(); });
    resize(384, 213);
    // FdH is the height outside the list: 213 for the form minus 121 for the list gives 92 pixels,
    // used by Relayout and SetVisibleItemsCount to turn a form height into a list height and back.
    FdH = 213 - 121;
}

void TListBoxForm::resizeEvent(QResizeEvent* e)
{
    QDialog::resizeEvent(e);
    Relayout();
}

void TListBoxForm::Relayout()
{
    // The list height is held at 0 or more for forms shorter than 92 pixels; the buttons stay 57
    // pixels above the bottom edge, as in the constructor (156 + 57 = 213).
    FList->setGeometry(8, 24, width() - 16, std::max(0, height() - FdH));
    FOK->move(FOK->x(), height() - 57);
    FCancel->move(FCancel->x(), height() - 57);
}

void TListBoxForm::SetCaption(const QString& caption) { setWindowTitle(caption); }
void TListBoxForm::SetPrompt(const QString& prompt) { FPromptLabel->setText(prompt); }

QStringList TListBoxForm::Items() const
{
    QStringList r;
    for (int i = 0; i < FList->count(); ++i)
        r << FList->item(i)->text();
    return r;
}

void TListBoxForm::SetItems(const QStringList& items)
{
    FList->clear();
    FList->addItems(items);
    // The height follows the count, e.g. 5 rows of 16 pixels in a list with a 1-pixel frame: 5*16
    // + 92 + 2 = 174.
    SetVisibleItemsCount(static_cast<int>(items.size()));
}

int TListBoxForm::ListFrame() const
{
    return 2 * FList->frameWidth();
}

int TListBoxForm::ItemHeight() const
{
    // sizeHintForRow needs a row; with no items, or no usable hint, the font's line height is
    // used.
    const int h = FList->count() > 0 ? FList->sizeHintForRow(0) : -1;
    return h > 0 ? h : FList->fontMetrics().height();
}

int TListBoxForm::VisibleItemsCount() const
{
    // Integer division leaves out a row that is only partly shown.
    return (FList->height() - ListFrame()) / ItemHeight();
}

void TListBoxForm::SetVisibleItemsCount(int n)
{
    // A negative n counts as 0 rows.
    resize(width(), std::max(0, n) * ItemHeight() + FdH + ListFrame());
    Relayout(); // a hidden form gets its resize event only when shown
}

int TListBoxForm::Index() const
{
    const QList<QListWidgetItem*> sel = FList->selectedItems();
    // Gives -1 when nothing is selected; single selection leaves at most one selected item.
    return sel.isEmpty() ? -1 : FList->row(sel.first());
}

void TListBoxForm::SetIndex(int index)
{
    if (index >= 0 && index < FList->count()) {
        FList->setCurrentRow(index);
    } else {
        // Both the selection and the current row are dropped, so Index returns -1 and no row stays
        // current.
        FList->clearSelection();
        FList->setCurrentRow(-1);
    }
}

// ---------------------------------------------------------------- text viewer

TRTFViewerForm::TRTFViewerForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TRTFViewerForm"));
    setFont(FormFont());
    setSizeGripEnabled(true);
    FRTF = new QTextEdit(this);
    FRTF->setReadOnly(true);
    // With no wrapping and scroll bars always on, the text keeps its own lines, and long lines
    // scroll sideways.
    FRTF->setLineWrapMode(QTextEdit::NoWrap);
    FRTF->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    FRTF->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    FOK = MakeButton(this, QStringLiteral("   OK"), 269, 513);
    FOK->setDefault(true);
    connect(FOK, &QPushButton::clicked, this, &QDialog::accept);
    resize(642, 570);
    setMinimumSize(200, 150);
    try {
        // Unlike the input box, the viewer restores its position as well as its size.
        RestorePlacement(this, TIniSettingsStore(GetIniFileName(), objectName()));
    } catch (...) {
    }
}

TRTFViewerForm::~TRTFViewerForm()
{
    StorePlacement(this, objectName());
}

void TRTFViewerForm::resizeEvent(QResizeEvent* e)
{
    QDialog::resizeEvent(e);
    // The text area leaves 74 pixels below it for OK, which is centred 57 pixels above the bottom
    // edge: a 642x570 form gives a 626x496 area and OK at x = (642-103)/2 = 269.
    FRTF->setGeometry(8, 8, width() - 16, height() - 74);
    FOK->move((width() - FOK->width()) / 2, height() - 57);
}

void TRTFViewerForm::SetInfo(const QString& info)
{
    QString text = IsRtfDocument(info) ? RtfToPlainText(info) : info;
    // Windows line ends become single "\n" breaks, both in text taken from RTF and in plain text.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    FRTF->setPlainText(text);
}
