#pragma once
// ICMP echo requests through the kernel's unprivileged datagram ping socket
// (socket(AF_INET, SOCK_DGRAM, IPPROTO_ICMP)). The kernel fills in the
// identifier and the checksum; it refuses the socket to users outside
// net.ipv4.ping_group_range, and then Available() is false and OpenError()
// tells why. Sending never blocks; replies are only counted.

#include <QString>
#include <cstdint>

// What sends echo requests (the ping socket; a recording one in tests).
class IEchoSender {
public:
    virtual ~IEchoSender() = default;
    virtual bool Available() const = 0;
    // Why requests cannot be sent (for the log).
    virtual QString Unavailable() const = 0;
    // One echo request to Address (host order); false when it was not sent.
    virtual bool Send(uint32_t Address, uint16_t Sequence) = 0;
    // Echo replies that arrive within TimeoutMs, counted.
    virtual int TakeReplies(int TimeoutMs) = 0;
};

class TIcmpEchoSocket : public IEchoSender {
public:
    // Echo request size: the 8-byte header and 16 bytes of data.
    static constexpr int PacketSize = 24;

    TIcmpEchoSocket();
    ~TIcmpEchoSocket() override;
    TIcmpEchoSocket(const TIcmpEchoSocket&) = delete;
    TIcmpEchoSocket& operator=(const TIcmpEchoSocket&) = delete;

    bool Available() const override { return FSocket >= 0; }
    // errno of the refused socket (0 when it opened).
    int OpenError() const { return FOpenError; }
    QString Unavailable() const override;

    // False also for a full queue or an unreachable network.
    bool Send(uint32_t Address, uint16_t Sequence) override;
    // Waits only for the first reply, then takes what is queued.
    int TakeReplies(int TimeoutMs) override;

private:
    int FSocket = -1;
    int FOpenError = 0;
};
