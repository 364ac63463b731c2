// Texture containers: the scene layer's texture lists (KaTexture over one image chunk, a "DDM "
// or "PVMH" bank, or a "KTTB" binding table over a fixed bank), created at once and deferred
// with staged copies, and the effect runtime's texture lists over the same "DDM " packs or single
// images. Each accepted list is used: its records refreshed, units shared into surfaces, and
// every created texture read back level by level.
#include <cstring>

#include "datakit/image_file_writer.h"
#include "effect/core/draw/qm_texture_list.h"
#include "graphics_rig.h"
#include "scenegfx/texture/ka_texture.h"
#include "scenegfx/texture/ka_texture_system.h"
#include "scenegfx/texture/ka_texture_unit.h"
#include "xw/texture/xw_texture.h"

namespace fuzz_texture_container {

std::vector<uint8_t> Dds(D3DFORMAT format, uint32_t width, uint32_t height, uint32_t levels) {
    imagefile::DdsOptions options;
    options.format = format;
    options.width = width;
    options.height = height;
    options.levels = levels;
    return imagefile::WriteDds(options);
}

std::vector<uint8_t> Chunk(const char* tag, uint32_t headerBytes, const std::vector<uint8_t>& body) {
    std::vector<uint8_t> out(8 + headerBytes, 0);
    std::memcpy(out.data(), tag, 4);
    const auto size = static_cast<uint32_t>(headerBytes + body.size());
    std::memcpy(out.data() + 4, &size, 4);
    out.insert(out.end(), body.begin(), body.end());
    while (out.size() % 4 != 0) out.push_back(0);
    return out;
}

std::vector<uint8_t> Bank() {
    std::vector<imagefile::DdmEntry> entries(4);
    entries[0].bytes = Dds(D3DFMT_A8R8G8B8, 4, 4, 3);
    std::memcpy(entries[1].tag, "DSFN", 5);
    entries[1].bytes = {'a', '.', 'd', 'd', 's', 0, 0, 0};
    entries[2].bytes = Dds(D3DFMT_DXT1, 8, 8, 1);
    entries[3].bytes = Dds(D3DFMT_DXT5, 4, 4, 1);
    return imagefile::WriteDdm({"first", "second", "third"}, entries);
}

// "KTTB", then the index list's offset at 8: a count and that many unit indexes.
std::vector<uint8_t> BindingTable(const std::vector<uint32_t>& indexes) {
    std::vector<uint32_t> words = {VoMakeTag("KTTB"), 0, 12, static_cast<uint32_t>(indexes.size())};
    words.insert(words.end(), indexes.begin(), indexes.end());
    std::vector<uint8_t> out(words.size() * 4);
    std::memcpy(out.data(), words.data(), out.size());
    return out;
}

std::vector<FuzzSeed> Seeds() {
    const std::vector<uint8_t> dds = Dds(D3DFMT_X8R8G8B8, 4, 2, 2);
    std::vector<uint8_t> gbix = Chunk("GBIX", 8, {});
    const std::vector<uint8_t> pvrt = Chunk("PVRT", 0, dds);
    gbix.insert(gbix.end(), pvrt.begin(), pvrt.end());
    std::vector<uint8_t> pvmh = Bank();
    std::memcpy(pvmh.data(), "PVMH", 4);
    return {
        {"bank.ddm", Bank()},
        {"bank.pvm", pvmh},
        {"single.dds", dds},
        {"single.dsck", Chunk("DSCK", 8, Dds(D3DFMT_DXT3, 4, 8, 2))},
        {"gbix_pvrt.pvr", gbix},
        {"pack_tga.ddm", imagefile::WriteDdm({"t"}, {{"DSCK", imagefile::WriteTga(2, 2, 32, std::vector<uint8_t>(16, 7))}})},
        {"binding.kttb", BindingTable({2, 0, 1, 1})},
    };
}

uint32_t ReadList(KaTexture* list) {
    uint32_t sum = static_cast<uint32_t>(KaTextureApply(list));
    for (int32_t i = 0; i < list->GetCount(); ++i) {
        const XwTexture* record = list->GetRecord(i);
        if (record != nullptr) sum += fuzzgfx::ReadTextureLevels(xwGetRecordTexture(record));
        auto* surface = new KaTextureSurface(list, i);
        sum += static_cast<uint32_t>(surface->Prepare());
        surface->Release();
    }
    return sum;
}

// The fixed bank a binding table shares its units from.
KaTexture* BindingSource() {
    static const std::vector<uint8_t> bank = Bank();
    static std::vector<uint8_t> image = bank;
    // Never released: it lives for the process.
    static KaTexture* source = new KaTexture(image.data(), static_cast<uint32_t>(image.size()));
    return source;
}

void LoadSceneList(const uint8_t* data, uint32_t size, bool deferred) {
    KaTextureSystemSetDeferred(deferred ? 1 : 0);
    // The list writes the mip-count flag into the image it is given: a copy of exactly the input.
    std::vector<uint8_t> image(data, data + size);
    KaTexture* list = size >= 4 && std::memcmp(data, "KTTB", 4) == 0
                          ? new KaTexture(image.data(), size, BindingSource(), nullptr, 0)
                          : new KaTexture(image.data(), size);
    KaTextureSystemFinishAllPending();
    volatile uint32_t sink = list->IsUsable() ? ReadList(list) : 0;
    (void)sink;
    list->Release();
    KaTextureSystemSetDeferred(0);
}

void LoadEffectList(const uint8_t* data, uint32_t size) {
    QmTextureList list;
    if (list.LoadFromData(data, size, nullptr) != 1) return;
    volatile uint32_t sink = 0;
    for (uint32_t i = 0; i < list.GetCount(); ++i) {
        sink = sink + fuzzgfx::ReadTextureLevels(list.GetItem(i));
        const char* name = list.GetItemName(i);
        if (name != nullptr) sink = sink + static_cast<uint32_t>(std::strlen(name));
    }
}

void Run(const uint8_t* data, size_t size) {
    if (!fuzzgfx::Rig().ready || size > UINT32_MAX || BindingSource() == nullptr) return;
    const auto length = static_cast<uint32_t>(size);
    LoadSceneList(data, length, false);
    LoadSceneList(data, length, true);
    LoadEffectList(data, length);
    fuzzgfx::EndFrames();
}

}  // namespace fuzz_texture_container

VO_FUZZ_TARGET(texture_container)
