#pragma once
// The protocol switch of a test device of the printer protocol, written from
// the device's side: "1^c5" CR "2" CR makes it speak the XML protocol (the
// probe "<pakiet><dle_pl/></pakiet>" answered, ENQ ignored), "^h" the
// cash-register protocol (ENQ answered with ACK). Nothing changes when
// Refuse is set: the commands are accepted and the device stays as it was.

#include "support/TestDevice.h"

#include <atomic>
#include <memory>

struct TTestDeviceProtocolSwitch {
    enum class TProtocol { Printer, XML, CashRegister };
    std::shared_ptr<std::atomic<TProtocol>> Protocol = std::make_shared<std::atomic<TProtocol>>(TProtocol::Printer);
    bool Refuse = false;

    void Install(TTestDevice& Device);
};
