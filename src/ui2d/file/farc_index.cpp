#include "ui2d/file/farc_index.h"

#include <cstring>

#include "framework/base/vo_debug.h"
#include "util/byteorder/byte_order.h"
#include "util/string/string_util.h"

namespace {

// Deflate expands by at most about 1032 to 1; a larger inflated size cannot be what the member's
// bytes hold, and would only reserve a buffer the inflation never fills.
constexpr uint64_t kFarcInflateRatioLimit = 1032;

}  // namespace

uint32_t FarcReadBe32(const uint8_t* p) {
    prj::be_uint32 field;
    std::memcpy(&field, p, sizeof(field));
    return prj::swap32(field.value);
}

void FarcIndex::Reset() {
    m_Data = nullptr;
    m_Magic = 0;
    m_HeaderLength = 0;
    m_Reserved = 0;
    m_Parsed = false;
    m_Entries.clear();
}

bool FarcIndex::Parse(const void* data, uint64_t dataSize, uint64_t archiveSize) {
    Reset();
    m_Data = static_cast<const uint8_t*>(data);
    m_Parsed = true;
    if (m_Data == nullptr || dataSize < 8) {
        VoPrintError("FarcIndex: archive of %llu bytes has no header\n",
                     static_cast<unsigned long long>(dataSize));
        return false;
    }
    m_Magic = FarcReadBe32(m_Data);
    if (m_Magic != kFarcMagicStored && m_Magic != kFarcMagicCompressed) {
        VoPrintError("FarcIndex: not a farc archive (magic 0x%08X)\n", m_Magic);
        return false;
    }
    m_HeaderLength = FarcReadBe32(m_Data + 4);
    const uint64_t headerEnd = 8 + uint64_t{m_HeaderLength};
    if (headerEnd > dataSize || headerEnd > archiveSize) {
        VoPrintError("FarcIndex: header of %u bytes runs past the archive's %llu bytes\n", m_HeaderLength,
                     static_cast<unsigned long long>(archiveSize < dataSize ? archiveSize : dataSize));
        m_HeaderLength = 0;
        return false;
    }
    if (m_HeaderLength >= 4) m_Reserved = FarcReadBe32(m_Data + 8);

    const bool compressed = m_Magic == kFarcMagicCompressed;
    const uint64_t fieldBytes = compressed ? 12 : 8;
    std::vector<FarcEntry> entries;
    for (uint64_t p = 4; p < m_HeaderLength;) {
        const char* name = reinterpret_cast<const char*>(m_Data + 8 + p);
        const void* nul = std::memchr(name, '\0', static_cast<size_t>(m_HeaderLength - p));
        if (nul == nullptr) {
            VoPrintError("FarcIndex: member name at header byte %llu has no end\n",
                         static_cast<unsigned long long>(p));
            return false;
        }
        const uint64_t nameLength = static_cast<const char*>(nul) - name;
        const uint64_t fields = p + nameLength + 1;
        if (fields + fieldBytes > m_HeaderLength) {
            VoPrintError("FarcIndex: entry of member %.64s runs past the header\n", name);
            return false;
        }
        FarcEntry entry;
        std::memset(&entry, 0, sizeof(entry));
        prj::UtilStrlcpy(entry.name, name, kFarcNameSize);
        const uint8_t* f = m_Data + 8 + fields;
        entry.offset = FarcReadBe32(f);
        entry.storedSize = FarcReadBe32(f + 4);
        entry.inflatedSize = compressed ? FarcReadBe32(f + 8) : 0;
        if (uint64_t{entry.offset} + entry.storedSize > archiveSize) {
            VoPrintError("FarcIndex: member %s (offset %u, %u bytes) lies outside the archive's %llu bytes\n",
                         entry.name, entry.offset, entry.storedSize,
                         static_cast<unsigned long long>(archiveSize));
            return false;
        }
        if (uint64_t{entry.inflatedSize} > uint64_t{entry.storedSize} * kFarcInflateRatioLimit) {
            VoPrintError("FarcIndex: member %s says its %u stored bytes inflate to %u\n", entry.name, entry.storedSize,
                         entry.inflatedSize);
            return false;
        }
        entries.push_back(entry);
        p = fields + fieldBytes;
    }
    m_Entries = std::move(entries);
    return true;
}

int32_t FarcIndex::Find(const char* name) const {
    if (name == nullptr) return -1;
    for (size_t i = 0; i < m_Entries.size(); ++i) {
        if (std::strcmp(m_Entries[i].name, name) == 0) return static_cast<int32_t>(i);
    }
    return -1;
}
