#pragma once
// The two probes of a device's protocol, written raw (not framed) within the
// channel's time-out: ENQ, answered with one byte (ACK by the cash-register
// protocol, a status byte by the printer protocol), and the XML probe,
// answered with a text up to and including "</pakiet>". A channel whose pump
// has stopped counts as no answer.

#include <QByteArray>

class TCommunication;

namespace ProtocolProbe {
inline const QByteArray XMLProbe = QByteArrayLiteral("<pakiet><dle_pl/></pakiet>");
inline const QByteArray XMLProbeEnd = QByteArrayLiteral("</pakiet>");
constexpr char ACK = 6;

// The byte the device answers ENQ with; empty when none came.
QByteArray AnswerToENQ(TCommunication& Channel);
// Whether the device answered the XML probe.
bool AnswersXMLProbe(TCommunication& Channel);
} // namespace ProtocolProbe
