#pragma once
// The modal dialog "Edytor ustawień": the connection configuration string
// shown and edited through its controls (the transport with its settings and
// the program options), the device searches on serial ports and on the
// local network, the program log buttons and the copy of the configuration
// as a command-line argument. A thin view over TCommConfigModel.

#include "device_link/CommConfigModel.h"
#include "device_link/IcmpEchoSocket.h"
#include "device_link/LocalSubnets.h"

#include <QDialog>
#include <functional>
#include <memory>
#include <vector>

class ISettingsStore;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class TCommunication;

class TCommConfigEditor : public QDialog {
    Q_OBJECT
public:
    explicit TCommConfigEditor(QWidget* parent = nullptr, TCommConfigModel::TPortLister Lister = {});

    QString ConfigString();
    void SetConfigString(const QString& Value);
    bool ClientConfig() const { return FModel.ClientConfig; }
    void SetClientConfig(bool Value);

    // The stored values of the network search (registry storage in the
    // program; tests hand their own).
    void SetStorage(ISettingsStore* Storage) { FStorage = Storage; }

    // The handlers, as a click runs them.
    void ConnectionTypeChange();
    void CopyConfigStringToClipboardClick();
    void DetectDeviceOnSerialPortClick();
    void DetectDeviceOnNetworkClick();

    QComboBox* ConnectionType = nullptr;
    QPushButton* CopyConfigStringToClipboard = nullptr;
    QStackedWidget* Connections = nullptr;
    QPushButton *DetectDeviceOnNetwork = nullptr, *DetectDeviceOnSerialPort = nullptr;
    QLineEdit *TCPIPHost = nullptr, *TCPIPPort = nullptr, *TCPIPConnectionTimeout = nullptr, *TCPIPTimeout = nullptr,
              *TCPIPDetectionTimeout = nullptr;
    QComboBox *SerialPortName = nullptr, *SerialPortSpeed = nullptr, *SerialPortFlowControl = nullptr;
    QLineEdit *SerialPortReadTimeout = nullptr, *SerialPortWriteTimeout = nullptr,
              *SerialPortDetectionTimeout = nullptr;
    QCheckBox* LogTransmission = nullptr;
    QLineEdit* LogFolderName = nullptr;
    QCheckBox* DecreaseLogSize = nullptr;
    QPushButton *ShowLog = nullptr, *SendLog = nullptr, *ClearLog = nullptr, *DeleteLogs = nullptr;
    QCheckBox* ShowLogOnException = nullptr;
    QLineEdit* StorageFolderName = nullptr;
    QCheckBox* StorageInSeparateFiles = nullptr;
    QLineEdit* ReportsFolderName = nullptr;
    QCheckBox* AutomaticallyCheckUpdates = nullptr;
    QPushButton *OK = nullptr, *Cancel = nullptr;

    // Where the network search looks for addresses (the kernel's neighbour
    // table); tests point it to a file of their own.
    QString ArpTableFile = QStringLiteral("/proc/net/arp");
    // What sends the echo requests of the sweep before the network search
    // (the unprivileged ping socket; tests hand one of their own) and the
    // computer's own subnets the sweep and the search keep to.
    std::function<std::unique_ptr<IEchoSender>()> EchoSenderFactory = [] {
        return std::unique_ptr<IEchoSender>(new TIcmpEchoSocket);
    };
    std::function<std::vector<TIPv4Subnet>()> LocalSubnets = &LocalIPv4Subnets;

private:
    void ShowModel();
    void TakeModel();
    void FillSerialPorts();
    TCommConfigModel FModel;
    ISettingsStore* FStorage = nullptr;
};

// Shows the editor for ConfigString; on OK replaces it and returns true. The
// dialog's placement comes from Storage and goes back there however the
// dialog closes, as do the network-search values (the program's settings
// file under "CommConfigEditor" when none is given).
bool EditConnectionConfig(QString& ConfigString, bool ClientConfig);
bool EditConnectionConfig(QString& ConfigString, bool ClientConfig, ISettingsStore& Storage);
