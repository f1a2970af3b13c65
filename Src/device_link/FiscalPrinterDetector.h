#pragma once
// Finds a device on the given serial ports and speeds, or on the given IPv4
// addresses and TCP ports, trying the printer protocol, then the
// cash-register protocol, then the XML protocol. A device found speaking the
// cash-register or XML protocol is switched to the printer protocol (on a
// serial port only after the user's Yes; default No) and the search starts
// again, at most MaxRestarts times. Every attempt opens the channel anew and
// closes it; a failure of an attempt only means no device there. Runs on the
// main thread with the progress window shown; Esc ends the whole search with
// EOperationCancelledByUser.
//
// The answers are outside input: device names, versions and unique numbers
// are only shown.

#include "device_link/FiscalPrinterDataReader.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

class TUnitText;
extern TUnitText rstrDetectedSerialDevice; // device, version, port, speed
extern TUnitText rstrDetectedTCPIPDevice;  // device, version, address, port

struct TSerialConnection {
    QString Port, Speed, Device, Version, UniqueID;
    QString ToString() const;
};

struct TTCPIPConnection {
    QString IPAddress;
    int32_t TCPIPPort = 0;
    QString Device, Version, UniqueID;
    QString ToString() const;
};

class TSerialConnections {
public:
    bool ContainsPort(const QString& APort) const;
    int Add(const QString& APort, const QString& ASpeed, const QString& ADevice, const QString& AVersion,
            const QString& AUniqueID);
    QStringList ToArrayOfString() const;
    int Count() const { return int(FItems.size()); }
    const TSerialConnection& operator[](int i) const { return FItems.at(size_t(i)); }
    void Clear() { FItems.clear(); }

private:
    std::vector<TSerialConnection> FItems;
};

class TTCPIPConnections {
public:
    int Add(const QString& AIPAddress, int32_t ATCPIPPort, const QString& ADevice, const QString& AVersion,
            const QString& AUniqueID);
    QStringList ToArrayOfString() const;
    int Count() const { return int(FItems.size()); }
    const TTCPIPConnection& operator[](int i) const { return FItems.at(size_t(i)); }
    void Clear() { FItems.clear(); }

private:
    std::vector<TTCPIPConnection> FItems;
};

class TFiscalPrinterDetector : public TFiscalPrinterDataReader {
public:
    // Restarts after switching a device to the printer protocol.
    static constexpr int MaxRestarts = 3;

    explicit TFiscalPrinterDetector(TCommunication* ACommunication);

    // True when a pass found a device (or the user declined a switch).
    bool Execute(); // hides the base Execute on purpose

    QStringList Ports;
    QStringList Speeds;
    QStringList IPAddresses;
    std::vector<int32_t> TCPIPPorts;
    TSerialConnections SerialConnections;
    TTCPIPConnections TCPIPConnections;

    // The integer of the speed text's digits; 0 without digits.
    static int32_t SpeedValue(const QString& Speed);
    // The status answer of a printer: at most 0x7F with bits 4, 5, 6 set.
    static bool IsPrinterStatus(uint8_t Byte);
    // Device name and version from a "#v" answer payload.
    static void ParseVersionAnswer(const QByteArray& Payload, QString& Device, QString& Version);

private:
    enum class TPass { Printer, CashRegister, XML };
    bool Run(int Depth);
    bool SerialPass(TPass Pass, int Depth);
    bool NetworkPass(TPass Pass, int Depth);
    bool Attempt(const QString& Config, const std::function<bool()>& Exchange);
    bool ProbePrinter(QString& Device, QString& Version, QString& UniqueID);
    bool ProbeCashRegister(QByteArray& Answer);
    bool ProbeXML();
    void SwitchCashRegister(const QByteArray& Answer);
    void SwitchXML();
    bool ReadByte(char Expected);
    static QString SerialConfig(const QString& Port, const QString& Speed);
    static QString TCPIPConfig(const QString& Address, int32_t Port);
};
