/*
 * Finds which protocol the device on a channel speaks and reads its information with the reader
 * for that protocol. When no protocol is found, it reads from a card folder instead. GetDeviceType
 * does the probing; Execute acts on its result and records the protocol in the device information.
 */
#include "device_link/DeviceInfoReader.h"

#include "common/Common.h"
#include "common/ConfigString.h"
#include "device_link/ChannelTimeout.h"
#include "device_link/FiscalPrinterInfoReader.h"
#include "device_link/InternalStorageInfoReader.h"
#include "device_link/ProtocolProbe.h"

TUnitText rstrDeviceinfoReaderExecuteFailed{"DeviceInfoReader", "Wykonanie TDeviceinfoReader.Execute nie powiodło się"};

namespace {

TUnitText rstrECRProtocolNotSupported{
    "DeviceInfoReader", "Ta funkcjonalność nie jest obsługiwana w protokole kas fiskalnych. Użyj opcji Narzędzia -> "
                        "Ustawienia -> Wykryj urządzenie..."};

constexpr int32_t DefaultProbeTimeout = 500;


} // namespace

TDeviceInfoReader::TDeviceInfoReader(TCommunication* ACommunication, TDeviceInfo* ADeviceInfo)
    : FCommunication(ACommunication), FDeviceInfo(ADeviceInfo)
{
}

TDeviceInfoReader::TDeviceInfoReader(const QString& APMCardFolder, TDeviceInfo* ADeviceInfo)
    : FPMCardFolder(APMCardFolder), FDeviceInfo(ADeviceInfo)
{
}

TRodzajProtokolu TDeviceInfoReader::GetDeviceType()
{
    if (!FCommunication)
        return TRodzajProtokolu::ProtokolNieznany;
    // Clearing first keeps leftover bytes from being taken as the probe's answer.
    FCommunication->Clear();
    // Channels other than COM and TCP/IP use 500 ms. Those two take their detection timeout from
    // their configuration string.
    int32_t timeout = DefaultProbeTimeout;
    if (FCommunication->Kind() == TCommunicationKind::ckCOMPort)
        timeout = GetConfigDetectionTimeout(FCommunication->ConfigString());
    else if (FCommunication->Kind() == TCommunicationKind::ckTCPIP)
        timeout = GetConfigTCPIPDetectionTimeout(FCommunication->ConfigString());
    TChannelTimeout scope(*FCommunication, timeout);

    const QByteArray answer = ProtocolProbe::AnswerToENQ(*FCommunication);
    // A first byte of ACK means the cash-register protocol, and any other byte means the printer
    // protocol. Only silence leads on to the XML probe.
    if (!answer.isEmpty())
        return answer[0] == ProtocolProbe::ACK ? TRodzajProtokolu::ProtokolECR : TRodzajProtokolu::ProtokolVLT;
    if (ProtocolProbe::AnswersXMLProbe(*FCommunication))
        return TRodzajProtokolu::ProtokolXML;
    return TRodzajProtokolu::ProtokolNieznany;
}

bool TDeviceInfoReader::Execute()
{
    const TRodzajProtokolu protocol = GetDeviceType();
    bool result = false;
    // The card-folder constructor leaves no channel, so the protocol comes back unknown and the
    // default branch reads the card folder.
    switch (protocol) {
    case TRodzajProtokolu::ProtokolVLT: {
        TFiscalPrinterInfoReader reader(FCommunication, FDeviceInfo);
        result = reader.Execute();
        break;
    }
    case TRodzajProtokolu::ProtokolECR:
        // This exception is raised before the protocol is recorded.
        throw ENotImplementedYet(rstrECRProtocolNotSupported.Text());
    default:
        if (!FPMCardFolder.isEmpty()) {
            TInternalStorageInfoReader reader(FPMCardFolder, FDeviceInfo);
            result = reader.Execute();
        }
        break;
    }
    // The protocol is recorded even when the read gave false.
    if (FDeviceInfo)
        FDeviceInfo->SetRodzajProtokolu(protocol);
    return result;
}
