/*
 * Finds a fiscal device on serial ports and speeds, or on network addresses and ports, by trying
 * three passes in order: the printer protocol (DLE status, "#v" version, "23#s"), the cash
 * register handshake, and an XML status packet. Each probe goes through Attempt, which configures,
 * opens, clears and closes the channel around one exchange, so nothing carries over between
 * probes. Printer hits are collected in the connection lists. A cash register or XML hit instead
 * switches that device's protocol and restarts the whole run, at most MaxRestarts levels deep. The
 * detector is a reader built without a device information record.
 */
#include "device_link/FiscalPrinterDetector.h"

#include "common/ConfigString.h"
#include "common/Dialog.h"
#include "common/Format.h"
#include "common/ProgressInfo.h"
#include "common/UnitText.h"
#include "device_link/CashRegisterFrame.h"
#include "device_link/Communication.h"

namespace {
const char* const DetectorUnit = "Communication.Detector";
} // namespace

TUnitText rstrDetectPrinterProtocol{DetectorUnit, "Protokół VELANTO..."};
// Serial texts take port and speed; the TCP/IP texts below take address and port.
TUnitText rstrDetectPrinterSerial{DetectorUnit, "Protokół VELANTO (%s, %s)..."};
TUnitText rstrDetectPrinterTCPIP{DetectorUnit, "Protokół VELANTO (%s:%d)..."};
TUnitText rstrDetectCashRegisterSerial{DetectorUnit, "Protokół kasowy (%s, %s)..."};
TUnitText rstrDetectCashRegisterTCPIP{DetectorUnit, "Protokół kasowy (%s:%d)..."};
TUnitText rstrDetectXMLSerial{DetectorUnit, "Protokół XML (%s, %s)..."};
TUnitText rstrDetectXMLTCPIP{DetectorUnit, "Protokół XML (%s:%d)..."};
// Shown by Run when no pass found anything on the serial ports.
TUnitText rstrNoSerialDevice{
    DetectorUnit,
    "Nie wykryto urządzenia podłączonego do portu szeregowego.\r\nSprawdź kabelki oraz ustawienia komunikacyjne "
    "w urządzeniu.\r\n\r\n• Połącz komputer z portem COM lub USB urządzenia.\r\n• W opcji » \"Komunikacja\" » "
    "\"Połączenia\" ustaw na tym porcie:\r\n   • PC albo PC2 gdy urządzenie jest drukarką fiskalną.\r\n   • PC2 "
    "gdy urządzenie jest kasą fiskalną.\r\n• Sprawdź, czy jakiś inny program nie używa już tego portu."};
TUnitText rstrNoTCPIPDevice{
    DetectorUnit,
    "Nie wykryto urządzenia połączonego z siecią.\r\nSprawdź kabelki oraz ustawienia komunikacyjne w "
    "urządzeniu.\r\n\r\n• Zapewnij połączenie komputera i urzadzenia z siecią (LAN lub WLAN).\r\n• W opcji » "
    "\"Komunikacja\" » \"Połączenia\" ustaw na porcie TCP:\r\n   • PC albo PC2 gdy urządzenie jest drukarką "
    "fiskalną.\r\n   • PC2 gdy urządzenie jest kasą fiskalną.\r\n• Sprawdź, czy jakiś inny program nie "
    "korzysta z tego portu."};
// Only the serial pass asks this; the network pass switches the protocol without asking.
TUnitText rstrSwitchCashRegister{
    DetectorUnit,
    "Wykryto kasę fiskalną podłączoną do portu szeregowego %s.\r\nW kasie podłączonej do tego portu ustawiony "
    "jest protokół MARLO.\r\nKonieczne jest przestawienie tego protokołu na PC2 a następnie\r\npowtórzenie "
    "wyszukiwania.\r\n\r\nCzy zrobić to automatycznie?"};
TUnitText rstrSwitchXML{
    DetectorUnit,
    "Wykryto drukarkę fiskalną podłączoną do portu szeregowego %s.\r\nW drukarce podłączonej do tego portu "
    "ustawiony jest protokół XML.\r\nKonieczne jest przestawienie tego protokołu na VELANTO a "
    "następnie\r\npowtórzenie wyszukiwania.\r\n\r\nCzy zrobić to automatycznie?"};
TUnitText rstrDetectedSerialDevice{
    DetectorUnit, "Wykryto urządzenie %s %s podłączone\r\ndo portu szeregowego %s.\r\n\r\nWykryta prędkość komunikacji "
                  "wynosi %s."};
TUnitText rstrDetectedTCPIPDevice{DetectorUnit, "Połączono się z urządzeniem %s %s o adresie IP %s na porcie %d."};

namespace {

// Bytes of the DLE and ENQ status queries and of the cash register handshake; ESC also ends the
// version text in ParseVersionAnswer.
constexpr char EOT = 0x04;
constexpr char ENQ = 0x05;
constexpr char ACK = 0x06;
constexpr char DLE = 0x10;
constexpr char ESC = 0x1B;
// ProbeXML sends XMLStatus and reads until XMLEnd; SwitchXML sends XMLSwitch.
const QByteArray XMLStatus("<pakiet><dle_pl/></pakiet>");
const QByteArray XMLEnd("</pakiet>");
const QByteArray XMLSwitch(
    "<pakiet><konfiguracja akcja=\"ustaw\"><ustaw identyfikator=\"5\">1</ustaw></konfiguracja></pakiet>");

// Does nothing when no progress form is shown.
void Step(const QString& Text, int64_t Position)
{
    if (TProgressInfo* p = ProgressInfoForm()) {
        p->SetMainText(Text);
        p->SetPosition(Position);
    }
}

} // namespace

QString TSerialConnection::ToString() const
{
    return Format(QStringLiteral("%s (%s) %s %s %s"), Port, Speed, Device, Version, UniqueID);
}

QString TTCPIPConnection::ToString() const
{
    return Format(QStringLiteral("%s:%d %s %s %s"), IPAddress, TCPIPPort, Device, Version, UniqueID);
}

// Compares in upper case, so "com3" matches a stored "COM3"; the printer pass uses it to skip
// ports already found.
bool TSerialConnections::ContainsPort(const QString& APort) const
{
    for (const TSerialConnection& c : FItems)
        if (c.Port.toUpper() == APort.toUpper())
            return true;
    return false;
}

// Returns the index of the new item.
int TSerialConnections::Add(const QString& APort, const QString& ASpeed, const QString& ADevice,
                            const QString& AVersion, const QString& AUniqueID)
{
    FItems.push_back({APort, ASpeed, ADevice, AVersion, AUniqueID});
    return Count() - 1;
}

QStringList TSerialConnections::ToArrayOfString() const
{
    QStringList out;
    for (const TSerialConnection& c : FItems)
        out << c.ToString();
    return out;
}

int TTCPIPConnections::Add(const QString& AIPAddress, int32_t ATCPIPPort, const QString& ADevice,
                           const QString& AVersion, const QString& AUniqueID)
{
    FItems.push_back({AIPAddress, ATCPIPPort, ADevice, AVersion, AUniqueID});
    return Count() - 1;
}

QStringList TTCPIPConnections::ToArrayOfString() const
{
    QStringList out;
    for (const TTCPIPConnection& c : FItems)
        out << c.ToString();
    return out;
}

TFiscalPrinterDetector::TFiscalPrinterDetector(TCommunication* ACommunication)
    : TFiscalPrinterDataReader(ACommunication, nullptr)
{
}

// Keeps only the digits, so "115200 bd" gives 115200; text with no digits, or digits too long for
// an int, gives 0.
int32_t TFiscalPrinterDetector::SpeedValue(const QString& Speed)
{
    QString digits;
    for (QChar c : Speed)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digits += c;
    bool ok = false;
    const int v = digits.toInt(&ok);
    return ok ? v : 0;
}

// Accepts only bytes 0x70 to 0x7F (high bit clear, bits 6 to 4 set): 0x74 passes, 0x60 and 0xF0
// fail.
bool TFiscalPrinterDetector::IsPrinterStatus(uint8_t Byte)
{
    // Bit 3 is not examined here (the reader's own status check does).
    return Byte <= 0x7F && (Byte & 0x70) == 0x70;
}

// Takes the text after "#R": "#RABC/1.0" followed by ESC gives Device "ABC" and Version "1.0".
// Without "#R" both stay empty; without '/' everything goes to Device.
void TFiscalPrinterDetector::ParseVersionAnswer(const QByteArray& Payload, QString& Device, QString& Version)
{
    Device.clear();
    Version.clear();
    const int r = Payload.indexOf("#R");
    if (r < 0)
        return;
    const QByteArray rest = Payload.mid(r + 2);
    const int slash = rest.indexOf('/');
    if (slash < 0) {
        Device = QString::fromLatin1(rest);
        return;
    }
    Device = QString::fromLatin1(rest.left(slash));
    QByteArray v = rest.mid(slash + 1);
    const int esc = v.indexOf(ESC);
    if (esc >= 0)
        v.truncate(esc);
    Version = QString::fromLatin1(v);
}

// Only port and speed vary between probes; every other serial parameter is the same for each
// attempt.
QString TFiscalPrinterDetector::SerialConfig(const QString& Port, const QString& Speed)
{
    return BuildSerialConfigString(Port, 8, SpeedValue(Speed), QStringLiteral("N"), 1, QStringLiteral("N"), 250, 250,
                                   250, 0, QString(), 0, 0, QString(), 0, QStringLiteral("Mazovia"),
                                   QStringLiteral("Mazovia"));
}

QString TFiscalPrinterDetector::TCPIPConfig(const QString& Address, int32_t Port)
{
    return BuildTCPIPConfigString(QStringLiteral("TCP/IP"), Address, Port, 1000, 250, 250, 0, QString(), 0, 0,
                                  QString(), 0, QStringLiteral("Mazovia"), QStringLiteral("Mazovia"));
}

bool TFiscalPrinterDetector::Execute() { return Run(0); }

// Uses the network when any IP address is set, otherwise the serial ports. The progress maximum is
// addresses × ports or speeds × ports, and each pass numbers its steps from 1 again. Network
// connections are cleared, but serial ones are kept, so a repeated printer pass skips ports
// already found. Passes stop at the first that reports success. The error dialog is shown outside
// the block that holds the progress guard.
bool TFiscalPrinterDetector::Run(int Depth)
{
    const bool network = !IPAddresses.isEmpty();
    bool found = false;
    {
        ShowProgressInfoDetectingDevice();
        TProgressInfoGuard guard;
        if (TProgressInfo* p = ProgressInfoForm()) {
            p->SetMainText(rstrDetectPrinterProtocol);
            p->SetMin(0);
            p->SetMax(network ? int64_t(IPAddresses.size()) * int64_t(TCPIPPorts.size())
                              : int64_t(Ports.size()) * int64_t(Speeds.size()));
        }
        if (network)
            TCPIPConnections.Clear();
        for (TPass pass : {TPass::Printer, TPass::CashRegister, TPass::XML}) {
            found = network ? NetworkPass(pass, Depth) : SerialPass(pass, Depth);
            if (found)
                break;
        }
    }
    if (!found)
        TDialog::ShowError(network ? rstrNoTCPIPDevice : rstrNoSerialDevice);
    return found;
}

// Speeds run from last to first, each over every port. k counts the speeds already tried, so with
// 2 ports the second port at the second speed tried is step 1*2+1+1 = 4.
bool TFiscalPrinterDetector::SerialPass(TPass Pass, int Depth)
{
    const TUnitText& text = Pass == TPass::Printer        ? rstrDetectPrinterSerial
                            : Pass == TPass::CashRegister ? rstrDetectCashRegisterSerial
                                                          : rstrDetectXMLSerial;
    bool hit = false;
    const int nPorts = int(Ports.size());
    for (int s = int(Speeds.size()) - 1, k = 0; s >= 0; --s, ++k) {
        const QString& speed = Speeds.at(s);
        for (int p = 0; p < nPorts; ++p) {
            const QString& port = Ports.at(p);
            if (Pass == TPass::Printer && SerialConnections.ContainsPort(port))
                continue;
            Step(Format(text, port, speed), int64_t(k) * nPorts + p + 1);
            const QString config = SerialConfig(port, speed);
            // The printer pass records every hit and keeps scanning, so it can find several
            // devices.
            if (Pass == TPass::Printer) {
                QString device, version, unique;
                if (Attempt(config, [&] { return ProbePrinter(device, version, unique); })) {
                    SerialConnections.Add(port, speed, device, version, unique);
                    hit = true;
                }
                continue;
            }
            // Filled by ProbeCashRegister; SwitchCashRegister builds its switch frame from it.
            QByteArray answer;
            const bool found = Pass == TPass::CashRegister
                                   ? Attempt(config, [&] { return ProbeCashRegister(answer); })
                                   : Attempt(config, [&] { return ProbeXML(); });
            if (!found)
                continue;
            const TUnitText& question = Pass == TPass::CashRegister ? rstrSwitchCashRegister : rstrSwitchXML;
            // Declining still counts as found, so Run shows no error dialog.
            if (!TDialog::Confirmed(Format(question, port), false))
                return true; // the user keeps the device's protocol
            // The switch's outcome is not checked; the restarted run probes again and finds out.
            if (Pass == TPass::CashRegister)
                Attempt(config, [&] { SwitchCashRegister(answer); return true; });
            else
                Attempt(config, [&] { SwitchXML(); return true; });
            // Past MaxRestarts the pass gives up with false rather than recursing further.
            return Depth < MaxRestarts ? Run(Depth + 1) : false;
        }
    }
    return hit;
}

// Addresses are the outer loop and ports the inner, so step = i*nPorts + j + 1. Unlike the serial
// pass, a cash register or XML hit is switched without asking the user.
bool TFiscalPrinterDetector::NetworkPass(TPass Pass, int Depth)
{
    const TUnitText& text = Pass == TPass::Printer        ? rstrDetectPrinterTCPIP
                            : Pass == TPass::CashRegister ? rstrDetectCashRegisterTCPIP
                                                          : rstrDetectXMLTCPIP;
    const int nPorts = int(TCPIPPorts.size());
    for (int i = 0; i < IPAddresses.size(); ++i) {
        const QString& address = IPAddresses.at(i);
        for (int j = 0; j < nPorts; ++j) {
            const int32_t port = TCPIPPorts.at(size_t(j));
            Step(Format(text, address, port), int64_t(i) * nPorts + j + 1);
            const QString config = TCPIPConfig(address, port);
            if (Pass == TPass::Printer) {
                QString device, version, unique;
                if (Attempt(config, [&] { return ProbePrinter(device, version, unique); }))
                    TCPIPConnections.Add(address, port, device, version, unique);
                continue;
            }
            QByteArray answer;
            const bool found = Pass == TPass::CashRegister
                                   ? Attempt(config, [&] { return ProbeCashRegister(answer); })
                                   : Attempt(config, [&] { return ProbeXML(); });
            if (!found)
                continue;
            if (Pass == TPass::CashRegister)
                Attempt(config, [&] { SwitchCashRegister(answer); return true; });
            else
                Attempt(config, [&] { SwitchXML(); return true; });
            return Depth < MaxRestarts ? Run(Depth + 1) : false;
        }
    }
    // Only the printer pass can succeed here, through the list Run cleared beforehand; the other
    // passes reach this line only when they found nothing.
    return Pass == TPass::Printer && TCPIPConnections.Count() > 0;
}

// Any exception other than user cancellation turns into false, so a time-out or bad frame in a
// probe simply means no device there. Cancellation closes the channel and propagates to stop the
// whole run. A failed open is closed too and reported as a miss.
bool TFiscalPrinterDetector::Attempt(const QString& Config, const std::function<bool()>& Exchange)
{
    bool result = false;
    try {
        FCommunication->SetConfigString(Config);
        if (!FCommunication->Open()) {
            FCommunication->Close();
            return false;
        }
        // Discards input left over from earlier traffic before the probe starts.
        FCommunication->Clear();
        result = Exchange();
    } catch (const EOperationCancelledByUser&) {
        FCommunication->Close();
        throw;
    } catch (...) {
        result = false;
    }
    // Errors while closing are swallowed so they cannot replace the probe's result.
    try {
        FCommunication->Close();
    } catch (...) {
    }
    return result;
}

// True only when exactly one byte came and equals Expected.
bool TFiscalPrinterDetector::ReadByte(char Expected)
{
    QByteArray b;
    return FCommunication->Read(b, 1) && b.size() == 1 && b.at(0) == Expected;
}

// A raw DLE must first be answered by a printer status byte; only then are framed commands sent,
// and ReadResponse's time-out is caught by Attempt. The unique id is the 13 bytes that start 17
// from the end: a 30-byte answer gives bytes 13 to 25. A shorter answer leaves it empty yet still
// succeeds.
bool TFiscalPrinterDetector::ProbePrinter(QString& Device, QString& Version, QString& UniqueID)
{
    QByteArray status;
    if (!FCommunication->Write(QByteArray(1, DLE)) || !FCommunication->Read(status, 1) || status.size() != 1 ||
        !IsPrinterStatus(uint8_t(status.at(0))))
        return false;
    QByteArray answer;
    if (!SendCommand("#v") || !ReadResponse(answer))
        return false;
    ParseVersionAnswer(AnswerPayload(answer), Device, Version);
    if (!SendCommand("23#s") || !ReadResponse(answer))
        return false;
    UniqueID = answer.size() >= 17 ? QString::fromLatin1(answer.mid(answer.size() - 17, 13)) : QString();
    return true;
}

// Each step must get its reply in order: ENQ then ACK, the "A#00" request then ACK, EOT then the
// device's ENQ, which is acknowledged. The text is read up to 0x03 or 0x17 plus four more bytes,
// acknowledged, and stored in Answer; the device must then send EOT, which is returned.
bool TFiscalPrinterDetector::ProbeCashRegister(QByteArray& Answer)
{
    if (!FCommunication->Write(QByteArray(1, ENQ)) || !ReadByte(ACK))
        return false;
    if (!FCommunication->Write(CashRegisterRequest("A#00", '0')) || !ReadByte(ACK))
        return false;
    if (!FCommunication->Write(QByteArray(1, EOT)) || !ReadByte(ENQ) || !FCommunication->Write(QByteArray(1, ACK)))
        return false;
    QByteArray text, sum;
    if (!FCommunication->Read(text, {QByteArray(1, 0x03), QByteArray(1, 0x17)}) || !FCommunication->Read(sum, 4) ||
        sum.size() != 4)
        return false;
    if (!FCommunication->Write(QByteArray(1, ACK)))
        return false;
    Answer = text + sum;
    if (!ReadByte(EOT))
        return false;
    return FCommunication->Write(QByteArray(1, EOT));
}

// True only when the read answer ends with XMLEnd.
bool TFiscalPrinterDetector::ProbeXML()
{
    QByteArray answer;
    return FCommunication->Write(XMLStatus) && FCommunication->Read(answer, {XMLEnd}) && answer.endsWith(XMLEnd);
}

// An empty frame sends nothing. The opening repeats the probe's handshake with '1' in place of
// '0', and the frame is written without waiting for a reply; the pause gives the device time
// before the restarted run probes it.
void TFiscalPrinterDetector::SwitchCashRegister(const QByteArray& Answer)
{
    const QByteArray frame = CashRegisterSwitchFrame(Answer);
    if (frame.isEmpty())
        return;
    if (!FCommunication->Write(QByteArray(1, ENQ)) || !ReadByte(ACK))
        return;
    if (!FCommunication->Write(CashRegisterRequest("A#00", '1')) || !ReadByte(ACK))
        return;
    FCommunication->Write(frame);
    ProgressInfoSleep(500);
}

// The pause follows only a successful write.
void TFiscalPrinterDetector::SwitchXML()
{
    if (FCommunication->Write(XMLSwitch))
        ProgressInfoSleep(500);
}
