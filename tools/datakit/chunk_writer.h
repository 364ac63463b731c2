// Fixture writer for the effect runtime's chunk files: chunks with 32-byte headers, pointer slots
// named by label and listed in a "POF0" table after their chunk, the closing "EOFC", and the
// "FILS" container with its "FILE" chunks and "FLNM" name list. Independent of the runtime's own
// table writer, so the two check each other.
//
// Usage:
//   ChunkFileWriter w(16);
//   ChunkBody& b = w.Add("PFRC").body;
//   b.Word(0x77CE54B1); b.Pointer("entries"); b.Word(1);
//   b.Label("entries"); ...
//   ArenaImage image(w.Bytes());   // in arena memory, ready for the readers to relocate in place
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

// One chunk's body. Offsets are from the start of the body; a pointer slot is written as the
// offset of its label from the start of the chunk header, the form the file stores.
class ChunkBody {
public:
    uint32_t Size() const { return static_cast<uint32_t>(m_Data.size()); }
    // Each appender returns the body offset of what it wrote.
    uint32_t Word(uint32_t value);
    uint32_t Float(float value);
    uint32_t Bytes(const void* data, size_t size);
    uint32_t Text(const std::string& text);  // with its terminating zero
    uint32_t Zeros(uint32_t count);
    void Align(uint32_t alignment);
    // Names the current end of the body.
    void Label(const std::string& name);
    // Appends a pointer slot to a label (defined before or after); "" is a null pointer, which
    // gets no fix-up entry.
    uint32_t Pointer(const std::string& label);
    // Makes the word at offset a pointer slot to the label.
    void PointerAt(uint32_t offset, const std::string& label);
    void SetWord(uint32_t offset, uint32_t value);

    // Body offset of a label; throws for an unknown one.
    uint32_t LabelOffset(const std::string& name) const;
    const std::vector<uint8_t>& Data() const { return m_Data; }
    // (body offset, label) of every non-null slot, in order of registration.
    const std::vector<std::pair<uint32_t, std::string>>& Slots() const { return m_Slots; }

private:
    std::vector<uint8_t> m_Data;
    std::vector<std::pair<std::string, uint32_t>> m_Labels;
    std::vector<std::pair<uint32_t, std::string>> m_Slots;
};

enum class Fixups { Auto, Always, Never };

struct ChunkSpec {
    std::string tag;
    ChunkBody body;
    std::vector<uint8_t> extension;  // header bytes from offset 32 on
    Fixups fixups = Fixups::Auto;    // Auto: a "POF0" chunk when the body has pointer slots
    uint32_t flags = 0;
    uint32_t transform = 0;
    uint32_t transformParam = 0;
};

// Lays chunks out as the runtime's writers do with alignment A: header size 32 (+ extension)
// rounded up to A, body padded to A, the "POF0" chunk grown so the next chunk starts at a multiple
// of A, and the end chunk last.
class ChunkFileWriter {
public:
    explicit ChunkFileWriter(uint32_t alignment = 16) : m_Alignment(alignment) {}
    ChunkSpec& Add(const std::string& tag);
    ChunkSpec& Chunk(size_t index) { return m_Chunks[index]; }

    std::vector<uint8_t> Bytes() const;
    // File offset of the header of chunk `index` (its "POF0" chunk follows it).
    uint32_t ChunkOffset(size_t index) const;
    // File offset of the end chunk.
    uint32_t EndOffset() const;

private:
    uint32_t m_Alignment;
    std::deque<ChunkSpec> m_Chunks;
};

// A "POF0" table for slot offsets (from the fixed chunk's header, any order): length word,
// entries of 1, 2 or 4 bytes, zero padding to a multiple of 4.
std::vector<uint8_t> EncodePofTable(std::vector<uint32_t> slotOffsets);

struct FilsEntry {
    std::string name;  // "" writes 4 zero bytes in "FLNM"
    std::vector<uint8_t> bytes;
};
// A "FILS" container of the given files, ending with "EOFC".
std::vector<uint8_t> MakeFils(const std::vector<FilsEntry>& files, uint32_t alignment = 16);

// Little-endian word access on byte vectors, for tests that damage or inspect files.
uint32_t ReadWord(const std::vector<uint8_t>& bytes, size_t offset);
void WriteWord(std::vector<uint8_t>& bytes, size_t offset, uint32_t value);

// A copy in arena memory (VoMemAlloc, 32-byte aligned), freed with the object; `slack` zero bytes
// follow the copy.
class ArenaImage {
public:
    explicit ArenaImage(const std::vector<uint8_t>& bytes, uint32_t slack = 0);
    ~ArenaImage();
    ArenaImage(const ArenaImage&) = delete;
    ArenaImage& operator=(const ArenaImage&) = delete;

    uint8_t* data() const { return m_Data; }
    uint32_t size() const { return m_Size; }
    template <class T>
    T* at(uint32_t offset) const {
        return reinterpret_cast<T*>(m_Data + offset);
    }
    std::vector<uint8_t> bytes() const { return std::vector<uint8_t>(m_Data, m_Data + m_Size); }

private:
    uint8_t* m_Data = nullptr;
    uint32_t m_Size = 0;
};

}  // namespace testsupport
