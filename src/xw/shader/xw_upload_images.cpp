#include "xw/shader/xw_upload_images.h"

#include <cstring>

namespace xwshader {

bool UploadImages::Key::operator==(const Key& other) const {
    return shader == other.shader && tables[0] == other.tables[0] && tables[1] == other.tables[1] &&
           bytes == other.bytes && std::memcmp(inputs.data(), other.inputs.data(), bytes) == 0;
}

size_t UploadImages::KeyHash::operator()(const Key& key) const {
    // Inputs are zero past their size, so whole words can be mixed.
    uint64_t h = reinterpret_cast<uintptr_t>(key.tables[0]) ^ (reinterpret_cast<uintptr_t>(key.tables[1]) << 1);
    const auto mix = [&h](uint64_t word) { h = (h ^ word) * 0x9E3779B97F4A7C15ull; };
    uint64_t word = 0;
    for (size_t i = 0; i < sizeof key.shader.m_Bytes; i += 8) {
        std::memcpy(&word, key.shader.m_Bytes + i, 8);
        mix(word);
    }
    for (size_t i = 0; i < key.bytes; i += 8) {
        std::memcpy(&word, key.inputs.data() + i, 8);
        mix(word);
    }
    return static_cast<size_t>(h ^ (h >> 31));
}

bool UploadImages::MakeKey(const XwShaderProgram* program, const void* inputs, size_t bytes, Key* key) {
    if (bytes > kMaxInputBytes) return false;
    key->shader = program->m_Key;
    key->tables[0] = program->m_VertexConstants;
    key->tables[1] = program->m_PixelConstants;
    key->bytes = static_cast<uint32_t>(bytes);
    key->inputs.fill(0);
    std::memcpy(key->inputs.data(), inputs, bytes);
    return true;
}

bool UploadImages::Recent::Matches(const XwShaderProgram* program, const void* inputs, size_t bytes) const {
    return image != nullptr && key.tables[0] == program->m_VertexConstants &&
           key.tables[1] == program->m_PixelConstants && key.bytes == bytes && key.shader == program->m_Key &&
           std::memcmp(key.inputs.data(), inputs, bytes) == 0;
}

const UploadImages::Image* UploadImages::Find(const XwShaderProgram* program, const void* inputs, size_t bytes) {
    if (bytes > kMaxInputBytes) return nullptr;
    for (const Recent& recent : m_Recent)
        if (recent.Matches(program, inputs, bytes)) return recent.image;
    Key key;
    MakeKey(program, inputs, bytes, &key);
    const auto found = m_Index.find(key);
    if (found == m_Index.end()) return nullptr;
    const Image* image = m_Slots[found->second].image.get();
    m_Recent[m_NextRecent] = Recent{key, image};
    m_NextRecent = (m_NextRecent + 1) % kRecent;
    return image;
}

void UploadImages::ForgetRecent() {
    m_Recent.fill(Recent{});
    m_NextRecent = 0;
}

const UploadImages::Image* UploadImages::Keep(const XwShaderProgram* program, const void* inputs, size_t bytes) {
    auto image = std::make_unique<Image>();
    for (const bool pixel : {false, true}) {
        const d3d9::ConstantShadow& shadow = pixel ? m_Capture.pixel : m_Capture.vertex;
        shadow.ForEachPendingRun([&](UINT start, UINT count) {
            image->runs.push_back({pixel, start, count});
            const auto* first = reinterpret_cast<const std::array<float, 4>*>(shadow.Values(start));
            image->values.insert(image->values.end(), first, first + count);
        });
    }
    Key key;
    if (!MakeKey(program, inputs, bytes, &key)) {
        // Inputs too large to keep: the capture is used this once.
        m_Spare = std::move(image);
        return m_Spare.get();
    }
    size_t at = m_Slots.size();
    if (at < kMaxImages) {
        m_Slots.emplace_back();
    } else {
        at = m_Oldest;
        m_Oldest = (m_Oldest + 1) % kMaxImages;
        m_Index.erase(*m_Slots[at].key);
        ForgetRecent();
    }
    const auto filed = m_Index.emplace(key, at).first;
    m_Slots[at] = Slot{&filed->first, std::move(image)};
    return m_Slots[at].image.get();
}

void UploadImages::Forget() {
    ForgetRecent();
    m_Index.clear();
    m_Slots.clear();
    m_Oldest = 0;
}

void UploadImages::Replay(const Image& image, d3d9::ConstantShadows* target) {
    size_t at = 0;
    for (const Run& run : image.runs) {
        (run.pixel ? target->pixel : target->vertex).Store(run.start, image.values[at].data(), run.count);
        at += run.count;
    }
}

}  // namespace xwshader
