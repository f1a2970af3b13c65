#pragma once
// The echo sweep before a network search: one ICMP echo request to each host
// of the subnet text ("a.b.c.%d" with 1..254), so that the computer resolves
// the hardware addresses of its neighbours and the neighbour table lists the
// devices present. Answers are not awaited beyond a short receive time-out.
//
// Only addresses that a network search may contact get a request (unicast
// hosts inside the computer's own subnets, LocalSubnets.h); the sweep sends at
// most 254 requests and stops at its time limit. It shows the progress
// window in its device-detection form, whose Esc (once confirmed) raises
// EOperationCancelledByUser; the window is hidden however the sweep ends.
//
// Where the kernel refuses the unprivileged ping socket the sweep sends
// nothing, writes one line to the program log and the search goes on with
// the neighbour table as it is.

#include "device_link/IcmpEchoSocket.h"
#include "device_link/LocalSubnets.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

struct TPingSweepResult {
    bool Available = false; // requests could be sent at all
    int Sent = 0;
    int Replies = 0;
    bool TimedOut = false;  // the time limit ended the sweep
};

// The sweep's addresses in order: SubnetText formatted with 1..254, each kept
// when a search may contact it. Empty for a text without "%d".
QStringList PingSweepAddresses(const QString& SubnetText, const std::vector<TIPv4Subnet>& Subnets);

inline constexpr int PingSweepReceiveTimeout = 1;     // ms per request
inline constexpr int PingSweepTimeLimit = 5000;       // ms for the whole sweep

// Runs the sweep over the subnet text with the progress main text given.
TPingSweepResult PingSweep(const QString& SubnetText, const std::vector<TIPv4Subnet>& Subnets,
                           const QString& ProgressText, IEchoSender& Sender, int TimeLimitMs = PingSweepTimeLimit);
