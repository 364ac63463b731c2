/*
 * Builds farc archives, sprite.bin files and the sprite database as byte strings, with overrides
 * that damage chosen fields. Archive numbers are big-endian, while the two sprite formats are
 * little-endian. BuildFarc works out its sizes before writing, whereas the database writer
 * reserves its tables and patches offsets in as strings and lists are appended. A complete sprite
 * set is a BuildFarc archive holding a sprite.bin and a nested texture archive.
 */
#include "datakit/farc_writer.h"

#include <cstring>

#include "datakit/image_file_writer.h"
#include "util/gzip/gzip.h"

namespace testsupport {
namespace {

void PutBe32(std::string* out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out->push_back(static_cast<char>((value >> shift) & 0xFF));
}

void PutLe32(std::string* out, uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) out->push_back(static_cast<char>((value >> shift) & 0xFF));
}

// Overwrites four bytes that must already exist, so callers resize the string before patching it.
void SetLe32(std::string* out, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) (*out)[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

void PutFloat(std::string* out, float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    PutLe32(out, bits);
}

std::string Gzip(const std::string& data) {
    // Gzip output can be larger than short or random input, hence the extra room. length goes in
    // as the capacity and is read back as the size to keep.
    std::string out(data.size() + 256, '\0');
    uint32_t length = static_cast<uint32_t>(out.size());
    prj::gzip_compress(out.data(), &length, data.data(), static_cast<uint32_t>(data.size()));
    out.resize(length);
    return out;
}

}  // namespace

std::string BuildFarc(const std::vector<FarcMember>& members, const FarcOptions& options) {
    // One compressed member switches the whole archive to "FArC", which gives every entry a third
    // field.
    bool compressed = options.compressedMagic;
    for (const FarcMember& member : members) compressed = compressed || member.compress;

    std::vector<std::string> stored;
    for (const FarcMember& member : members) {
        if (member.storedOverride) {
            stored.push_back(*member.storedOverride);
        } else {
            stored.push_back(member.compress ? Gzip(member.data) : member.data);
        }
    }
    const uint32_t fieldBytes = compressed ? 12 : 8;
    // Starts at 4 for the word between the length field and the entries. A single plain member
    // named "a.bin" gives 4 + 5 + 1 + 8 = 18, so its data starts at 8 + 18 = 26.
    uint32_t headerLength = 4;
    for (const FarcMember& member : members)
        headerLength += static_cast<uint32_t>(member.name.size()) + 1 + fieldBytes;

    // Bytes cut from the end of the entry list. dropLastNul takes the last entry's fields and the
    // NUL, and wins over cutFieldsOfLast. The latter counts the field bytes to keep, from 1 to
    // fieldBytes: keeping 4 of 8 removes 4.
    uint32_t removed = 0;
    if (!members.empty() && options.dropLastNul) removed = fieldBytes + 1;
    if (!members.empty() && !options.dropLastNul && options.cutFieldsOfLast != 0) {
        removed = fieldBytes - options.cutFieldsOfLast;
    }
    std::string entries;
    // The cut is already subtracted here, so the written offsets match where the data lands in the
    // shortened file.
    uint32_t offset = 8 + headerLength - removed;
    for (size_t i = 0; i < members.size(); ++i) {
        const FarcMember& member = members[i];
        entries += member.name;
        entries.push_back('\0');
        PutBe32(&entries, member.offsetOverride.value_or(offset));
        PutBe32(&entries, member.storedSizeOverride.value_or(static_cast<uint32_t>(stored[i].size())));
        if (compressed) {
            // A plain member inside a "FArC" archive is written with an inflated size of 0.
            const uint32_t inflated = member.compress ? static_cast<uint32_t>(member.data.size()) : 0;
            PutBe32(&entries, member.inflatedSizeOverride.value_or(inflated));
        }
        // Follows the bytes really stored, so an overridden offset or size in one entry does not
        // move the members after it.
        offset += static_cast<uint32_t>(stored[i].size());
    }
    // Dropping the last NUL lets the last name run to the header's end.
    entries.resize(entries.size() - removed);
    headerLength -= removed;

    std::string out = options.badMagic ? "FArx" : (compressed ? "FArC" : "FArc");
    // The delta falsifies only the written length; entries and data stay in place.
    PutBe32(&out, static_cast<uint32_t>(int64_t{headerLength} + options.headerLengthDelta));
    PutBe32(&out, 1);  // the word the reader skips
    out += entries;
    for (const std::string& data : stored) out += data;
    return out;
}

std::string BuildSpriteBin(const std::vector<SpriteRecordSpec>& records, const SpriteBinOptions& options) {
    const uint32_t count = static_cast<uint32_t>(records.size());
    const uint32_t tableOffset = 12;
    std::string out;
    PutLe32(&out, 0);
    PutLe32(&out, options.countOverride.value_or(count));
    PutLe32(&out, options.tableOffsetOverride.value_or(tableOffset));
    // With two records the offset table fills bytes 12 to 19, and the 48-byte records start at 20
    // and 68.
    const uint32_t firstRecord = tableOffset + 4 * count;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t at = firstRecord + 48 * i;
        // Only the table entry is redirected; the last record is still written at its regular
        // place.
        if (i + 1 == count && options.lastRecordOffsetOverride) at = *options.lastRecordOffsetOverride;
        PutLe32(&out, at);
    }
    for (const SpriteRecordSpec& record : records) {
        PutLe32(&out, record.textureIndex);
        for (int i = 0; i < 6; ++i) PutLe32(&out, 0xABAB0000u + static_cast<uint32_t>(i));
        PutFloat(&out, record.x);
        PutFloat(&out, record.y);
        PutFloat(&out, record.width);
        PutFloat(&out, record.height);
        PutLe32(&out, 0);
    }
    return out;
}

std::string BuildSpriteDatabase(const std::vector<SprDbSet>& sets, const SprDbOptions& options) {
    // Layout: header, set table, then per set its two list headers, items and strings.
    std::string out;
    PutLe32(&out, options.setCountOverride.value_or(static_cast<uint32_t>(sets.size())));
    PutLe32(&out, options.setTableOffsetOverride.value_or(8));
    const size_t table = out.size();
    // Reserves 20 bytes per set: id, name offset, file name offset and the offsets of the sprite
    // and texture lists. They are filled in below once the targets have a position.
    out.resize(table + 20 * sets.size(), '\0');
    auto addString = [&out](const std::string& text) {
        const uint32_t at = static_cast<uint32_t>(out.size());
        out += text;
        out.push_back('\0');
        return at;
    };
    for (size_t s = 0; s < sets.size(); ++s) {
        const SprDbSet& set = sets[s];
        const size_t entry = table + 20 * s;
        SetLe32(&out, entry, set.setId);
        SetLe32(&out, entry + 4, addString(set.name));
        SetLe32(&out, entry + 8, addString(set.fileName));
        for (int list = 0; list < 2; ++list) {
            const std::vector<SprDbItem>& items = list == 0 ? set.sprites : set.textures;
            const uint32_t header = static_cast<uint32_t>(out.size());
            SetLe32(&out, entry + 12 + 4 * list, header);
            PutLe32(&out, static_cast<uint32_t>(items.size()));
            PutLe32(&out, header + 8);
            // All item slots are reserved before any name is appended, which keeps them contiguous
            // at 8 bytes each with the names after them.
            out.resize(out.size() + 8 * items.size(), '\0');
            for (size_t i = 0; i < items.size(); ++i) {
                SetLe32(&out, header + 8 + 8 * i, items[i].localId);
                SetLe32(&out, header + 12 + 8 * i, addString(items[i].name));
            }
            // The overrides come after the list is complete, so they replace correct values and
            // leave the rest of the layout alone.
            if (s == 0 && list == 0) {
                if (options.firstSpriteCountOverride)
                    SetLe32(&out, header, *options.firstSpriteCountOverride);
                if (options.firstSpriteItemsOffsetOverride) {
                    SetLe32(&out, header + 4, *options.firstSpriteItemsOffsetOverride);
                }
                // Without items there is no name offset at header + 12, and the write would hit
                // other data or run past the end.
                if (options.firstSpriteNameOffsetOverride && !items.empty()) {
                    SetLe32(&out, header + 12, *options.firstSpriteNameOffsetOverride);
                }
            }
        }
        if (s == 0 && options.firstSetNameOffsetOverride)
            SetLe32(&out, entry + 4, *options.firstSetNameOffsetOverride);
    }
    if (options.dropFinalNul && !out.empty() && out.back() == '\0') out.pop_back();
    return out;
}

std::string BuildSpriteSetArchive(const std::string& spriteBin, const std::string& textureFarc) {
    // Both members are stored uncompressed, so the outer archive gets the "FArc" magic whatever
    // the inner one uses.
    return BuildFarc({{"sprite.bin", spriteBin}, {"texture.farc", textureFarc}});
}

std::string DdsMember(uint32_t width, uint32_t height) {
    imagefile::DdsOptions options;
    options.width = width;
    options.height = height;
    const std::vector<uint8_t> dds = imagefile::WriteDds(options);
    return std::string(dds.begin(), dds.end());
}

}  // namespace testsupport
