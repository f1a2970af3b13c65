/*
 * Switches a printer-protocol device to another protocol. Execute refuses a protocol that the
 * device kind cannot speak, then asks the user. If confirmed, it sends the switch command, waits
 * SwitchPause milliseconds, drops whatever arrived meanwhile and probes the device in the new
 * protocol. Every outcome ends in a dialog: a warning, an information message or an error.
 */
#include "device_link/FiscalPrinterProtocolSwitch.h"

#include "common/Dialog.h"
#include "common/Format.h"
#include "common/ProgressInfo.h"
#include "device_link/Communication.h"
#include "device_link/ProtocolProbe.h"
#include "device_model/DeviceInfo.h"

namespace {
const char* const SwitchUnit = "FiscalPrinter.ProtocolSwitch";
} // namespace

TUnitText rstrPrinterHasNoProtocol{SwitchUnit,
                                   "Przełączenie protokołu nie jest możliwe, gdyż \r\npodłączone urządzenie jest "
                                   "drukarką fiskalną \r\na drukarki fiskalne nie obsługują protokołu %s."};
TUnitText rstrRegisterHasNoProtocol{SwitchUnit,
                                    "Przełączenie protokołu nie jest możliwe, gdyż \r\npodłączone urządzenie "
                                    "jest kasą fiskalną a kasy \r\nfiskalne nie obsługują protokołu %s."};

namespace {

TUnitText rstrConfirmSwitch{SwitchUnit, "Czy rzeczywiście chcesz przełączyć protokół komunikacyjny na %s?"};
TUnitText rstrSwitched{SwitchUnit, "Protokół komunikacyjny został przełączony na %s."};
TUnitText rstrSwitchFailed{SwitchUnit, "Przełączenie protokołu na %s nie powiodło się."};

const QString XML = QStringLiteral("XML");
const QString MARLO = QStringLiteral("MARLO");

} // namespace

TFiscalPrinterProtocolSwitch::TFiscalPrinterProtocolSwitch(TCommunication* ACommunication, TDeviceInfo* ADeviceInfo,
                                                           const QString& AProtocolName)
    : TFiscalPrinterDataReader(ACommunication, ADeviceInfo), ProtocolName(AProtocolName)
{
}

bool TFiscalPrinterProtocolSwitch::Execute()
{
    TFiscalPrinterDataReader::Execute();
    if (!FDeviceInfo)
        throw EDeviceInfoObjectNotAssigned(rstrDeviceInfoObjectNotAssigned);
    const bool printer = FDeviceInfo->IsFiscalPrinter();
    // A refused combination returns false before anything is sent to the device.
    if (printer && ProtocolName == MARLO) {
        TDialog::ShowWarning(Format(rstrPrinterHasNoProtocol, MARLO));
        return false;
    }
    if (!printer && ProtocolName == XML) {
        TDialog::ShowWarning(Format(rstrRegisterHasNoProtocol, XML));
        return false;
    }
    // The false argument makes No the default answer, so dismissing the question sends nothing.
    if (!TDialog::Confirmed(Format(rstrConfirmSwitch, ProtocolName), false))
        return false;
    bool result = false;
    const auto pause = [] { ProgressInfoSleep(SwitchPause); };
    if (ProtocolName == XML) {
        if (SendCommand(QByteArrayLiteral("1^c5\r2\r"))) {
            pause();
            // Drops whatever the device sent while switching, so the probe reads only the answer
            // to its own request.
            FCommunication->ClearReadBuffer();
            result = ProtocolProbe::AnswersXMLProbe(*FCommunication);
        }
    } else if (ProtocolName == MARLO) {
        if (SendCommand(QByteArrayLiteral("^h"))) {
            pause();
            FCommunication->ClearReadBuffer();
            // The switch counts as done only when the answer to ENQ is exactly one ACK byte.
            result = ProtocolProbe::AnswerToENQ(*FCommunication) == QByteArray(1, ProtocolProbe::ACK);
        }
    }
    // A protocol name other than "XML" or "MARLO" sends nothing and reaches this point with result
    // false, which shows the failure message.
    if (result)
        TDialog::ShowInfo(Format(rstrSwitched, ProtocolName));
    else
        TDialog::ShowError(Format(rstrSwitchFailed, ProtocolName));
    return result;
}
