#pragma once
// The modal dialog "Parametry wykrywania urządzenia w sieci": the TCP ports
// to try (checked = active), the protocols and the two time-outs of a
// network search (TTCPIPDetectorParameters).

#include "device_link/TCPIPDetectorParameters.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

class TTCPIPDetectorParametersEditor : public QDialog {
    Q_OBJECT
public:
    explicit TTCPIPDetectorParametersEditor(QWidget* parent = nullptr);

    void SetParameters(const TTCPIPDetectorParameters& Parameters);
    void GetParameters(TTCPIPDetectorParameters& Parameters);

    // The handlers, as a click runs them.
    void UpdateButtons();
    void AddPortClick();
    void DeletePortClick();
    void ClearPortsClick();
    void ResetClick();

    // The number offered for a new port: the first of 6001, 6002, 5001 and
    // 5002 whose text does not occur in the ports text, else 1.
    static int ProposedPort(const QString& PortsText);

    QListWidget *TCPIPPorts = nullptr, *Protocols = nullptr;
    QPushButton *AddPort = nullptr, *DeletePort = nullptr, *ClearPorts = nullptr;
    QLineEdit *ConnectionTimeout = nullptr, *DetectionTimeout = nullptr;
    QPushButton *OK = nullptr, *Cancel = nullptr, *Reset = nullptr;

private:
    QString PortsText() const;
    void FillPorts(const QString& PortsText);
    void FillFrom(const TTCPIPDetectorParameters& Parameters);
};

// Shows the editor over ParentForm (or centred on the screen); on "Wykryj"
// copies its values into Parameters and returns true.
bool EditTCPIPDetectorParameters(TTCPIPDetectorParameters& Parameters, QWidget* ParentForm = nullptr);
