/*
 * Registers two command handlers on the test device that set a shared atomic protocol value, and a
 * raw handler that reads that value for each piece of input to choose how raw bytes are answered.
 * In XML mode, input that is still a proper beginning of the probe gets -1, and a full probe is
 * answered and its length returned.
 */
#include "support/TestDeviceProtocolSwitch.h"

namespace {
const QByteArray XMLProbe = "<pakiet><dle_pl/></pakiet>";
}

void TTestDeviceProtocolSwitch::Install(TTestDevice& Device)
{
    auto protocol = Protocol;
    // Copied by value, so changing Refuse after Install does not reach the handlers.
    const bool refuse = Refuse;
    Device.AddHandler("1^c5\r2\r", [protocol, refuse](const QByteArray&) {
        if (!refuse)
            *protocol = TProtocol::XML;
        return TTestDevice::TAnswer::Done();
    });
    Device.AddHandler("^h", [protocol, refuse](const QByteArray&) {
        if (!refuse)
            *protocol = TProtocol::CashRegister;
        return TTestDevice::TAnswer::Done();
    });
    Device.SetRawHandler([protocol](const QByteArray& in, QByteArray& answer) -> qsizetype {
        switch (protocol->load()) {
        case TProtocol::Printer:
            return 0;
        case TProtocol::CashRegister:
            if (in[0] != 5)
                return 1;
            answer = QByteArray(1, 6);
            return 1;
        case TProtocol::XML:
            if (in.size() < XMLProbe.size() && XMLProbe.startsWith(in))
                return -1;
            if (!in.startsWith(XMLProbe))
                return 1;
            answer = "<pakiet><dle_pl>1</dle_pl></pakiet>";
            return XMLProbe.size();
        }
        return 0;
    });
}
