/*
 * Checks how ARP table text becomes a list of candidate IPv4 addresses and how local subnets
 * narrow it to addresses worth searching. ParseArpTable takes the address column of each data line
 * after the header. Lines whose hardware address begins with the device prefix come first; when no
 * line matches that prefix, every line counts. ReadArpTable does the same for a file.
 * SearchableAddresses then keeps only unicast host addresses inside the given subnets, and
 * LocalSubnetText turns the last subnet into a search pattern.
 */
#include "device_link/ArpTable.h"
#include "device_link/LocalSubnets.h"

#include "common/Common.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace {

const char* const Table =
    "IP address       HW type     Flags       HW address            Mask     Device\n"
    "192.168.1.1      0x1         0x2         a4:91:b1:10:20:30     *        eth0\n"
    "192.168.1.40     0x1         0x2         02:76:6C:aa:bb:cc     *        eth0\n"
    "192.168.1.41     0x1         0x0         00:00:00:00:00:00     *        eth0\n"
    "  192.168.1.42\t 0x1         0x2         02:76:6c:00:00:01     *        eth0\r\n";

TEST(ArpTable, DeviceLinesPreferredInTableOrder)
{
    // The default prefix is compared without regard to case: both 02:76:6C and 02:76:6c match. The
    // line with leading blanks, a tab and a CRLF ending still yields 192.168.1.42.
    EXPECT_EQ(ParseArpTable(Table), (QStringList{"192.168.1.40", "192.168.1.42"}));
}

TEST(ArpTable, EveryLineWithoutDeviceLines)
{
    // No line starts with 11:22:33:, so every data line is taken in table order. That includes the
    // incomplete entry with flags 0x0 and an all-zero hardware address.
    EXPECT_EQ(ParseArpTable(Table, "11:22:33:"),
              (QStringList{"192.168.1.1", "192.168.1.40", "192.168.1.41", "192.168.1.42"}));
    EXPECT_TRUE(ParseArpTable(QString()).isEmpty());
    EXPECT_TRUE(ParseArpTable("IP address HW type\n").isEmpty());
}

TEST(ArpTable, ReadsTableFile)
{
    QTemporaryDir dir;
    const QString name = dir.filePath("arp");
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(Table);
    f.close();
    // Two lines carry the device prefix, as in the first test.
    EXPECT_EQ(ReadArpTable(name).size(), 2);
    EXPECT_THROW(ReadArpTable(dir.filePath("missing")), EFileOperationError);
    // The kernel's own table is readable wherever it exists.
    if (QFile::exists("/proc/net/arp")) {
        // The call with no argument is made only where the kernel table exists, so the test also
        // passes on systems without it.
        EXPECT_NO_THROW(ReadArpTable());
    }
}

TEST(LocalSubnets, SearchOnlyUnicastInsideOwnSubnets)
{
    uint32_t a = 0;
    ASSERT_TRUE(ParseIPv4("192.168.1.20", a));
    const std::vector<TIPv4Subnet> subnets{{a, 0xFFFFFF00u}};
    const QStringList candidates{"192.168.1.40", "192.168.1.0",   "192.168.1.255", "224.0.0.251",
                                 "255.255.255.255", "10.0.0.7",   "192.168.1.40", "0.0.0.0",
                                 "192.168.1.300", "192.168.1",    "192.168.1.41"};
    EXPECT_EQ(SearchableAddresses(candidates, subnets), (QStringList{"192.168.1.40", "192.168.1.41"}));
    // The third argument caps the result, here to its first address.
    EXPECT_EQ(SearchableAddresses(candidates, subnets, 1), (QStringList{"192.168.1.40"}));
    // With no subnets, no address can lie inside one.
    EXPECT_TRUE(SearchableAddresses(candidates, {}).isEmpty());
    // A point-to-point /31 has no broadcast address.
    ASSERT_TRUE(ParseIPv4("10.1.1.0", a));
    // With mask 0xFFFFFFFE both addresses of the pair are hosts, so neither is dropped as network
    // or broadcast.
    EXPECT_EQ(SearchableAddresses({"10.1.1.0", "10.1.1.1"}, {{a, 0xFFFFFFFEu}}), (QStringList{"10.1.1.0", "10.1.1.1"}));
}

TEST(LocalSubnets, SubnetTextOfLastAddress)
{
    uint32_t a = 0, b = 0;
    ASSERT_TRUE(ParseIPv4("127.0.0.1", a));
    ASSERT_TRUE(ParseIPv4("192.168.1.20", b));
    EXPECT_EQ(LocalSubnetText({{a, 0xFF000000u}, {b, 0xFFFFFF00u}}), "192.168.1.%d");
    EXPECT_EQ(LocalSubnetText({}), "");
    // The loopback interface is always there.
    bool loopback = false;
    // Subnets are matched by their address, so loopback shows up as 127.0.0.1.
    for (const TIPv4Subnet& s : LocalIPv4Subnets())
        loopback = loopback || s.Address == a;
    EXPECT_TRUE(loopback);
}

} // namespace
