// The marker packet of a movie's first bytes, laid out by hand.
#include "platform/cri_movie/sfd_stream.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

using SfdBytes = std::vector<uint8_t>;

// An MPEG-1 pack header (SCR 0, mux rate 1).
const SfdBytes kPack = {0, 0, 1, 0xBA, 0x21, 0, 1, 0, 1, 0x80, 0, 3};

// The payload length goes after the id as a 16-bit big-endian number, so 40 bytes are written as
// 00 28. A payload has to stay below 65536 bytes for the field to hold its size.
SfdBytes Packet(uint8_t id, const std::string& payload) {
    SfdBytes p = {0, 0, 1, id, uint8_t(payload.size() >> 8), uint8_t(payload.size())};
    p.insert(p.end(), payload.begin(), payload.end());
    return p;
}

SfdBytes Join(std::initializer_list<SfdBytes> parts) {
    SfdBytes out;
    for (const SfdBytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// "Sofdec movie" zero-padded to 16 bytes, then the count.
std::string CountedPayload(uint32_t count) {
    // The explicit length keeps the four zeros after the 12 letters; built from the bare literal,
    // the string would stop at the first zero and the count would sit 4 bytes too early.
    std::string p("Sofdec movie\0\0\0\0", 16);
    // Highest byte first: a count of 90 becomes 00 00 00 5A.
    for (int i = 0; i < 4; ++i) p.push_back(char(count >> (24 - 8 * i)));
    return p;
}

crimovie::SfdInfoPacket Find(const SfdBytes& bytes) {
    const SfdBytes exact(bytes);  // an exact-size copy, so a read past the end is caught
    return crimovie::FindSfdInfoPacket(exact.data(), exact.size());
}

TEST(SfdStream, TheMarkerAndThePictureCountAreFoundInTheFirstBytes) {
    // Unmarked 0xBF packets and packets with other ids are stepped over, but a payload is judged
    // at its first S, so "Some Sofdec text" stays unmarked. The mark and the count are separate
    // results: 0x80000000 does not fit a positive int32_t, so that packet is still marked but
    // reports 0.
    struct Case {
        const char* name;
        SfdBytes bytes;
        bool marked;
        int32_t count;
    } cases[] = {
        {"counted", Join({kPack, Packet(0xBF, CountedPayload(90))}), true, 90},
        {"behind a padding packet", Join({kPack, Packet(0xBE, std::string(40, '\xff')), Packet(0xBF, CountedPayload(0x01020304))}), true, 0x01020304},
        {"another writer's text", Join({kPack, Packet(0xBF, "  SofdecStream v1.0 and more text")}), true, 0},
        {"marker not at the first S", Join({kPack, Packet(0xBF, "Some Sofdec text")}), false, 0},
        {"marker cut by the packet's end", Join({kPack, Packet(0xBF, "xxSofde")}), false, 0},
        {"count too large", Join({kPack, Packet(0xBF, CountedPayload(0x80000000u))}), true, 0},
        {"text not ours", Join({kPack, Packet(0xBF, "Sofdec movie!\0\0\0" + std::string(4, '\x01'))}), true, 0},
        {"first private packet unmarked", Join({kPack, Packet(0xBF, "DVD navigation"), Packet(0xBF, CountedPayload(7))}), true, 7},
        {"packet cut by the end of the bytes", Join({kPack, SfdBytes{0, 0, 1, 0xBF, 0, 20, 'S', 'o', 'f'}}), false, 0},
        {"no private packet", Join({kPack, Packet(0xE0, CountedPayload(5))}), false, 0},
        {"nothing", {}, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const crimovie::SfdInfoPacket found = Find(c.bytes);
        EXPECT_EQ(found.marked, c.marked);
        EXPECT_EQ(found.frameCount, c.count);
    }
    // A null pointer must give an unmarked result even when the size beside it is not zero.
    EXPECT_FALSE(crimovie::FindSfdInfoPacket(nullptr, 100).marked);
}

TEST(SfdStream, SeededMutationsStayInsideTheBytes) {
    const SfdBytes seed = Join({kPack, Packet(0xBE, std::string(9, '\xff')), Packet(0xBF, CountedPayload(60)),
                                Packet(0xE0, "\x00\x00\x01\xB3 video")});
    // The fixed seed makes the generator give the same sequence in each run, so a failing round
    // can be repeated.
    std::mt19937 random(214);
    int marked = 0;
    for (int round = 0; round < 2000; ++round) {
        SfdBytes bytes = seed;
        // The new length runs from 0 to one less than the old one, so empty input is tried too;
        // the empty check in the next loop then avoids a modulo by zero.
        if (round % 5 == 0) bytes.resize(random() % bytes.size());
        // One to three bytes are changed, each by XOR with a value from 1 to 255, which is never a
        // no-op on its own.
        for (int flips = 1 + random() % 3; flips > 0 && !bytes.empty(); --flips)
            bytes[random() % bytes.size()] ^= uint8_t(1 + random() % 255);
        const crimovie::SfdInfoPacket found = Find(bytes);
        // Damage can set the top bit of the stored count, and even then no negative number may
        // come out.
        EXPECT_GE(found.frameCount, 0);
        if (!found.marked) {
            EXPECT_EQ(found.frameCount, 0);
        }
        marked += found.marked;
    }
    // At least one damaged copy must still be recognised, or the loop would have exercised nothing
    // but the unmarked result.
    EXPECT_GT(marked, 0);
}

}  // namespace
