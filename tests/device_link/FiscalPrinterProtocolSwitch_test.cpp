// The protocol switch against a test device that changes its protocol when
// told: warnings, the confirmation (default No), the check in the new protocol.
#include "device_link/DeviceInfoReader.h"
#include "device_link/FiscalPrinterProtocolSwitch.h"
#include "device_model/DeviceInfo.h"
#include "support/RecordingServices.h"
#include "support/TestDeviceChannel.h"
#include "support/TestDeviceProtocolSwitch.h"

#include <gtest/gtest.h>

namespace {

using P = TTestDeviceProtocolSwitch::TProtocol;

// Each case builds a fresh recording services scope, test channel and test device, so dialog
// answers, recorded requests and the device's protocol never carry over from one case to the next.
TEST(FiscalPrinterProtocolSwitch, Cases)
{
    const struct {
        const char* name;
        TTypUrzadzenia type;
        QString protocol;
        // Answers queued for confirmation dialogs; in the "declined" case the queue is empty, and
        // the switch returns false without sending anything.
        std::deque<bool> confirm;
        // When set, the test device keeps its old protocol, so the check in the new protocol fails
        // and the switch reports an error.
        bool refuse;
        bool result;
        // Each recorded dialog becomes one entry, in the order shown, so the expected list checks
        // both the wording and the sequence of warnings, confirmations and results.
        QStringList calls; // kind: text
        QList<QByteArray> sent;
        // Protocol the test device holds at the end; it stays Printer whenever a warning, a
        // decline or a refusal stops the switch.
        P after;
    } cases[] = {
        {"printer asked for MARLO", TTypUrzadzenia::TypDrukarka, "MARLO", {true}, false, false,
         {"Warning: Przełączenie protokołu nie jest możliwe, gdyż \r\npodłączone urządzenie jest drukarką fiskalną "
          "\r\na drukarki fiskalne nie obsługują protokołu MARLO."},
         {}, P::Printer},
        {"cash register asked for XML", TTypUrzadzenia::TypKasaSprzetowa, "XML", {true}, false, false,
         {"Warning: Przełączenie protokołu nie jest możliwe, gdyż \r\npodłączone urządzenie jest kasą fiskalną a kasy "
          "\r\nfiskalne nie obsługują protokołu XML."},
         {}, P::Printer},
        {"declined", TTypUrzadzenia::TypKasaWirtualna, "XML", {}, false, false,
         {"Confirm: Czy rzeczywiście chcesz przełączyć protokół komunikacyjny na XML?"}, {}, P::Printer},
        {"printer to XML", TTypUrzadzenia::TypDrukarka, "XML", {true}, false, true,
         {"Confirm: Czy rzeczywiście chcesz przełączyć protokół komunikacyjny na XML?",
          "Info: Protokół komunikacyjny został przełączony na XML."},
         {"1^c5\r2\r"}, P::XML},
        {"cash register to MARLO", TTypUrzadzenia::TypKasaSprzetowa, "MARLO", {true}, false, true,
         {"Confirm: Czy rzeczywiście chcesz przełączyć protokół komunikacyjny na MARLO?",
          "Info: Protokół komunikacyjny został przełączony na MARLO."},
         {"^h"}, P::CashRegister},
        {"cash register still answers ENQ with its status", TTypUrzadzenia::TypKasaSprzetowa, "MARLO", {true}, true,
         false,
         {"Confirm: Czy rzeczywiście chcesz przełączyć protokół komunikacyjny na MARLO?",
          "Error: Przełączenie protokołu na MARLO nie powiodło się."},
         {"^h"}, P::Printer},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TRecordingServicesScope services;
        services.Dialogs->ConfirmAnswers = c.confirm;
        TTestDeviceChannel link(0, 400);
        TTestDeviceProtocolSwitch device;
        device.Refuse = c.refuse;
        device.Install(*link.Device);
        TDeviceInfo info(QStringLiteral("StorageFolderName=/nonexistent;"));
        // The device type picks the rule: a printer asked for MARLO or a cash register asked for
        // XML gets only a warning and no confirmation.
        info.SetTypUrzadzenia(c.type);
        TFiscalPrinterProtocolSwitch sw(&link.Channel, &info, c.protocol);
        EXPECT_EQ(sw.Execute(), c.result);
        QStringList calls;
        for (const auto& call : services.Dialogs->Calls) {
            calls << call.what + ": " + call.text;
            // Every confirmation must default to No, so a user who just presses Enter does not
            // switch the protocol.
            if (call.what == "Confirm") {
                EXPECT_FALSE(call.trueDefault);
            }
        }
        EXPECT_EQ(calls, c.calls);
        // Warned and declined cases send nothing; successful and refused switches each send the
        // single switch request.
        EXPECT_EQ(link.Device->Requests(), c.sent);
        EXPECT_EQ(device.Protocol->load(), c.after);
    }
}

// After a confirmed switch to XML, a fresh TDeviceInfoReader on the same channel and info must
// recognise the device as XML, so the device really answers in the new protocol.
TEST(FiscalPrinterProtocolSwitch, AfterTheSwitchTheProbeSeesXML)
{
    TRecordingServicesScope services;
    services.Dialogs->ConfirmAnswers = {true};
    TTestDeviceChannel link(0, 400);
    TTestDeviceProtocolSwitch device;
    device.Install(*link.Device);
    TDeviceInfo info(QStringLiteral("StorageFolderName=/nonexistent;"));
    info.SetTypUrzadzenia(TTypUrzadzenia::TypDrukarka);
    TFiscalPrinterProtocolSwitch sw(&link.Channel, &info, "XML");
    // ASSERT rather than EXPECT, because probing only means something once the switch has
    // succeeded.
    ASSERT_TRUE(sw.Execute());
    TDeviceInfoReader probe(&link.Channel, &info);
    EXPECT_EQ(probe.GetDeviceType(), TRodzajProtokolu::ProtokolXML);
}

} // namespace
