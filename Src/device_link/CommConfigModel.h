#pragma once
// What the connection settings editor shows: the transport (TCP/IP or a
// serial port) with its settings and the program options kept in the same
// configuration string. Load fills it from a string (absent keys and empty
// values give the editor's own defaults); Build writes the string back in the
// editor's fixed key order. Values travel as the controls hold them, without
// any test or conversion; keys the editor does not show are not carried over.
// The form (gui/CommConfigEditor.h) is a thin view over this object.

#include <QString>
#include <QStringList>
#include <functional>

class TCommConfigModel {
public:
    enum TConnectionKind { ckTCPIP = 0, ckSerialPort = 1 };
    // Flow control items in list order; fcNotSelected leaves the key out.
    enum TFlowItem { fiNotSelected = -1, fiXonXoff = 0, fiRtsCts = 1, fiNone = 2 };

    // The system's serial ports (refreshed at every load and before a search).
    using TPortLister = std::function<QStringList()>;

    TCommConfigModel();
    explicit TCommConfigModel(TPortLister Lister);

    // Fills every field from the string (the serial port list is refreshed).
    void Load(const QString& ConfigString);
    // The configuration string of the current fields.
    QString Build() const;

    // Asks the system for its serial ports again.
    void RefreshSerialPorts();

    // The speeds offered in the list.
    static QStringList SpeedItems();
    // Flow control captions in list order.
    static QStringList FlowControlItems();

    // True: TCP/IP with host and time-outs; false: only the port.
    bool ClientConfig = true;
    TConnectionKind ConnectionKind = ckTCPIP;

    QString Host;
    QString Port;
    QString ConnectionTimeout;
    QString TCPIPTimeout;
    QString TCPIPDetectionTimeout;

    QStringList SerialPorts; // items of the port list
    QString SerialPortName;  // editable: any text
    QString SerialPortSpeed; // editable: any text
    int FlowControl = fiNone;
    QString ReadTimeout;
    QString WriteTimeout;
    QString DetectionTimeout;

    bool LogTransmission = true;
    QString LogFolderName;
    bool DecreaseLogSize = true;
    bool ShowLogOnException = true;
    QString StorageFolderName;
    bool StorageInSeparateFiles = false;
    QString ReportsFolderName;
    bool CheckUpdates = true;

private:
    TPortLister FLister;
};
