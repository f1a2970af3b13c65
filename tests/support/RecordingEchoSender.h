#pragma once
// An echo sender that sends nothing: it records the addresses and sequence
// numbers of the requests it is given (dotted text), optionally taking its
// time over each, or refuses like a kernel without unprivileged ping.

#include "device_link/IcmpEchoSocket.h"

#include <QList>
#include <QStringList>
#include <chrono>
#include <thread>

class TRecordingEchoSender : public IEchoSender {
public:
    bool Refused = false;
    int SendDelayMs = 0;
    QStringList Sent;
    QList<uint16_t> Sequences;

    bool Available() const override { return !Refused; }
    QString Unavailable() const override { return QStringLiteral("refused for the test"); }
    bool Send(uint32_t Address, uint16_t Sequence) override
    {
        if (SendDelayMs)
            std::this_thread::sleep_for(std::chrono::milliseconds(SendDelayMs));
        Sent << QStringLiteral("%1.%2.%3.%4")
                    .arg(Address >> 24)
                    .arg((Address >> 16) & 0xFF)
                    .arg((Address >> 8) & 0xFF)
                    .arg(Address & 0xFF);
        Sequences << Sequence;
        return true;
    }
    int TakeReplies(int) override { return 0; }
};
