// The registers one upload of a standard-shader variant writes, kept for the inputs it was made
// from: the same upload for another draw with the same inputs copies them instead of packing the
// uniforms member by member again. The registers written are exactly those the upload writes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/d3d9/d3dx_constant_shadow.h"
#include "xw/shader/xw_shader_program.h"

namespace xwshader {

class UploadImages {
public:
    // How many images one kind of upload keeps; past it the oldest is replaced. Replacing one at a
    // time keeps the images held (and the memory they take) at this count once it is reached,
    // instead of a count that falls to nothing at each clear and climbs again.
    static constexpr size_t kMaxImages = 256;

    // Stores into `target` what store() stores for the variant and these inputs (at most
    // kMaxInputBytes): the first time by calling it with the shadows it should store into, later by
    // copying what it stored then.
    template <typename Store>
    void Upload(const XwShaderProgram* program, const void* inputs, size_t bytes, d3d9::ConstantShadows* target,
                Store store) {
        const Image* image = Find(program, inputs, bytes);
        if (image == nullptr) {
            m_Capture.Discard();
            store(&m_Capture);
            image = Keep(program, inputs, bytes);
        }
        if (image != nullptr) Replay(*image, target);
    }
    void Forget();
    size_t Count() const { return m_Index.size(); }

    static constexpr size_t kMaxInputBytes = 96;

private:
    struct Key {
        XwShaderKey shader;
        const void* tables[2];  // a variant filed again gets new tables
        uint32_t bytes;
        std::array<uint8_t, kMaxInputBytes> inputs;
        bool operator==(const Key& other) const;
    };
    struct KeyHash {
        size_t operator()(const Key& key) const;
    };
    struct Run {
        bool pixel;
        uint32_t start;
        uint32_t count;
    };
    struct Image {
        std::vector<Run> runs;
        std::vector<std::array<float, 4>> values;
    };
    // An image found lately, with its key: tried before the index, as a frame's draws go back and
    // forth between a few variants with the same inputs.
    struct Recent {
        Key key;
        const Image* image = nullptr;
        bool Matches(const XwShaderProgram* program, const void* inputs, size_t bytes) const;
    };
    static constexpr size_t kRecent = 4;

    static bool MakeKey(const XwShaderProgram* program, const void* inputs, size_t bytes, Key* key);
    const Image* Find(const XwShaderProgram* program, const void* inputs, size_t bytes);
    void ForgetRecent();
    const Image* Keep(const XwShaderProgram* program, const void* inputs, size_t bytes);
    static void Replay(const Image& image, d3d9::ConstantShadows* target);

    // One kept image and the key it is filed under (in m_Index's node, which does not move).
    struct Slot {
        const Key* key = nullptr;
        std::unique_ptr<Image> image;
    };

    d3d9::ConstantShadows m_Capture;
    std::unique_ptr<Image> m_Spare;  // an image whose inputs were too large to keep
    std::vector<Slot> m_Slots;       // at most kMaxImages, replaced oldest first
    size_t m_Oldest = 0;             // the slot replaced next once all are in use
    std::unordered_map<Key, size_t, KeyHash> m_Index;  // key -> slot
    // Emptied whenever an image is dropped, so that none points at a freed image.
    std::array<Recent, kRecent> m_Recent{};
    size_t m_NextRecent = 0;  // the entry a new find replaces
};

}  // namespace xwshader
