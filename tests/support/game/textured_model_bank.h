// Bank lists of small textured models: the cube model with its own texture list, written with the
// container writer, after a 4x4 texture entry and the table that hands that texture to the model.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/data_mgr.h"
#include "game/job_mgr.h"
#include "scenegfx/texture/ka_texture_system.h"
#include "support/game/bank_fixture.h"
#include "datakit/image_file_writer.h"
#include "datakit/xw_container_writer.h"

namespace testsupport {

// A 4x4 texture image (every pixel byte `fill`) as a bank's texture entry.
inline Bytes BankTextureEntry(uint8_t fill = 0x80, D3DFORMAT format = D3DFMT_A8R8G8B8) {
    imagefile::DdsOptions options;
    options.fill = fill;
    options.format = format;
    return BankEntry("KTEX", imagefile::WriteDds(options));
}

// The cube model with a texture list of `count` entries ahead of the cube's own (the first list
// is the model's); objectFlags and childOffset as WriteCubeChunks takes them.
inline Bytes TextureListModel(int32_t count, uint32_t objectFlags = 0x3, float childOffset = 2.0f) {
    XwContainerWriter w;
    w.BeginChunk("XZTL");
    w.I32(count);
    w.Ptr("entries");
    w.Label("entries");
    for (int32_t i = 0; i < count; ++i) {
        w.U32(0x200);
        w.U32(0);
        w.I16(7);
        w.I16(7);
        w.U32(0);
        w.U32(0);
    }
    w.EndChunk();
    WriteCubeChunks(w, objectFlags, 0, childOffset);
    return w.Build();
}

// A list holding one model whose texture list is the list's one image (count 1) or empty (0).
inline std::vector<Bytes> TexturedModelList(int32_t count, uint8_t fill = 0x80, D3DFORMAT format = D3DFMT_A8R8G8B8) {
    const std::vector<uint32_t> refs(static_cast<size_t>(count), 0);
    return {BankTextureEntry(fill, format), BankEntry("KMDL", TextureListModel(count)), BankEntry("KTTB", TablePayload(refs))};
}

// Writes the bank into the folder and loads it; texture entries wait for their textures, which the
// program's pump creates.
inline void LoadBankNow(BankFolder& folder, int32_t bank, const BankLists& lists) {
    folder.Write(bank, lists);
    JobMgr_RequestLoadBank(bank, 0, 1);
    for (int32_t frame = 0; frame < 1000 && JobMgr_GetPendingCount() > 0; ++frame) {
        folder.Frame();
        KaTextureSystemFinishAllPending();
    }
    ASSERT_TRUE(DataMgr_IsBankLoaded(bank)) << bank << " " << folder.Text();
}

}  // namespace testsupport
