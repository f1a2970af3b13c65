/*
 * Lists the IPv4 address and mask of each interface that is up, in host order, and filters
 * candidate addresses against those subnets. SearchableAddresses drops any candidate that
 * ParseIPv4 rejects, then skips special ranges, each subnet's network and broadcast address, and
 * repeats. It stops once MaxCount addresses are kept.
 */
#include "device_link/LocalSubnets.h"

#include <algorithm>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

std::vector<TIPv4Subnet> LocalIPv4Subnets()
{
    std::vector<TIPv4Subnet> out;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return out;
    for (ifaddrs* a = list; a; a = a->ifa_next) {
        if (!a->ifa_addr || a->ifa_addr->sa_family != AF_INET || !(a->ifa_flags & IFF_UP))
            continue;
        TIPv4Subnet s;
        s.Address = ntohl(reinterpret_cast<const sockaddr_in*>(a->ifa_addr)->sin_addr.s_addr);
        // An entry without a netmask is kept as a single-host /32 subnet.
        s.Mask = a->ifa_netmask ? ntohl(reinterpret_cast<const sockaddr_in*>(a->ifa_netmask)->sin_addr.s_addr)
                                : 0xFFFFFFFFu;
        out.push_back(s);
    }
    freeifaddrs(list);
    return out;
}

QString LocalSubnetText(const std::vector<TIPv4Subnet>& Subnets)
{
    if (Subnets.empty())
        return QString();
    const uint32_t a = Subnets.back().Address;
    return QStringLiteral("%1.%2.%3.%d").arg(a >> 24).arg((a >> 16) & 0xFF).arg((a >> 8) & 0xFF);
}

bool ParseIPv4(const QString& Text, uint32_t& Address)
{
    const QStringList parts = Text.split(QLatin1Char('.'));
    if (parts.size() != 4)
        return false;
    uint32_t r = 0;
    for (const QString& p : parts) {
        // Each octet may have at most three digits, so 0300 fails here and 300 fails the range
        // check below, while 007 passes as 7.
        if (p.isEmpty() || p.size() > 3)
            return false;
        for (QChar c : p)
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return false;
        const uint32_t v = p.toUInt();
        if (v > 255)
            return false;
        r = (r << 8) | v;
    }
    Address = r;
    return true;
}

QStringList SearchableAddresses(const QStringList& Candidates, const std::vector<TIPv4Subnet>& Subnets, int MaxCount)
{
    QStringList out;
    std::vector<uint32_t> seen;
    for (const QString& c : Candidates) {
        if (out.size() >= MaxCount)
            break;
        uint32_t a = 0;
        if (!ParseIPv4(c, a))
            continue;
        if (a == 0 || a == 0xFFFFFFFFu || (a >> 28) == 0xE || (a >> 28) == 0xF)
            continue; // unspecified, limited broadcast, multicast, reserved
        bool inside = false;
        for (const TIPv4Subnet& s : Subnets) {
            if ((a & s.Mask) != (s.Address & s.Mask))
                continue;
            const uint32_t host = a & ~s.Mask;
            // In subnets with more than two addresses the all-zero and
            // all-one host parts are the network and broadcast addresses.
            if (s.Mask < 0xFFFFFFFEu && (host == 0 || host == (~s.Mask)))
                continue;
            inside = true;
            break;
        }
        // A repeated candidate is dropped without being added again, so it does not count toward
        // MaxCount.
        if (!inside || std::find(seen.begin(), seen.end(), a) != seen.end())
            continue;
        seen.push_back(a);
        out << QStringLiteral("%1.%2.%3.%4").arg(a >> 24).arg((a >> 16) & 0xFF).arg((a >> 8) & 0xFF).arg(a & 0xFF);
    }
    return out;
}
