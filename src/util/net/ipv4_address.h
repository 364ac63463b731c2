// IPv4 addresses with netmasks, and IPv4 socket addresses.
#pragma once

#include <netinet/in.h>
#include <cstdint>
#include <string>

namespace prj {

// Four bytes in network order: bytes[0] is the first number of the dotted form.
class Ipv4Address {
public:
    Ipv4Address() = default;  // 0.0.0.0
    // Dotted decimal text; a null text gives 127.0.0.1. Text that is not an address gives
    // 0.0.0.0; use Parse to tell that apart from a written "0.0.0.0".
    explicit Ipv4Address(const char* text);
    Ipv4Address(unsigned a, unsigned b, unsigned c, unsigned d);

    // 0 and the address for dotted decimal text ("255.255.255.255" included); -1 and out
    // untouched for anything else (also a null text).
    static int Parse(const char* text, Ipv4Address* out);
    static Ipv4Address FromBytes(const uint8_t bytes[4]);
    // From a value in host order, highest byte first.
    static Ipv4Address FromHost(uint32_t value);

    uint32_t ToHost() const;
    Ipv4Address ApplyMask(const Ipv4Address& mask) const;
    // The broadcast address of this address's network; a prefix length outside 1-32 gives
    // 255.255.255.255.
    Ipv4Address Broadcast(int prefix_length) const;

    std::string ToString() const;          // "%u.%u.%u.%u"
    std::string ToString(int port) const;  // "%u.%u.%u.%u:%d"

    bool operator==(const Ipv4Address& other) const = default;

    uint8_t bytes[4] = {0, 0, 0, 0};
};

// The mask with the upper prefix_length bits set, for 1 to 32; 0.0.0.0 for any other length.
Ipv4Address NetmaskFromPrefix(int prefix_length);

// The host's IPv4 socket address record plus a valid flag.
class SocketAddress {
public:
    SocketAddress();  // not valid
    SocketAddress(const Ipv4Address& address, uint16_t port);
    static SocketAddress FromRaw(const sockaddr_in& raw);

    bool IsValid() const { return valid_ != 0; }
    Ipv4Address Address() const;
    uint16_t Port() const;  // host order
    std::string ToString() const;
    const sockaddr_in& Raw() const { return raw_; }

private:
    sockaddr_in raw_;
    uint8_t valid_ = 0;
};

}  // namespace prj
