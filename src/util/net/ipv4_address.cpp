/*
 * Converts IPv4 addresses between dotted text, four stored bytes and a host-order integer, and
 * pairs them with ports in the record the socket calls take. Mask arithmetic goes through the
 * integer form: ToHost, a bitwise operation, then FromHost. SocketAddress keeps its port and
 * address in network order and converts when they are read.
 */
#include "util/net/ipv4_address.h"

#include <arpa/inet.h>
#include <cstring>

#include "util/string/string_util.h"

namespace prj {

Ipv4Address::Ipv4Address(const char* text) {
    if (text == nullptr) {
        *this = Ipv4Address(127, 0, 0, 1);
        return;
    }
    // The result can be dropped because a failed Parse leaves the bytes at their zero
    // initialisers.
    Parse(text, this);
}

// The casts keep the low 8 bits of each number, so 256 is stored as 0.
Ipv4Address::Ipv4Address(unsigned a, unsigned b, unsigned c, unsigned d)
    : bytes{static_cast<uint8_t>(a), static_cast<uint8_t>(b), static_cast<uint8_t>(c),
            static_cast<uint8_t>(d)} {}

int Ipv4Address::Parse(const char* text, Ipv4Address* out) {
    // inet_pton, unlike inet_addr, tells a failure from the broadcast address.
    in_addr parsed;
    if (text == nullptr || ::inet_pton(AF_INET, text, &parsed) != 1) return -1;
    // s_addr is already in network order, so a plain copy puts the first dotted number in bytes[0]
    // on any host.
    std::memcpy(out->bytes, &parsed.s_addr, 4);
    return 0;
}

Ipv4Address Ipv4Address::FromBytes(const uint8_t bytes[4]) {
    return Ipv4Address(bytes[0], bytes[1], bytes[2], bytes[3]);
}

Ipv4Address Ipv4Address::FromHost(uint32_t value) {
    return Ipv4Address(value >> 24, (value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF);
}

uint32_t Ipv4Address::ToHost() const {
    return (uint32_t{bytes[0]} << 24) | (uint32_t{bytes[1]} << 16) | (uint32_t{bytes[2]} << 8) | bytes[3];
}

Ipv4Address Ipv4Address::ApplyMask(const Ipv4Address& mask) const {
    return FromHost(ToHost() & mask.ToHost());
}

Ipv4Address Ipv4Address::Broadcast(int prefix_length) const {
    const uint32_t mask = NetmaskFromPrefix(prefix_length).ToHost();
    return FromHost((ToHost() & mask) | ~mask);
}

std::string Ipv4Address::ToString() const {
    std::string text;
    return format(text, "%u.%u.%u.%u", bytes[0], bytes[1], bytes[2], bytes[3]);
}

std::string Ipv4Address::ToString(int port) const {
    std::string text;
    return format(text, "%u.%u.%u.%u:%d", bytes[0], bytes[1], bytes[2], bytes[3], port);
}

Ipv4Address NetmaskFromPrefix(int prefix_length) {
    if (prefix_length < 1 || prefix_length > 32) return Ipv4Address();
    // Length 24 shifts to 0x000000FF and inverts to 0xFFFFFF00. Length 32 is handled apart because
    // shifting a 32-bit value by 32 is undefined.
    return Ipv4Address::FromHost(prefix_length == 32 ? 0xFFFFFFFFu : ~(0xFFFFFFFFu >> prefix_length));
}

SocketAddress::SocketAddress() {
    std::memset(&raw_, 0, sizeof raw_);
}

SocketAddress::SocketAddress(const Ipv4Address& address, uint16_t port) : SocketAddress() {
    raw_.sin_family = AF_INET;
    raw_.sin_port = htons(port);
    std::memcpy(&raw_.sin_addr.s_addr, address.bytes, 4);
    valid_ = 1;
}

SocketAddress SocketAddress::FromRaw(const sockaddr_in& raw) {
    SocketAddress result;
    // Another address family leaves the result zeroed and not valid.
    if (raw.sin_family != AF_INET) return result;
    result.raw_ = raw;
    result.valid_ = 1;
    return result;
}

Ipv4Address SocketAddress::Address() const {
    Ipv4Address address;
    std::memcpy(address.bytes, &raw_.sin_addr.s_addr, 4);
    return address;
}

uint16_t SocketAddress::Port() const {
    return ntohs(raw_.sin_port);
}

std::string SocketAddress::ToString() const {
    return Address().ToString(Port());
}

}  // namespace prj
