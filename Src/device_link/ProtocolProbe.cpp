/*
 * Writes a raw probe to the channel and checks the shape of the reply. ReadAnswer turns a broken
 * channel into a plain failed read, so both probes report only answer or no answer.
 */
#include "device_link/ProtocolProbe.h"

#include "device_link/Communication.h"
#include "device_link/PacketFrame.h"

namespace {

template <typename TArg>
bool ReadAnswer(TCommunication& Channel, QByteArray& Buffer, const TArg& Arg)
{
    try {
        return Channel.Read(Buffer, Arg);
    } catch (const ECommunicationBroken&) {
        return false;
    }
}

} // namespace

QByteArray ProtocolProbe::AnswerToENQ(TCommunication& Channel)
{
    QByteArray answer;
    // Any answer that is not exactly one byte counts as none.
    if (Channel.Write(QByteArray(1, PacketFrame::ENQ)) && ReadAnswer(Channel, answer, int32_t(1)) &&
        answer.size() == 1)
        return answer;
    return {};
}

bool ProtocolProbe::AnswersXMLProbe(TCommunication& Channel)
{
    QByteArray answer;
    return Channel.Write(XMLProbe) && ReadAnswer(Channel, answer, QList<QByteArray>{XMLProbeEnd}) &&
           answer.endsWith(XMLProbeEnd);
}
