#include "device_link/DeviceInfoReader.h"

#include "common/Common.h"
#include "common/ConfigString.h"
#include "device_link/ChannelTimeout.h"
#include "device_link/FiscalPrinterInfoReader.h"
#include "device_link/InternalStorageInfoReader.h"
#include "device_link/PacketFrame.h"

TUnitText rstrDeviceinfoReaderExecuteFailed{"DeviceInfoReader", "Wykonanie TDeviceinfoReader.Execute nie powiodło się"};

namespace {

TUnitText rstrECRProtocolNotSupported{
    "DeviceInfoReader", "Ta funkcjonalność nie jest obsługiwana w protokole kas fiskalnych. Użyj opcji Narzędzia -> "
                        "Ustawienia -> Wykryj urządzenie..."};

constexpr char ACK = 6;
constexpr int32_t DefaultProbeTimeout = 500;


// A read that ends with the pump: nothing more comes, so nothing answered.
template <typename TArg>
bool ProbeRead(TCommunication& Channel, QByteArray& Buffer, const TArg& Arg)
{
    try {
        return Channel.Read(Buffer, Arg);
    } catch (const ECommunicationBroken&) {
        return false;
    }
}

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
    FCommunication->Clear();
    int32_t timeout = DefaultProbeTimeout;
    if (FCommunication->Kind() == TCommunicationKind::ckCOMPort)
        timeout = GetConfigDetectionTimeout(FCommunication->ConfigString());
    else if (FCommunication->Kind() == TCommunicationKind::ckTCPIP)
        timeout = GetConfigTCPIPDetectionTimeout(FCommunication->ConfigString());
    TChannelTimeout scope(*FCommunication, timeout);

    QByteArray answer;
    if (FCommunication->Write(QByteArray(1, PacketFrame::ENQ)) && ProbeRead(*FCommunication, answer, int32_t(1)) &&
        answer.size() == 1)
        return answer[0] == ACK ? TRodzajProtokolu::ProtokolECR : TRodzajProtokolu::ProtokolVLT;
    answer.clear();
    if (FCommunication->Write(XMLProbe) && ProbeRead(*FCommunication, answer, QList<QByteArray>{XMLProbeEnd}) &&
        answer.endsWith(XMLProbeEnd))
        return TRodzajProtokolu::ProtokolXML;
    return TRodzajProtokolu::ProtokolNieznany;
}

bool TDeviceInfoReader::Execute()
{
    const TRodzajProtokolu protocol = GetDeviceType();
    bool result = false;
    switch (protocol) {
    case TRodzajProtokolu::ProtokolVLT: {
        TFiscalPrinterInfoReader reader(FCommunication, FDeviceInfo);
        result = reader.Execute();
        break;
    }
    case TRodzajProtokolu::ProtokolECR:
        throw ENotImplementedYet(rstrECRProtocolNotSupported.Text());
    default:
        if (!FPMCardFolder.isEmpty()) {
            TInternalStorageInfoReader reader(FPMCardFolder, FDeviceInfo);
            result = reader.Execute();
        }
        break;
    }
    if (FDeviceInfo)
        FDeviceInfo->SetRodzajProtokolu(protocol);
    return result;
}
