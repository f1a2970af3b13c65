/*
 * A dialog that edits a communication configuration string. SetConfigString loads it into a
 * TCommConfigModel and ShowModel copies the model into the widgets. ConfigString copies the
 * widgets back through TakeModel and builds the text. The two detect buttons run a
 * TFiscalPrinterDetector over serial ports and speeds, or over addresses found on the local
 * subnets, and fill the chosen device into the fields. EditConnectionConfig sets the storage
 * first, which the network search reads and writes, then loads the string, restores the window
 * placement and returns the edited string only when the user presses OK.
 */
#include "device_link/gui/CommConfigEditor.h"

#include "common/Dialog.h"
#include "common/Folders.h"
#include "common/Format.h"
#include "common/Logger.h"
#include "common/SettingsStore.h"
#include "common/UnitText.h"
#include "common/gui/Translation.h"
#include "device_link/ArpTable.h"
#include "device_link/Communication.h"
#include "device_link/FiscalPrinterDetector.h"
#include "device_link/LocalSubnets.h"
#include "device_link/PingSweep.h"
#include "device_link/TCPIPDetectorParameters.h"
#include "device_link/gui/TCPIPDetectorParametersEditor.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QThread>
#include <QVBoxLayout>

namespace {
const char* const Unit = "Communication.Config.Editor";
} // namespace

TUnitText rstrConfigCopied{Unit, "Konfiguracja komunikacji została skopiowana do schowka."};
TUnitText rstrNoDevicesInSubnet{Unit, "Nie znaleziono żadnych urządzeń w podsieci %s."};
// These two texts head the choice dialog used when detection finds several devices.
TUnitText rstrMoreThanOneDevice{Unit, "Znaleziono więcej niż jedno urządzenie"};
TUnitText rstrSelectDevice{Unit, "Wybierz urządzenie, z którym chcesz się połączyć:"};
TUnitText rstrConnectionTCPIP{Unit, "TCP/IP"};
TUnitText rstrConnectionSerialPort{Unit, "Port szeregowy"};
TUnitText rstrSearchingNetwork{Unit, "Wyszukiwanie urządzeń w sieci..."};

namespace {

// How long the neighbour table is given to fill after an echo sweep.
constexpr unsigned long NeighbourTableWait = 250;

QLineEdit* Edit(QWidget* parent, const char* name)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    return e;
}

QPushButton* Button(QWidget* parent, const char* name, const QString& text)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    // A button that is not an auto-default does not fire when Enter is pressed in a line edit, so
    // OK stays the only default button.
    b->setAutoDefault(false);
    return b;
}

QCheckBox* Check(QWidget* parent, const char* name, const QString& text)
{
    auto* c = new QCheckBox(text, parent);
    c->setObjectName(QString::fromLatin1(name));
    return c;
}

// An exact, case-sensitive match selects the list item. Any other text is put into the editable
// field, which is how a port or speed that is not in the list is shown.
void SelectText(QComboBox* Combo, const QString& Text)
{
    const int i = Combo->findText(Text, Qt::MatchFixedString | Qt::MatchCaseSensitive);
    if (i >= 0)
        Combo->setCurrentIndex(i);
    else
        Combo->setEditText(Text);
}

// The chosen entry: the only one, or the user's choice among several.
int ChooseEntry(const QStringList& Entries)
{
    // With no entries this returns -1, and with one it returns 0; no dialog is shown in either
    // case.
    if (Entries.size() < 2)
        return int(Entries.size()) - 1;
    // Callers treat a negative index as no choice.
    return TDialog::SelectIndex(rstrMoreThanOneDevice, rstrSelectDevice, Entries, 0, 16);
}

} // namespace

TCommConfigEditor::TCommConfigEditor(QWidget* parent, TCommConfigModel::TPortLister Lister)
    : QDialog(parent)
    , FModel(Lister ? TCommConfigModel(std::move(Lister)) : TCommConfigModel())
{
    setObjectName(QStringLiteral("CommConfigEditor"));
    setWindowTitle(QStringLiteral("Edytor ustawień"));
    resize(520, 640);
    auto* root = new QVBoxLayout(this);

    auto* top = new QHBoxLayout;
    auto* label1 = new QLabel(QStringLiteral("Połączenie"), this);
    label1->setObjectName(QStringLiteral("Label1"));
    top->addWidget(label1);
    ConnectionType = new QComboBox(this);
    ConnectionType->setObjectName(QStringLiteral("ConnectionType"));
    // The item order must match the model's kinds, because the index is compared with ckSerialPort
    // and set directly from ConnectionKind.
    ConnectionType->addItem(rstrConnectionTCPIP);
    ConnectionType->addItem(rstrConnectionSerialPort);
    top->addWidget(ConnectionType, 1);
    CopyConfigStringToClipboard = Button(this, "CopyConfigStringToClipboard", QStringLiteral("Skopiuj ustawienia"));
    top->addWidget(CopyConfigStringToClipboard);
    root->addLayout(top);

    // Page 0 is TCP/IP and page 1 is serial. ConnectionTypeChange and ShowModel select pages by
    // these indices.
    Connections = new QStackedWidget(this);
    Connections->setObjectName(QStringLiteral("Connections"));
    auto* tcpip = new QWidget(Connections);
    tcpip->setObjectName(QStringLiteral("TCPIP"));
    auto* tcpForm = new QFormLayout(tcpip);
    DetectDeviceOnNetwork = Button(tcpip, "DetectDeviceOnNetwork", QStringLiteral("Wykryj urządzenie"));
    tcpForm->addRow(DetectDeviceOnNetwork);
    TCPIPHost = Edit(tcpip, "TCPIPHost");
    TCPIPPort = Edit(tcpip, "TCPIPPort");
    TCPIPConnectionTimeout = Edit(tcpip, "TCPIPConnectionTimeout");
    TCPIPTimeout = Edit(tcpip, "TCPIPTimeout");
    TCPIPDetectionTimeout = Edit(tcpip, "TCPIPDetectionTimeout");
    tcpForm->addRow(QStringLiteral("Host"), TCPIPHost);
    tcpForm->addRow(QStringLiteral("Port "), TCPIPPort);
    tcpForm->addRow(QStringLiteral("Timeout łączenia [ms]"), TCPIPConnectionTimeout);
    tcpForm->addRow(QStringLiteral("Timeout "), TCPIPTimeout);
    tcpForm->addRow(QStringLiteral("Timeout wykrywania [ms]"), TCPIPDetectionTimeout);
    Connections->addWidget(tcpip);

    auto* rs232 = new QWidget(Connections);
    rs232->setObjectName(QStringLiteral("RS232"));
    auto* serialForm = new QFormLayout(rs232);
    DetectDeviceOnSerialPort = Button(rs232, "DetectDeviceOnSerialPort", QStringLiteral("Wykryj urządzenie"));
    serialForm->addRow(DetectDeviceOnSerialPort);
    SerialPortName = new QComboBox(rs232);
    SerialPortName->setObjectName(QStringLiteral("SerialPortName"));
    SerialPortName->setEditable(true);
    // Ports are listed once here from the model. FillSerialPorts refreshes them later.
    SerialPortName->addItems(FModel.SerialPorts);
    SerialPortSpeed = new QComboBox(rs232);
    SerialPortSpeed->setObjectName(QStringLiteral("SerialPortSpeed"));
    SerialPortSpeed->setEditable(true);
    SerialPortSpeed->addItems(TCommConfigModel::SpeedItems());
    SerialPortFlowControl = new QComboBox(rs232);
    SerialPortFlowControl->setObjectName(QStringLiteral("SerialPortFlowControl"));
    SerialPortFlowControl->addItems(TCommConfigModel::FlowControlItems());
    SerialPortReadTimeout = Edit(rs232, "SerialPortReadTimeout");
    SerialPortWriteTimeout = Edit(rs232, "SerialPortWriteTimeout");
    SerialPortDetectionTimeout = Edit(rs232, "SerialPortDetectionTimeout");
    serialForm->addRow(QStringLiteral("Port"), SerialPortName);
    serialForm->addRow(QStringLiteral("Prędkość [bit/s]"), SerialPortSpeed);
    serialForm->addRow(QStringLiteral("Kontrola przepływu"), SerialPortFlowControl);
    serialForm->addRow(QStringLiteral("Timeout odczytu [ms]"), SerialPortReadTimeout);
    serialForm->addRow(QStringLiteral("Timeout zapisu [ms]"), SerialPortWriteTimeout);
    serialForm->addRow(QStringLiteral("Timeout wykrywania [ms]"), SerialPortDetectionTimeout);
    Connections->addWidget(rs232);
    root->addWidget(Connections);

    LogTransmission = Check(this, "LogTransmission",
                            QStringLiteral("Pliki z logami transmisji z urządzeniem twórz w folderze:"));
    root->addWidget(LogTransmission);
    LogFolderName = Edit(this, "LogFolderName");
    root->addWidget(LogFolderName);
    DecreaseLogSize = Check(this, "DecreaseLogSize", QStringLiteral("Podczas logowania skracaj pakiety dłuższe niż %db"));
    root->addWidget(DecreaseLogSize);
    auto* logRow = new QHBoxLayout;
    ShowLog = Button(this, "ShowLog", QStringLiteral("Pokaż log..."));
    SendLog = Button(this, "SendLog", QStringLiteral("Wyślij log..."));
    ClearLog = Button(this, "ClearLog", QStringLiteral("Wyczyść log"));
    DeleteLogs = Button(this, "DeleteLogs", QStringLiteral("Usuń stare logi"));
    for (QPushButton* b : {ShowLog, SendLog, ClearLog, DeleteLogs})
        logRow->addWidget(b);
    root->addLayout(logRow);
    ShowLogOnException =
        Check(this, "ShowLogOnException", QStringLiteral("Automatycznie pokaż log po wystąpieniu błędu"));
    root->addWidget(ShowLogOnException);
    auto* storageLabel = new QLabel(QStringLiteral("Odczytane dane zapisuj w podfolderach folderu:"), this);
    storageLabel->setObjectName(QStringLiteral("StorageFolderNameLabel"));
    root->addWidget(storageLabel);
    StorageFolderName = Edit(this, "StorageFolderName");
    root->addWidget(StorageFolderName);
    StorageInSeparateFiles = Check(this, "StorageInSeparateFiles",
                                   QStringLiteral("Każdy odczytany dokument zapisuj w oddzielnym pliku"));
    root->addWidget(StorageInSeparateFiles);
    auto* reportsLabel =
        new QLabel(QStringLiteral("Wygenerowane raporty sprzedaży i towarów zapisuj w folderze:"), this);
    reportsLabel->setObjectName(QStringLiteral("ReportsFolderNameLabel"));
    root->addWidget(reportsLabel);
    ReportsFolderName = Edit(this, "ReportsFolderName");
    root->addWidget(ReportsFolderName);
    AutomaticallyCheckUpdates = Check(this, "AutomaticallyCheckUpdates",
                                      QStringLiteral("Automatycznie sprawdzaj dostępność aktualizacji programu"));
    root->addWidget(AutomaticallyCheckUpdates);
    root->addStretch(1);

    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    OK = Button(this, "OK", QStringLiteral("   OK"));
    OK->setDefault(true);
    Cancel = Button(this, "Cancel", QStringLiteral("   Anuluj"));
    bottom->addWidget(OK);
    bottom->addWidget(Cancel);
    bottom->addStretch(1);
    root->addLayout(bottom);

    // Translation runs before the byte count is formatted in, so the translated text still carries
    // the placeholder.
    TranslateComponent(this);
    DecreaseLogSize->setText(Format(DecreaseLogSize->text(), 1024));

    // activated fires only on a user choice, so ShowModel's programmatic switch does not trigger a
    // port refresh.
    connect(ConnectionType, &QComboBox::activated, this, [this] { ConnectionTypeChange(); });
    connect(CopyConfigStringToClipboard, &QPushButton::clicked, this, [this] { CopyConfigStringToClipboardClick(); });
    connect(DetectDeviceOnSerialPort, &QPushButton::clicked, this, [this] { DetectDeviceOnSerialPortClick(); });
    connect(DetectDeviceOnNetwork, &QPushButton::clicked, this, [this] { DetectDeviceOnNetworkClick(); });
    // The global scope is needed because the member buttons hide the log functions of the same
    // names.
    connect(ShowLog, &QPushButton::clicked, this, [] { ::ShowLog(); });
    connect(SendLog, &QPushButton::clicked, this, [] { ::SendLog(); });
    connect(ClearLog, &QPushButton::clicked, this, [] { ::ClearLog(); });
    connect(DeleteLogs, &QPushButton::clicked, this, [] { DeleteOldLogFiles(); });
    connect(OK, &QPushButton::clicked, this, &QDialog::accept);
    connect(Cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TCommConfigEditor::FillSerialPorts()
{
    // The text the user chose is kept across the refresh and selected again, or put back as edit
    // text.
    const QString current = SerialPortName->currentText();
    FModel.RefreshSerialPorts();
    SerialPortName->clear();
    SerialPortName->addItems(FModel.SerialPorts);
    SelectText(SerialPortName, current);
}

void TCommConfigEditor::ConnectionTypeChange()
{
    // Only switching to serial refreshes the port list.
    const bool serial = ConnectionType->currentIndex() == TCommConfigModel::ckSerialPort;
    Connections->setCurrentIndex(serial ? 1 : 0);
    if (serial)
        FillSerialPorts();
}

void TCommConfigEditor::ShowModel()
{
    const TCommConfigModel& m = FModel;
    ConnectionType->setCurrentIndex(m.ConnectionKind);
    // The page is chosen directly here because setting the index does not emit activated.
    Connections->setCurrentIndex(m.ConnectionKind == TCommConfigModel::ckSerialPort ? 1 : 0);
    TCPIPHost->setText(m.Host);
    TCPIPPort->setText(m.Port);
    TCPIPConnectionTimeout->setText(m.ConnectionTimeout);
    TCPIPTimeout->setText(m.TCPIPTimeout);
    TCPIPDetectionTimeout->setText(m.TCPIPDetectionTimeout);
    // The port list is replaced with the model's, and then its port name is selected in it.
    SerialPortName->clear();
    SerialPortName->addItems(m.SerialPorts);
    SelectText(SerialPortName, m.SerialPortName);
    SelectText(SerialPortSpeed, m.SerialPortSpeed);
    SerialPortFlowControl->setCurrentIndex(m.FlowControl);
    SerialPortReadTimeout->setText(m.ReadTimeout);
    SerialPortWriteTimeout->setText(m.WriteTimeout);
    SerialPortDetectionTimeout->setText(m.DetectionTimeout);
    LogTransmission->setChecked(m.LogTransmission);
    LogFolderName->setText(m.LogFolderName);
    DecreaseLogSize->setChecked(m.DecreaseLogSize);
    ShowLogOnException->setChecked(m.ShowLogOnException);
    StorageFolderName->setText(m.StorageFolderName);
    StorageInSeparateFiles->setChecked(m.StorageInSeparateFiles);
    ReportsFolderName->setText(m.ReportsFolderName);
    AutomaticallyCheckUpdates->setChecked(m.CheckUpdates);
}

void TCommConfigEditor::TakeModel()
{
    TCommConfigModel& m = FModel;
    // Any index other than serial is stored as TCP/IP.
    m.ConnectionKind = ConnectionType->currentIndex() == TCommConfigModel::ckSerialPort
                           ? TCommConfigModel::ckSerialPort
                           : TCommConfigModel::ckTCPIP;
    m.Host = TCPIPHost->text();
    m.Port = TCPIPPort->text();
    m.ConnectionTimeout = TCPIPConnectionTimeout->text();
    m.TCPIPTimeout = TCPIPTimeout->text();
    m.TCPIPDetectionTimeout = TCPIPDetectionTimeout->text();
    m.SerialPortName = SerialPortName->currentText();
    m.SerialPortSpeed = SerialPortSpeed->currentText();
    m.FlowControl = SerialPortFlowControl->currentIndex();
    m.ReadTimeout = SerialPortReadTimeout->text();
    m.WriteTimeout = SerialPortWriteTimeout->text();
    m.DetectionTimeout = SerialPortDetectionTimeout->text();
    m.LogTransmission = LogTransmission->isChecked();
    m.LogFolderName = LogFolderName->text();
    m.DecreaseLogSize = DecreaseLogSize->isChecked();
    m.ShowLogOnException = ShowLogOnException->isChecked();
    m.StorageFolderName = StorageFolderName->text();
    m.StorageInSeparateFiles = StorageInSeparateFiles->isChecked();
    m.ReportsFolderName = ReportsFolderName->text();
    m.CheckUpdates = AutomaticallyCheckUpdates->isChecked();
}

QString TCommConfigEditor::ConfigString()
{
    // The widgets are read into the model first, so the text reflects the current edits and the
    // model is updated along the way.
    TakeModel();
    return FModel.Build();
}

void TCommConfigEditor::SetConfigString(const QString& Value)
{
    FModel.Load(Value);
    ShowModel();
}

void TCommConfigEditor::SetClientConfig(bool Value)
{
    // The model keeps the flag for building. The host, connection-timeout and TCP-timeout rows,
    // labels included, are shown only when Value is true.
    FModel.ClientConfig = Value;
    for (QWidget* w : {static_cast<QWidget*>(TCPIPHost), static_cast<QWidget*>(TCPIPConnectionTimeout),
                       static_cast<QWidget*>(TCPIPTimeout)}) {
        w->setVisible(Value);
        if (auto* form = qobject_cast<QFormLayout*>(w->parentWidget()->layout()))
            form->setRowVisible(w, Value);
    }
}

void TCommConfigEditor::CopyConfigStringToClipboardClick()
{
    // For example, a built string S is copied as ConfigString="S".
    QGuiApplication::clipboard()->setText(QStringLiteral("ConfigString=\"") + ConfigString() + QLatin1Char('"'));
    TDialog::ShowInfo(rstrConfigCopied);
}

void TCommConfigEditor::DetectDeviceOnSerialPortClick()
{
    // The dialog is redrawn before detection, which may take a while, starts.
    repaint();
    // The detector tries every port in the refreshed list at every listed speed.
    FillSerialPorts();
    TCommunication channel;
    TFiscalPrinterDetector detector(&channel);
    for (int i = 0; i < SerialPortName->count(); ++i)
        detector.Ports << SerialPortName->itemText(i);
    for (int i = 0; i < SerialPortSpeed->count(); ++i)
        detector.Speeds << SerialPortSpeed->itemText(i);
    if (!detector.Execute())
        return;
    const int index = ChooseEntry(detector.SerialConnections.ToArrayOfString());
    if (index < 0)
        return;
    // The index is within range, because ChooseEntry returns only a position in the list built
    // from these connections.
    const TSerialConnection& c = detector.SerialConnections[index];
    SelectText(SerialPortName, c.Port);
    SelectText(SerialPortSpeed, c.Speed);
    TDialog::ShowInfo(Format(rstrDetectedSerialDevice, c.Device, c.Version, c.Port, c.Speed));
}

void TCommConfigEditor::DetectDeviceOnNetworkClick()
{
    repaint();
    TMemorySettingsStore fallback;
    // Without a storage set, a memory store holds the search settings, so they last only for this
    // click.
    ISettingsStore& storage = FStorage ? *FStorage : static_cast<ISettingsStore&>(fallback);
    TTCPIPDetectorParameters parameters;
    parameters.Restore(storage);
    // The stored search settings are shown for editing first, and cancelling that dialog ends the
    // search.
    if (!EditTCPIPDetectorParameters(parameters))
        return;
    const std::vector<TIPv4Subnet> subnets = LocalSubnets();
    const QString subnet = LocalSubnetText(subnets);
    // An echo sweep runs only when the subnet text ends in the "%d" placeholder.
    if (subnet.endsWith(QLatin1String("%d"))) {
        const std::unique_ptr<IEchoSender> sender = EchoSenderFactory();
        // The neighbours' hardware addresses arrive shortly after the requests.
        if (PingSweep(subnet, subnets, rstrSearchingNetwork, *sender).Sent > 0)
            QThread::msleep(NeighbourTableWait);
    }
    // Only unicast addresses of the computer's own subnets are contacted.
    parameters.IPAddresses = SearchableAddresses(ReadArpTable(ArpTableFile), subnets);
    if (parameters.IPAddresses.isEmpty()) {
        QString shown = subnet;
        // The placeholder is dropped for the message, so "192.168.1.%d" shows as "192.168.1".
        const int at = shown.indexOf(QStringLiteral(".%d"));
        if (at >= 0)
            shown.remove(at, 3);
        TDialog::ShowWarning(Format(rstrNoDevicesInSubnet, shown));
        return;
    }
    // The settings are stored only once addresses have been found. IPAddresses itself is never
    // written.
    parameters.Store(storage);
    TCommunication channel;
    TFiscalPrinterDetector detector(&channel);
    detector.IPAddresses = parameters.IPAddresses;
    // Only the active ports are tried, in list order.
    detector.TCPIPPorts = parameters.TCPIPPortsToArrayOfInteger();
    if (!detector.Execute())
        return;
    const int index = ChooseEntry(detector.TCPIPConnections.ToArrayOfString());
    if (index < 0)
        return;
    const TTCPIPConnection& c = detector.TCPIPConnections[index];
    TCPIPHost->setText(c.IPAddress);
    TCPIPPort->setText(QString::number(c.TCPIPPort));
    TDialog::ShowInfo(Format(rstrDetectedTCPIPDevice, c.Device, c.Version, c.IPAddress, c.TCPIPPort));
}

bool EditConnectionConfig(QString& ConfigString, bool ClientConfig)
{
    // The ini file section "CommConfigEditor" holds the placement and the network-search settings.
    TIniSettingsStore storage(GetIniFileName(), QStringLiteral("CommConfigEditor"));
    return EditConnectionConfig(ConfigString, ClientConfig, storage);
}

bool EditConnectionConfig(QString& ConfigString, bool ClientConfig, ISettingsStore& Storage)
{
    static const QString placement = QStringLiteral("Placement");
    TCommConfigEditor form;
    // The storage is set before anything else, because the network search reads and writes it.
    form.SetStorage(&Storage);
    form.SetConfigString(ConfigString);
    form.SetClientConfig(ClientConfig);
    const QByteArray stored = Storage.ReadValue(placement, QByteArray()).toByteArray();
    // An empty placement leaves the size set in the constructor.
    if (!stored.isEmpty())
        form.restoreGeometry(stored);
    const bool accepted = form.exec() == QDialog::Accepted;
    // The placement is saved whether the dialog was accepted or cancelled.
    Storage.WriteValue(placement, form.saveGeometry());
    if (!accepted)
        return false;
    // ConfigString is left unchanged unless the user accepts the dialog.
    ConfigString = form.ConfigString();
    return true;
}
