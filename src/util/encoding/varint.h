// Variable-length integers and length-prefixed byte strings on binary streams: 7 bits a byte,
// low group first, bit 7 set on every byte but the last. Signed values are zigzag-mapped
// (0, -1, 1, -2 ... give 0, 1, 2, 3 ...).
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>

namespace prj {

void write_varuint(std::ostream& out, uint32_t value);
void write_varint(std::ostream& out, int32_t value);
// The length as a varuint, then the bytes.
void write_string(std::ostream& out, const std::string& bytes);

// Stops quietly on a failed stream and answers what was gathered. Continuation bytes beyond the
// fifth are consumed but contribute nothing, so the stream stays aligned on the next value.
uint32_t read_varuint(std::istream& in);
int32_t read_varint(std::istream& in);
// The announced length is not trusted: bytes are read in bounded chunks until the length is
// reached or the stream ends, and only the bytes actually read are returned.
std::string read_string(std::istream& in);

}  // namespace prj
