#pragma once
// The computer's own IPv4 subnets and the choice of addresses a network
// search may contact: only unicast host addresses inside one of those
// subnets (never a subnet's network or broadcast address, never multicast,
// limited broadcast or unspecified), each once, at most MaxCount of them.

#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

struct TIPv4Subnet {
    uint32_t Address = 0; // host order
    uint32_t Mask = 0;    // host order
};

// The IPv4 addresses of the computer's interfaces that are up, with masks.
std::vector<TIPv4Subnet> LocalIPv4Subnets();

// The search text of the last local address: "a.b.c.%d" for a.b.c.d;
// empty without an IPv4 address.
QString LocalSubnetText(const std::vector<TIPv4Subnet>& Subnets);

// Dotted text to host order; false for anything but four decimal octets.
bool ParseIPv4(const QString& Text, uint32_t& Address);

QStringList SearchableAddresses(const QStringList& Candidates, const std::vector<TIPv4Subnet>& Subnets,
                                int MaxCount = 254);
