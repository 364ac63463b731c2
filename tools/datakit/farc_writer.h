// Writers of the 2D layer's data files: farc archives, the sprite database and sprite.bin, with
// options that damage them for the corrupt-input cases.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

struct FarcMember {
    FarcMember() = default;
    FarcMember(std::string memberName, std::string memberData, bool compressMember = false)
        : name(std::move(memberName)), data(std::move(memberData)), compress(compressMember) {}

    std::string name;
    std::string data;
    bool compress = false;  // gzip member (the archive becomes "FArC")
    // Damage: bytes stored in place of the gzip member, and the inflated size written.
    std::optional<std::string> storedOverride;
    std::optional<uint32_t> inflatedSizeOverride;
    std::optional<uint32_t> offsetOverride;
    std::optional<uint32_t> storedSizeOverride;
};

struct FarcOptions {
    bool compressedMagic = false;  // "FArC" even when no member is compressed
    bool badMagic = false;
    int64_t headerLengthDelta = 0;
    bool dropLastNul = false;      // the last name runs to the header's end
    uint32_t cutFieldsOfLast = 0;  // header ends this many bytes into the last entry's fields
};

std::string BuildFarc(const std::vector<FarcMember>& members, const FarcOptions& options = {});

struct SpriteRecordSpec {
    uint32_t textureIndex = 0;
    float x = 0, y = 0, width = 0, height = 0;
};

struct SpriteBinOptions {
    std::optional<uint32_t> countOverride;
    std::optional<uint32_t> tableOffsetOverride;
    std::optional<uint32_t> lastRecordOffsetOverride;
};

std::string BuildSpriteBin(const std::vector<SpriteRecordSpec>& records,
                           const SpriteBinOptions& options = {});

struct SprDbItem {
    uint32_t localId = 0;
    std::string name;
};

struct SprDbSet {
    uint32_t setId = 0;
    std::string name;
    std::string fileName;
    std::vector<SprDbItem> sprites;
    std::vector<SprDbItem> textures;
};

struct SprDbOptions {
    std::optional<uint32_t> setCountOverride;
    std::optional<uint32_t> setTableOffsetOverride;
    std::optional<uint32_t> firstSpriteCountOverride;  // count of the first set's sprite list
    std::optional<uint32_t> firstSpriteItemsOffsetOverride;
    std::optional<uint32_t> firstSetNameOffsetOverride;
    std::optional<uint32_t> firstSpriteNameOffsetOverride;
    bool dropFinalNul = false;  // the file ends inside the last string
};

std::string BuildSpriteDatabase(const std::vector<SprDbSet>& sets, const SprDbOptions& options = {});

// A w x h A8R8G8B8 DDS image as member bytes.
std::string DdsMember(uint32_t width, uint32_t height);

// A set archive with the members "sprite.bin" and "texture.farc".
std::string BuildSpriteSetArchive(const std::string& spriteBin, const std::string& textureFarc);

}  // namespace testsupport
