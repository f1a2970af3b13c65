#pragma once
// The choices of a device search on the network: the TCP ports to try (each
// with an active flag, in the user's order), the checked protocols and two
// time-outs. The connection settings editor keeps them in its own stored
// values and passes the detector only the addresses and the active ports;
// protocols and time-outs are kept and edited but the search does not use
// them. Edited with gui/TCPIPDetectorParametersEditor.h.
//
// Ports as text: "6001Y,5001N" (decimal value, "Y" active, "N" not); parts
// that give no port 1..65535 are skipped without a message.

#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

class ISettingsStore;

struct TTCPIPPort {
    TTCPIPPort(int32_t AValue, bool AActive) : Value(AValue), Active(AActive) {}
    int32_t Value = 0;
    bool Active = false;
    bool operator==(const TTCPIPPort&) const = default;
};
using TTCPIPPorts = std::vector<TTCPIPPort>;

class TTCPIPDetectorParameters {
public:
    // Protocol bits.
    static constexpr int32_t ProtocolPrinter = 1;
    static constexpr int32_t ProtocolCashRegister = 2;
    static constexpr int32_t ProtocolXML = 4;

    TTCPIPDetectorParameters() { Reset(); }

    // No addresses, no ports, no protocol, both time-outs 500 ms.
    void Reset();
    // Port 6001 active, the printer protocol, both time-outs 500 ms; the
    // addresses stay.
    void SetDefaults();

    QString TCPIPPortsAsString() const;
    void SetTCPIPPortsAsString(const QString& Text);
    // The values of the active ports, in list order.
    std::vector<int32_t> TCPIPPortsToArrayOfInteger() const;

    // "TCPIPDetectorPorts", "TCPIPDetectorProtocols",
    // "TCPIPDetectorConnectionTimeout", "TCPIPDetectorDetectionTimeout".
    void Store(ISettingsStore& Storage) const;
    // Ports from the stored text (none when absent); each number keeps its
    // current value when the stored text is no integer.
    void Restore(const ISettingsStore& Storage);

    QStringList IPAddresses; // filled by the settings editor, never stored
    TTCPIPPorts TCPIPPorts;
    int32_t Protocols = 0;
    int32_t ConnectionTimeout = 500;
    int32_t DetectionTimeout = 500;
};
