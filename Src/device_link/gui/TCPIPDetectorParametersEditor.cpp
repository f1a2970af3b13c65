/*
 * Builds a dialog that edits the ports, protocols and two time-outs of a TTCPIPDetectorParameters.
 * The ports list holds one checkable item per port; PortsText and FillPorts convert it to and from
 * a comma-separated text of port numbers, each with a Y or N tick flag, which the parameters read
 * and write as a string. The protocol list has three fixed items that stand for bits 0 to 2 of
 * Protocols. UpdateButtons runs after every change to the list, so the delete and clear buttons
 * stay in step with it. EditTCPIPDetectorParameters places the dialog and copies the values back
 * only on accept.
 */
#include "device_link/gui/TCPIPDetectorParametersEditor.h"

#include "common/Dialog.h"
#include "common/gui/Translation.h"

#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace {

bool Checked(const QListWidgetItem* Item) { return Item->checkState() == Qt::Checked; }

QListWidgetItem* CheckItem(QListWidget* List, const QString& Text, bool On)
{
    auto* item = new QListWidgetItem(Text, List);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    item->setCheckState(On ? Qt::Checked : Qt::Unchecked);
    return item;
}

// A text that is not a whole number falls back: "750" gives 750, while "" or "7x" gives Default.
int ToIntOr(const QString& Text, int Default)
{
    bool ok = false;
    const int v = Text.toInt(&ok);
    return ok ? v : Default;
}

} // namespace

TTCPIPDetectorParametersEditor::TTCPIPDetectorParametersEditor(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TCPIPDetectorParametersEditor"));
    setWindowTitle(QStringLiteral("Parametry wykrywania urządzenia w sieci"));
    resize(300, 420);
    auto* root = new QVBoxLayout(this);

    auto* portsRow = new QHBoxLayout;
    auto* portsLabel = new QLabel(QStringLiteral("Sprawdzane porty"), this);
    portsLabel->setObjectName(QStringLiteral("PortsLabel"));
    portsRow->addWidget(portsLabel, 1);
    // The pointer is taken by reference so the lambda assigns the member field itself.
    auto button = [this](QPushButton*& b, const char* name, const QString& text, const QString& hint) {
        b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setToolTip(hint);
        b->setAutoDefault(false);
    };
    button(AddPort, "AddPort", QStringLiteral("+"), QStringLiteral("Dodaj port"));
    button(DeletePort, "DeletePort", QStringLiteral("-"), QStringLiteral("Usuń port"));
    button(ClearPorts, "ClearPorts", QStringLiteral("x"), QStringLiteral("Usuń wszystkie porty"));
    portsRow->addWidget(AddPort);
    portsRow->addWidget(DeletePort);
    portsRow->addWidget(ClearPorts);
    root->addLayout(portsRow);

    TCPIPPorts = new QListWidget(this);
    TCPIPPorts->setObjectName(QStringLiteral("TCPIPPorts"));
    root->addWidget(TCPIPPorts, 1);

    auto* protocolsLabel = new QLabel(QStringLiteral("Sprawdzane protokoły"), this);
    protocolsLabel->setObjectName(QStringLiteral("ProtocolsLabel"));
    root->addWidget(protocolsLabel);
    Protocols = new QListWidget(this);
    Protocols->setObjectName(QStringLiteral("Protocols"));
    // The item order fixes the bits: VELANTO is 1, KASOWY is 2 and XML is 4. FillFrom and
    // GetParameters index items 0 to 2 by this order.
    for (const char* p : {"VELANTO", "KASOWY", "XML"})
        CheckItem(Protocols, QString::fromLatin1(p), false);
    root->addWidget(Protocols);

    auto* grid = new QGridLayout;
    auto edit = [this, grid](QLineEdit*& e, const char* name, const QString& caption, int row) {
        auto* l = new QLabel(caption, this);
        e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        l->setBuddy(e);
        grid->addWidget(l, row, 0);
        grid->addWidget(e, row, 1);
    };
    edit(ConnectionTimeout, "ConnectionTimeout", QStringLiteral("Timeout łączenia [ms]"), 0);
    edit(DetectionTimeout, "DetectionTimeout", QStringLiteral("Timeout wykrywania [ms]"), 1);
    root->addLayout(grid);

    auto* bottom = new QHBoxLayout;
    button(OK, "OK", QStringLiteral("Wykryj"), QString());
    button(Cancel, "Cancel", QStringLiteral("Anuluj"), QString());
    button(Reset, "Reset", QStringLiteral("Domyślne"), QString());
    // OK is the default button, so Enter starts the search; every other button has auto-default
    // off, so focusing one does not take Enter away from OK.
    OK->setDefault(true);
    bottom->addWidget(OK);
    bottom->addWidget(Cancel);
    bottom->addWidget(Reset);
    root->addLayout(bottom);

    connect(OK, &QPushButton::clicked, this, &QDialog::accept);
    connect(Cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(Reset, &QPushButton::clicked, this, [this] { ResetClick(); });
    connect(AddPort, &QPushButton::clicked, this, [this] { AddPortClick(); });
    connect(DeletePort, &QPushButton::clicked, this, [this] { DeletePortClick(); });
    connect(ClearPorts, &QPushButton::clicked, this, [this] { ClearPortsClick(); });
    connect(TCPIPPorts, &QListWidget::currentRowChanged, this, [this] { UpdateButtons(); });

    TranslateComponent(this);
    UpdateButtons();
}

// Ticked item "6001" and unticked "5001" give "6001Y,5001N"; an empty list gives an empty text.
QString TTCPIPDetectorParametersEditor::PortsText() const
{
    QStringList parts;
    for (int i = 0; i < TCPIPPorts->count(); ++i)
        parts << TCPIPPorts->item(i)->text() + (Checked(TCPIPPorts->item(i)) ? QLatin1Char('Y') : QLatin1Char('N'));
    return parts.join(QLatin1Char(','));
}

// The last character of each part is the flag and only 'Y' ticks the item. "6001Y,,5001N" gives
// two items, because empty parts are skipped.
void TTCPIPDetectorParametersEditor::FillPorts(const QString& Text)
{
    TCPIPPorts->clear();
    for (const QString& part : Text.split(QLatin1Char(','), Qt::SkipEmptyParts))
        CheckItem(TCPIPPorts, part.left(part.size() - 1), part.endsWith(QLatin1Char('Y')));
}

void TTCPIPDetectorParametersEditor::FillFrom(const TTCPIPDetectorParameters& P)
{
    FillPorts(P.TCPIPPortsAsString());
    for (int i = 0; i < 3; ++i)
        Protocols->item(i)->setCheckState((P.Protocols & (1 << i)) ? Qt::Checked : Qt::Unchecked);
    ConnectionTimeout->setText(QString::number(P.ConnectionTimeout));
    DetectionTimeout->setText(QString::number(P.DetectionTimeout));
    UpdateButtons();
}

void TTCPIPDetectorParametersEditor::SetParameters(const TTCPIPDetectorParameters& Parameters) { FillFrom(Parameters); }

// P is reset first, then filled from the form. With no protocol ticked, the mask falls back to 1
// (VELANTO); KASOWY and XML ticked give 6. A time-out that is not a number becomes 500.
void TTCPIPDetectorParametersEditor::GetParameters(TTCPIPDetectorParameters& P)
{
    P.Reset();
    P.SetTCPIPPortsAsString(PortsText());
    int mask = 0;
    for (int i = 0; i < 3; ++i)
        if (Checked(Protocols->item(i)))
            mask |= 1 << i;
    P.Protocols = mask == 0 ? 1 : mask;
    P.ConnectionTimeout = ToIntOr(ConnectionTimeout->text(), 500);
    P.DetectionTimeout = ToIntOr(DetectionTimeout->text(), 500);
    UpdateButtons();
}

// Delete requires a current row that is also selected, the same test DeletePortClick makes.
void TTCPIPDetectorParametersEditor::UpdateButtons()
{
    AddPort->setEnabled(true);
    DeletePort->setEnabled(TCPIPPorts->currentRow() >= 0 && TCPIPPorts->currentItem() &&
                           TCPIPPorts->currentItem()->isSelected());
    ClearPorts->setEnabled(TCPIPPorts->count() > 0);
}

// The test is text containment, so "16001Y" already counts as containing 6001 and 5001 is not
// checked before 6002. When all four numbers appear, the result is 1.
int TTCPIPDetectorParametersEditor::ProposedPort(const QString& Text)
{
    for (int p : {6001, 6002, 5001, 5002})
        if (!Text.contains(QString::number(p)))
            return p;
    return 1;
}

// The dialog accepts 1..65535 only. A number already in the list is added again as a separate
// item.
void TTCPIPDetectorParametersEditor::AddPortClick()
{
    int value = ProposedPort(PortsText());
    if (!TDialog::InputBox(QStringLiteral("Numer dodawanego portu (1..65535)"), QStringLiteral("Port"), value, 1,
                           65535))
        return;
    CheckItem(TCPIPPorts, QString::number(value), true);
    // Sorting compares item texts as strings, so "80" sorts after "6001".
    TCPIPPorts->setSortingEnabled(true);
    TCPIPPorts->sortItems();
    UpdateButtons();
}

// After removal, the row at the same position becomes current, or the last row if the removed one
// was last: deleting row 2 of 3 leaves row 1 current.
void TTCPIPDetectorParametersEditor::DeletePortClick()
{
    const int row = TCPIPPorts->currentRow();
    if (row < 0 || !TCPIPPorts->currentItem()->isSelected())
        return;
    delete TCPIPPorts->takeItem(row);
    if (TCPIPPorts->count() > 0)
        TCPIPPorts->setCurrentRow(std::min(row, TCPIPPorts->count() - 1));
    UpdateButtons();
}

void TTCPIPDetectorParametersEditor::ClearPortsClick()
{
    TCPIPPorts->clear();
    UpdateButtons();
}

// Only the form changes; the caller's parameters are written only when the dialog is accepted.
void TTCPIPDetectorParametersEditor::ResetClick()
{
    TTCPIPDetectorParameters defaults;
    defaults.SetDefaults();
    FillFrom(defaults);
}

bool EditTCPIPDetectorParameters(TTCPIPDetectorParameters& Parameters, QWidget* ParentForm)
{
    TTCPIPDetectorParametersEditor form(ParentForm);
    form.SetParameters(Parameters);
    // Without a primary screen, the rectangle is empty and the right-edge clamp below never
    // applies.
    const QRect screen = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->geometry() : QRect();
    int left, top;
    if (ParentForm) {
        left = ParentForm->x() + (ParentForm->width() - form.width()) / 2;
        top = ParentForm->y() + (ParentForm->height() - form.height()) / 2;
    } else {
        left = screen.x() + (screen.width() - form.width()) / 2;
        top = screen.y() + (screen.height() - form.height()) / 2;
    }
    // Only the right edge is corrected, and only when the left edge lies on the screen: with a
    // screen 1920 wide and a form 300 wide, left 1700 becomes 1620. Top is never adjusted.
    if (left >= 0 && left < screen.width() && left + form.width() > screen.width())
        left = screen.width() - form.width();
    form.move(left, top);
    if (form.exec() != QDialog::Accepted)
        return false;
    form.GetParameters(Parameters);
    return true;
}
