/*
 * Checks IPv4 addresses as text, host-order numbers and bytes, then the masks derived from prefix
 * lengths, and last the socket address that joins an address with a port. Parsing reports failure
 * through its return value, which keeps a bad text apart from every valid address, including
 * 255.255.255.255.
 */
#include <gtest/gtest.h>

#include "util/net/ipv4_address.h"

namespace {

TEST(Ipv4Address, ParsesDottedTextAndRejectsTheRestDistinctly) {
    struct Case {
        const char* text;
        int result;
        const char* printed;
    };
    // The whole text must be four numbers up to 255; even a trailing space is refused.
    const Case cases[] = {
        {"192.168.1.20", 0, "192.168.1.20"},
        {"255.255.255.255", 0, "255.255.255.255"},
        {"0.0.0.0", 0, "0.0.0.0"},
        {"256.1.1.1", -1, "9.9.9.9"},
        {"1.2.3", -1, "9.9.9.9"},
        {"host.example", -1, "9.9.9.9"},
        {"", -1, "9.9.9.9"},
        {"1.2.3.4 ", -1, "9.9.9.9"},
    };
    for (const Case& c : cases) {
        prj::Ipv4Address address(9, 9, 9, 9);
        EXPECT_EQ(prj::Ipv4Address::Parse(c.text, &address), c.result) << c.text;
        EXPECT_EQ(address.ToString(), c.printed) << c.text;
    }
    prj::Ipv4Address untouched(9, 9, 9, 9);
    EXPECT_EQ(prj::Ipv4Address::Parse(nullptr, &untouched), -1);

    // The text constructor has no way to report failure: null gives the loopback address and
    // unreadable text the default address.
    EXPECT_EQ(prj::Ipv4Address(static_cast<const char*>(nullptr)), prj::Ipv4Address(127, 0, 0, 1));
    EXPECT_EQ(prj::Ipv4Address("10.0.0.7"), prj::Ipv4Address(10, 0, 0, 7));
    EXPECT_EQ(prj::Ipv4Address("garbage"), prj::Ipv4Address());  // not the broadcast address
}

TEST(Ipv4Address, ConversionsMasksAndBroadcast) {
    // The highest byte comes first: C0, A8, 01, 14 are 192, 168, 1 and 20.
    const prj::Ipv4Address address = prj::Ipv4Address::FromHost(0xC0A80114u);
    EXPECT_EQ(address.ToString(), "192.168.1.20");
    EXPECT_EQ(address.ToHost(), 0xC0A80114u);
    const uint8_t bytes[4] = {1, 2, 3, 4};
    EXPECT_EQ(prj::Ipv4Address::FromBytes(bytes).ToString(1234), "1.2.3.4:1234");

    struct MaskCase {
        int prefix;
        const char* mask;
        const char* network;
        const char* broadcast;
    };
    // Prefix 20 leaves four network bits in the third byte: 1 & 240 is 0 for the network, and
    // setting the other four bits gives 15 for the broadcast. Prefix 33 is out of range and acts
    // like 0.
    const MaskCase cases[] = {
        {24, "255.255.255.0", "192.168.1.0", "192.168.1.255"},
        {1, "128.0.0.0", "128.0.0.0", "255.255.255.255"},
        {20, "255.255.240.0", "192.168.0.0", "192.168.15.255"},
        {32, "255.255.255.255", "192.168.1.20", "192.168.1.20"},
        {0, "0.0.0.0", "0.0.0.0", "255.255.255.255"},
        {33, "0.0.0.0", "0.0.0.0", "255.255.255.255"},
    };
    for (const MaskCase& c : cases) {
        const prj::Ipv4Address mask = prj::NetmaskFromPrefix(c.prefix);
        EXPECT_EQ(mask.ToString(), c.mask) << c.prefix;
        EXPECT_EQ(address.ApplyMask(mask).ToString(), c.network) << c.prefix;
        EXPECT_EQ(address.Broadcast(c.prefix).ToString(), c.broadcast) << c.prefix;
    }
}

TEST(SocketAddress, HoldsFamilyPortAndAddress) {
    const prj::SocketAddress none;
    EXPECT_FALSE(none.IsValid());
    const prj::SocketAddress address(prj::Ipv4Address(127, 0, 0, 1), 0x1234);
    EXPECT_TRUE(address.IsValid());
    EXPECT_EQ(address.Raw().sin_family, AF_INET);
    // Looks at the raw byte in memory, since comparing through Port() would hide a missing byte
    // swap.
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(&address.Raw().sin_port)[0], 0x12);  // network order
    EXPECT_EQ(address.Port(), 0x1234);
    EXPECT_EQ(address.Address(), prj::Ipv4Address(127, 0, 0, 1));
    // 0x1234 is 4660 in decimal.
    EXPECT_EQ(address.ToString(), "127.0.0.1:4660");
    static_assert(sizeof(sockaddr_in) == 16);
}

}  // namespace
