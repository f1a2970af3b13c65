#pragma once
// A TCP connection to a device: connected without blocking and within a time
// limit, with TCP_NODELAY so short frames and single status bytes leave at once.

#include "device_link/ByteTransport.h"

#include <memory>

class TTCPConnection : public TByteTransport {
public:
    // Raises ETransportError when the host is unknown, the connection is
    // refused or not made within ConnectTimeout ms; the progress window's
    // cancel key is looked at while it waits.
    static std::unique_ptr<TTCPConnection> Connect(const QString& Host, int Port, int ConnectTimeout);

private:
    TTCPConnection(int Descriptor, const QString& Name);
};
