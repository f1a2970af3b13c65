#pragma once
// A serial port over the terminal interface: raw bytes, the line settings of
// the connection configuration, and the list of the machine's serial ports.

#include "common/ConfigString.h"
#include "device_link/ByteTransport.h"

#include <QStringList>
#include <memory>

struct TSerialSettings {
    QString PortName;
    int Baud = 57600;
    int DataBits = 8;
    TStopBits StopBits = TStopBits::sbOneStopBit;
    TParityBits Parity = TParityBits::prNone;
    TFlowControl FlowControl = TFlowControl::fcNone;
    int WriteTimeout = 1000;

    static TSerialSettings FromConfigString(const QString& ConfigString);
};

class TSerialPort : public TByteTransport {
public:
    // Opens and sets up the port; raises ETransportError (the caller puts its
    // own message on it). Settings the line driver cannot take exactly are
    // replaced by the nearest and named in Notes.
    static std::unique_ptr<TSerialPort> Open(const TSerialSettings& Settings, QStringList& Notes);
    void Purge() override;

    // The device path of a port name: names without "/" are under /dev.
    static QString DevicePath(const QString& PortName);

private:
    TSerialPort(int Descriptor, const QString& Name);
};

// The serial ports of the machine: the terminals under SysClassTty that have a
// device behind them, as "/dev/<name>", sorted naturally. Nothing is run.
QStringList EnumSerialPorts(const QString& SysClassTty = QStringLiteral("/sys/class/tty"));
// Natural order: runs of digits compare by value ("COM2" before "COM10").
void SortSerialPortNames(QStringList& Names);
