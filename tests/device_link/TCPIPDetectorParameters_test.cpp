/*
 * Exercises TTCPIPDetectorParameters: it parses a comma-separated list of port entries, each a
 * number followed by a Y/N flag, and writes the list back as text or as an array of enabled ports.
 * It also checks the defaults, SetDefaults and Reset, and saving to and loading from a settings
 * store.
 */
#include "device_link/TCPIPDetectorParameters.h"

#include "common/SettingsStore.h"

#include <gtest/gtest.h>

namespace {

TEST(TCPIPDetectorParameters, PortsText)
{
    TTCPIPDetectorParameters p;
    // Empty entries, the non-number "abc" and 70000 are dropped; the lower-case "n" is accepted
    // and written back as "N".
    p.SetTCPIPPortsAsString("6001Y,,abcN,70000Y,5002n");
    EXPECT_EQ(p.TCPIPPorts, (TTCPIPPorts{{6001, true}, {5002, false}}));
    EXPECT_EQ(p.TCPIPPortsAsString(), "6001Y,5002N");
    // Only entries flagged Y become integers.
    EXPECT_EQ(p.TCPIPPortsToArrayOfInteger(), (std::vector<int32_t>{6001}));
    // Of 0, 65535, 65536, -5 and 1 only 65535 and 1 survive, so accepted ports run from 1 to
    // 65535.
    p.SetTCPIPPortsAsString("0Y,65535Y,65536Y,-5Y,1N");
    EXPECT_EQ(p.TCPIPPortsAsString(), "65535Y,1N");
    p.SetTCPIPPortsAsString("6001N,5001N");
    EXPECT_TRUE(p.TCPIPPortsToArrayOfInteger().empty());
    p.SetTCPIPPortsAsString("");
    EXPECT_TRUE(p.TCPIPPorts.empty());
    EXPECT_EQ(p.TCPIPPortsAsString(), "");
}

TEST(TCPIPDetectorParameters, ResetAndDefaults)
{
    TTCPIPDetectorParameters p;
    EXPECT_TRUE(p.TCPIPPorts.empty());
    EXPECT_EQ(p.Protocols, 0);
    EXPECT_EQ(p.ConnectionTimeout, 500);
    EXPECT_EQ(p.DetectionTimeout, 500);
    p.IPAddresses << "10.0.0.1";
    // SetDefaults replaces ports and protocols but leaves the address list; only Reset clears it.
    p.SetDefaults();
    EXPECT_EQ(p.TCPIPPortsAsString(), "6001Y");
    EXPECT_EQ(p.Protocols, 1);
    EXPECT_EQ(p.IPAddresses, QStringList{"10.0.0.1"});
    p.Reset();
    EXPECT_TRUE(p.IPAddresses.isEmpty());
}

TEST(TCPIPDetectorParameters, StoreAndRestore)
{
    TMemorySettingsStore store;
    TTCPIPDetectorParameters empty;
    empty.Restore(store);
    EXPECT_TRUE(empty.TCPIPPorts.empty());
    EXPECT_EQ(empty.Protocols, 0);

    TTCPIPDetectorParameters p;
    p.SetTCPIPPortsAsString("6001Y,5001N");
    p.Protocols = 5;
    p.ConnectionTimeout = 750;
    p.DetectionTimeout = 1200;
    p.IPAddresses << "10.0.0.1";
    p.Store(store);
    // Ports are stored in their text form and protocols as decimal text.
    EXPECT_EQ(store.ReadValue("TCPIPDetectorPorts", {}).toString(), "6001Y,5001N");
    EXPECT_EQ(store.ReadValue("TCPIPDetectorProtocols", {}).toString(), "5");

    TTCPIPDetectorParameters q;
    q.Restore(store);
    EXPECT_EQ(q.TCPIPPorts, p.TCPIPPorts);
    EXPECT_EQ(q.Protocols, 5);
    EXPECT_EQ(q.ConnectionTimeout, 750);
    EXPECT_EQ(q.DetectionTimeout, 1200);
    // Addresses do not come back through the store.
    EXPECT_TRUE(q.IPAddresses.isEmpty());

    // Texts that are no integer keep the current values.
    store.WriteValue("TCPIPDetectorProtocols", "x");
    store.WriteValue("TCPIPDetectorConnectionTimeout", "");
    store.WriteValue("TCPIPDetectorDetectionTimeout", "12ms");
    q.Protocols = 2;
    q.Restore(store);
    EXPECT_EQ(q.Protocols, 2);
    EXPECT_EQ(q.ConnectionTimeout, 750);
    EXPECT_EQ(q.DetectionTimeout, 1200);
}

} // namespace
