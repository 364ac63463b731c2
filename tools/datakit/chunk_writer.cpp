/*
 * Builds chunk files from bodies that name their pointers by label. A ChunkBody gathers bytes,
 * labels and pointer slots, and ChunkFileWriter::Bytes resolves them, adds a POF0 chunk where one
 * is due and closes with EOFC. Labels are looked up only then, so a body may point to a label it
 * defines later. MakeFils builds a separate kind of file, a list of whole files followed by their
 * names, and ArenaImage copies finished bytes into aligned framework memory.
 */
#include "datakit/chunk_writer.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "framework/memory/vo_memory.h"

namespace testsupport {

namespace {

uint32_t RoundUp(uint64_t value, uint32_t alignment) {
    // 0 and 1 both mean no alignment, which also keeps the division below from dividing by zero.
    // Otherwise 33 at alignment 32 gives 64, and 64 stays 64.
    if (alignment <= 1) return static_cast<uint32_t>(value);
    return static_cast<uint32_t>((value + alignment - 1) / alignment * alignment);
}

void PutTag(std::vector<uint8_t>& out, size_t at, const std::string& tag) {
    for (size_t i = 0; i < 4; ++i) out[at + i] = i < tag.size() ? static_cast<uint8_t>(tag[i]) : 0;
}

struct Header {
    std::string tag;
    uint32_t size = 0, headerSize = 32, flags = 0, transform = 0, child = 0, sibling = 0, param = 0;
};

void PutHeader(std::vector<uint8_t>& out, size_t at, const Header& h) {
    // Grows the buffer only if the header does not fit, so a caller can fill space it has reserved
    // or append by passing the current size.
    if (out.size() < at + 32) out.resize(at + 32, 0);
    PutTag(out, at, h.tag);
    const uint32_t words[7] = {h.size, h.headerSize, h.flags, h.transform, h.child, h.sibling, h.param};
    for (size_t i = 0; i < 7; ++i) WriteWord(out, at + 4 + 4 * i, words[i]);
}

bool HasFixups(const ChunkSpec& chunk) {
    // Auto adds a table only for a body with pointer slots, while Always adds the chunk even
    // without any.
    return chunk.fixups == Fixups::Always || (chunk.fixups == Fixups::Auto && !chunk.body.Slots().empty());
}

}  // namespace

uint32_t ReadWord(const std::vector<uint8_t>& bytes, size_t offset) {
    if (offset + 4 > bytes.size()) throw std::out_of_range("ReadWord past the end");
    return static_cast<uint32_t>(bytes[offset]) | static_cast<uint32_t>(bytes[offset + 1]) << 8 |
           static_cast<uint32_t>(bytes[offset + 2]) << 16 | static_cast<uint32_t>(bytes[offset + 3]) << 24;
}

void WriteWord(std::vector<uint8_t>& bytes, size_t offset, uint32_t value) {
    if (offset + 4 > bytes.size()) throw std::out_of_range("WriteWord past the end");
    for (size_t i = 0; i < 4; ++i) bytes[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

// Returns the offset where the word starts, which SetWord and PointerAt accept later. The other
// appending methods return their start in the same way.
uint32_t ChunkBody::Word(uint32_t value) {
    const uint32_t at = Size();
    m_Data.resize(at + 4);
    WriteWord(m_Data, at, value);
    return at;
}

uint32_t ChunkBody::Float(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    return Word(bits);
}

uint32_t ChunkBody::Bytes(const void* data, size_t size) {
    const uint32_t at = Size();
    const auto* p = static_cast<const uint8_t*>(data);
    m_Data.insert(m_Data.end(), p, p + size);
    return at;
}

uint32_t ChunkBody::Text(const std::string& text) {
    // The extra byte is the NUL. Text can leave the size off the word grid, so call Align(4)
    // before the next Pointer, which otherwise throws.
    return Bytes(text.c_str(), text.size() + 1);
}

uint32_t ChunkBody::Zeros(uint32_t count) {
    const uint32_t at = Size();
    m_Data.resize(at + count, 0);
    return at;
}

void ChunkBody::Align(uint32_t alignment) {
    m_Data.resize(RoundUp(m_Data.size(), alignment), 0);
}

void ChunkBody::Label(const std::string& name) {
    for (auto& [label, offset] : m_Labels) {
        if (label == name) throw std::logic_error("label defined twice: " + name);
    }
    // A label marks the current end of the body. Align before setting it, or it will point at the
    // padding instead of the data.
    m_Labels.emplace_back(name, Size());
}

uint32_t ChunkBody::Pointer(const std::string& label) {
    const uint32_t at = Word(0);
    // An empty label makes a null pointer: the word stays zero and no slot is recorded, so it gets
    // no entry in the fixup table.
    if (!label.empty()) PointerAt(at, label);
    return at;
}

void ChunkBody::PointerAt(uint32_t offset, const std::string& label) {
    if (offset % 4 != 0 || offset + 4 > Size()) throw std::logic_error("pointer slot off the word grid");
    m_Slots.emplace_back(offset, label);
}

void ChunkBody::SetWord(uint32_t offset, uint32_t value) {
    WriteWord(m_Data, offset, value);
}

uint32_t ChunkBody::LabelOffset(const std::string& name) const {
    for (const auto& [label, offset] : m_Labels) {
        if (label == name) return offset;
    }
    throw std::logic_error("unknown label: " + name);
}

std::vector<uint8_t> EncodePofTable(std::vector<uint32_t> slotOffsets) {
    // Entries are unsigned distances from the previous slot, counted in words, so the slots must
    // ascend. The top two bits of an entry tell its length of 1, 2 or 4 bytes. Slots 32, 36 and
    // 300 have distances 8, 1 and 66 and become 48, 41 and 80 42 in hex.
    std::sort(slotOffsets.begin(), slotOffsets.end());
    std::vector<uint8_t> table(4, 0);
    uint32_t previous = 0;
    for (uint32_t slot : slotOffsets) {
        if (slot % 4 != 0) throw std::logic_error("pointer slot off the word grid");
        const uint32_t distance = (slot - previous) / 4;
        if (distance < 0x40) {
            table.push_back(static_cast<uint8_t>(0x40 | distance));
        } else if (distance < 0x4000) {
            table.push_back(static_cast<uint8_t>(0x80 | distance >> 8));
            table.push_back(static_cast<uint8_t>(distance));
        } else {
            // A 32-bit offset divided by 4 stays below 2^30, so the distance never reaches the two
            // length bits.
            table.push_back(static_cast<uint8_t>(0xC0 | distance >> 24));
            table.push_back(static_cast<uint8_t>(distance >> 16));
            table.push_back(static_cast<uint8_t>(distance >> 8));
            table.push_back(static_cast<uint8_t>(distance));
        }
        previous = slot;
    }
    table.resize(RoundUp(table.size(), 4), 0);
    // The first word holds the table's full size, counting itself and the zero padding. The three
    // slots above give 8.
    WriteWord(table, 0, static_cast<uint32_t>(table.size()));
    return table;
}

ChunkSpec& ChunkFileWriter::Add(const std::string& tag) {
    m_Chunks.emplace_back();
    m_Chunks.back().tag = tag;
    return m_Chunks.back();
}

std::vector<uint8_t> ChunkFileWriter::Bytes() const {
    std::vector<uint8_t> out;
    for (const ChunkSpec& chunk : m_Chunks) {
        const uint32_t at = static_cast<uint32_t>(out.size());
        Header h;
        h.tag = chunk.tag;
        // The extension sits between the fixed 32 bytes and the body. With 8 extension bytes and
        // alignment 16 the body starts at 48.
        h.headerSize = RoundUp(32 + chunk.extension.size(), m_Alignment);
        h.size = RoundUp(chunk.body.Size(), m_Alignment);
        h.flags = chunk.flags;
        h.transform = chunk.transform;
        h.param = chunk.transformParam;
        out.resize(at + h.headerSize + h.size, 0);
        PutHeader(out, at, h);
        std::copy(chunk.extension.begin(), chunk.extension.end(), out.begin() + at + 32);
        std::copy(chunk.body.Data().begin(), chunk.body.Data().end(), out.begin() + at + h.headerSize);
        std::vector<uint32_t> slots;
        for (const auto& [offset, label] : chunk.body.Slots()) {
            // Targets and slots are both measured from the start of the chunk, not of the body or
            // file. Label offset 16 behind a 32-byte header is written as 48.
            const uint32_t target = h.headerSize + chunk.body.LabelOffset(label);
            WriteWord(out, at + h.headerSize + offset, target);
            slots.push_back(h.headerSize + offset);
        }
        if (!HasFixups(chunk)) continue;
        const uint32_t pofAt = static_cast<uint32_t>(out.size());
        const std::vector<uint8_t> table = slots.empty() ? std::vector<uint8_t>{} : EncodePofTable(slots);
        Header pof;
        pof.tag = "POF0";
        // Pads so that the chunk's end, not its size, falls on the alignment. At offset 64 with an
        // 8-byte table and alignment 64, the end moves from 104 to 128 and the size is 32.
        pof.size = RoundUp(uint64_t{pofAt} + 32 + table.size(), m_Alignment) - pofAt - 32;
        out.resize(pofAt + 32 + pof.size, 0);
        PutHeader(out, pofAt, pof);
        std::copy(table.begin(), table.end(), out.begin() + pofAt + 32);
    }
    Header end;
    end.tag = "EOFC";
    PutHeader(out, out.size(), end);
    return out;
}

uint32_t ChunkFileWriter::ChunkOffset(size_t index) const {
    uint32_t at = 0;
    // Builds the whole file and walks its headers, adding header size and data size per chunk and
    // once more for a POF0 chunk. An index equal to the chunk count lands on EOFC.
    const std::vector<uint8_t> bytes = Bytes();
    for (size_t i = 0; i < index; ++i) {
        at += ReadWord(bytes, at + 8) + ReadWord(bytes, at + 4);
        if (HasFixups(m_Chunks[i])) at += ReadWord(bytes, at + 8) + ReadWord(bytes, at + 4);
    }
    return at;
}

uint32_t ChunkFileWriter::EndOffset() const {
    return ChunkOffset(m_Chunks.size());
}

std::vector<uint8_t> MakeFils(const std::vector<FilsEntry>& files, uint32_t alignment) {
    const uint32_t fileHeader = RoundUp(32, alignment);
    std::vector<uint8_t> out;
    Header fils;
    fils.tag = "FILS";
    fils.headerSize = RoundUp(48, alignment);
    fils.child = fils.headerSize;
    // The header comes first in the file, so the total is summed before any entry is written.
    for (const FilsEntry& file : files) fils.size += fileHeader + RoundUp(file.bytes.size(), alignment);
    fils.sibling = fils.headerSize + fils.size;
    out.resize(fils.headerSize, 0);
    PutHeader(out, 0, fils);
    WriteWord(out, 32, static_cast<uint32_t>(files.size()));
    WriteWord(out, 36, 0xFFFFFFFFu);
    WriteWord(out, 40, alignment);
    for (const FilsEntry& file : files) {
        const uint32_t at = static_cast<uint32_t>(out.size());
        const uint32_t length = static_cast<uint32_t>(file.bytes.size());
        // The outer remainder turns a full alignment into 0 for lengths that already fit.
        // Alignment must not be 0 here.
        const uint32_t pad = (alignment - length % alignment) % alignment;
        Header h;
        h.tag = "FILE";
        // The size keeps the true length, and only the sibling offset includes the padding. Ten
        // bytes at alignment 16 give size 10 and sibling 48.
        h.size = length;
        h.headerSize = fileHeader;
        h.sibling = fileHeader + length + pad;
        out.resize(at + fileHeader + length + pad, 0);
        PutHeader(out, at, h);
        std::copy(file.bytes.begin(), file.bytes.end(), out.begin() + at + fileHeader);
    }
    std::vector<uint8_t> names;
    for (const FilsEntry& file : files) {
        if (file.name.empty()) {
            // An unnamed file still takes four zero bytes, which keeps the names in step with the
            // files.
            names.resize(names.size() + 4, 0);
            continue;
        }
        names.insert(names.end(), file.name.begin(), file.name.end());
        names.push_back(0);
        names.resize(RoundUp(names.size(), 4), 0);
    }
    const uint32_t nameAt = static_cast<uint32_t>(out.size());
    Header flnm;
    flnm.tag = "FLNM";
    flnm.headerSize = RoundUp(32, alignment);
    flnm.sibling = flnm.headerSize + RoundUp(names.size(), alignment);
    flnm.size = flnm.sibling - flnm.headerSize;
    out.resize(nameAt + flnm.sibling, 0);
    PutHeader(out, nameAt, flnm);
    std::copy(names.begin(), names.end(), out.begin() + nameAt + flnm.headerSize);
    out.resize(RoundUp(out.size(), alignment), 0);
    Header end;
    end.tag = "EOFC";
    PutHeader(out, out.size(), end);
    return out;
}

ArenaImage::ArenaImage(const std::vector<uint8_t>& bytes, uint32_t slack)
    : m_Size(static_cast<uint32_t>(bytes.size())) {
    // Exactly the image's bytes, so that a read past its end trips the sanitizer.
    const size_t total = std::max<size_t>(bytes.size() + slack, 1);
    // The total is at least 1, so an empty image also asks for real memory. Slack bytes follow the
    // image as zeros and are not counted in m_Size.
    m_Data = static_cast<uint8_t*>(VoMemAllocAligned(total, 32));
    if (m_Data == nullptr) throw std::runtime_error("no arena memory for a chunk image");
    std::memset(m_Data, 0, total);
    if (!bytes.empty()) std::memcpy(m_Data, bytes.data(), bytes.size());
}

ArenaImage::~ArenaImage() {
    VoMemFree(m_Data);
}

}  // namespace testsupport
