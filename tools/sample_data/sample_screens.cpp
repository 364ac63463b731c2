// The 2D screens: one animation scene for every scene the slot table names, each layer a coloured
// rectangle drawn with a sprite of its set's sprite sheet; the sprite sets the boot loads, the
// HUD's set with a font sheet of the set's bitmap font besides.
#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>

#include "datakit/aet_writer.h"
#include "datakit/farc_writer.h"
#include "datakit/image_file_writer.h"
#include "sample_data/sample_font.h"
#include "sample_data/sample_set.h"
#include "ui/hud/hud_digits.h"
#include "ui2d/anim/a2d_slots.h"
#include "ui2d/sprite/sprite_database.h"

namespace sampledata {

namespace {

using namespace testsupport;

constexpr uint32_t kSpriteSetCount = 20;
constexpr uint32_t kHudFontSet = ui::kHudFontA >> kSpriteIdShift;
static_assert(ui::kHudFontS >> kSpriteIdShift == kHudFontSet && ui::kHudPlusSign >> kSpriteIdShift == kHudFontSet,
              "the HUD's fonts share one sprite set");
// Each sprite sheet is a strip of square colour cells, one sprite per cell.
constexpr uint32_t kCellSize = 8;
constexpr uint32_t kCellCount = 8;
// The logo's scene ends its mode; every other scene outlasts the screen that shows it (the title
// and the ranking hold theirs for about 11 seconds).
constexpr int32_t kLogoSlot = 72;
constexpr float kLogoFrames = 120.0f;
constexpr float kSceneFrames = 720.0f;
constexpr float kFadeInFrames = 30.0f;
constexpr float kLayoutWidth = 1920.0f;
constexpr float kLayoutHeight = 1080.0f;

struct Rgb {
    uint8_t r, g, b;
};

// A plain palette; set s shifts it so that neighbouring sets differ.
Rgb CellColour(uint32_t set, uint32_t cell) {
    static constexpr Rgb kPalette[] = {{220, 60, 50},  {240, 170, 40}, {80, 190, 80},  {50, 140, 220},
                                       {150, 80, 200}, {230, 230, 230}, {40, 200, 190}, {240, 110, 170},
                                       {120, 120, 60}, {90, 60, 40},   {200, 220, 90}};
    constexpr size_t count = sizeof(kPalette) / sizeof(kPalette[0]);
    return kPalette[(set * 3 + cell) % count];
}

// An A8R8G8B8 DDS strip of kCellCount cells of set `set`'s colours.
std::string SpriteSheet(uint32_t set) {
    imagefile::DdsOptions options;
    options.width = kCellSize * kCellCount;
    options.height = kCellSize * kCellCount;
    std::vector<uint8_t> dds = imagefile::WriteDds(options);
    constexpr size_t kHeaderSize = 128;
    const size_t pixels = static_cast<size_t>(options.width) * options.height;
    if (dds.size() < kHeaderSize + pixels * 4) throw std::runtime_error("unexpected DDS size");
    for (size_t i = 0; i < pixels; ++i) {
        const Rgb c = CellColour(set, static_cast<uint32_t>(i % options.width) / kCellSize);
        uint8_t* p = &dds[kHeaderSize + i * 4];
        p[0] = c.b, p[1] = c.g, p[2] = c.r, p[3] = 255;
    }
    return std::string(dds.begin(), dds.end());
}

// The font sheet: every glyph of the bitmap font, white on clear, in cells of kFontCell pixels
// kFontColumns to a row, in the font's order.
constexpr uint32_t kFontCell = 8;
constexpr uint32_t kFontColumns = 16;
constexpr uint32_t kFontSheetWidth = kFontCell * kFontColumns;
constexpr uint32_t kFontSheetHeight = 32;

struct FontCellPlace {
    uint32_t x, y;
};

FontCellPlace FontCell(size_t index) {
    return {static_cast<uint32_t>(index % kFontColumns) * kFontCell,
            static_cast<uint32_t>(index / kFontColumns) * kFontCell};
}

std::string FontSheet() {
    const std::string& characters = FontCharacters();
    if (FontCell(characters.size() - 1).y + kFontCell > kFontSheetHeight)
        throw std::runtime_error("the font sheet is too small");
    imagefile::DdsOptions options;
    options.width = kFontSheetWidth;
    options.height = kFontSheetHeight;
    std::vector<uint8_t> dds = imagefile::WriteDds(options);
    constexpr size_t kHeaderSize = 128;
    if (dds.size() < kHeaderSize + size_t{kFontSheetWidth} * kFontSheetHeight * 4)
        throw std::runtime_error("unexpected DDS size");
    std::fill(dds.begin() + kHeaderSize, dds.end(), uint8_t{0});
    for (size_t index = 0; index < characters.size(); ++index) {
        const FontCellPlace cell = FontCell(index);
        for (int32_t y = 0; y < kGlyphHeight; ++y) {
            for (int32_t x = 0; x < kGlyphWidth; ++x) {
                if (!FontPixel(characters[index], x, y)) continue;
                const size_t at = (size_t{cell.y} + y) * kFontSheetWidth + cell.x + 1 + x;
                std::fill_n(&dds[kHeaderSize + at * 4], 4, uint8_t{255});
            }
        }
    }
    return std::string(dds.begin(), dds.end());
}

// The sprites the HUD shows its numbers with: font A's digits and plus sign, font S's digits.
void AddHudFont(SprDbSet& entry, std::vector<SpriteRecordSpec>& records, uint32_t textureIndex) {
    const auto addGlyph = [&](uint32_t spriteId, char c, const std::string& name) {
        const size_t index = FontCharacters().find(c);
        if (index == std::string::npos) throw std::runtime_error(std::string("the sample font has no ") + c);
        const FontCellPlace cell = FontCell(index);
        entry.sprites.push_back({spriteId & kSpriteLocalMask, entry.name + "_" + name});
        records.push_back({textureIndex, float(cell.x), float(cell.y), float(kFontCell), float(kFontCell)});
    };
    for (uint32_t digit = 0; digit < 10; ++digit)
        addGlyph(ui::kHudFontA + digit, char('0' + digit), "FONT_A_" + std::to_string(digit));
    addGlyph(ui::kHudPlusSign, '+', "FONT_A_PLUS");
    for (uint32_t digit = 0; digit < 10; ++digit)
        addGlyph(ui::kHudFontS + digit, char('0' + digit), "FONT_S_" + std::to_string(digit));
}

std::string SetNumber(uint32_t set) {
    return (set < 10 ? "0" : "") + std::to_string(set);
}

void WriteSpriteSets(SampleWriter& out) {
    std::vector<SprDbSet> sets;
    for (uint32_t set = 0; set < kSpriteSetCount; ++set) {
        SprDbSet entry;
        entry.setId = set;
        entry.name = "SPR_SAMPLE_" + SetNumber(set);
        entry.fileName = "spr_sample_" + SetNumber(set) + ".farc";
        std::vector<SpriteRecordSpec> records;
        for (uint32_t cell = 0; cell < kCellCount; ++cell) {
            entry.sprites.push_back({cell, entry.name + "_CELL" + std::to_string(cell)});
            records.push_back({0, float(cell * kCellSize), 0.0f, float(kCellSize), float(kCellSize)});
        }
        entry.textures.push_back({kTextureIdBit, entry.name + "_SHEET"});
        std::vector<FarcMember> images = {{"sheet.dds", SpriteSheet(set)}};
        if (set == kHudFontSet) {
            AddHudFont(entry, records, static_cast<uint32_t>(entry.textures.size()));
            entry.textures.push_back({kTextureIdBit | 1u, entry.name + "_FONT"});
            images.push_back({"font.dds", FontSheet()});
        }
        const std::string textures = BuildFarc(images);
        out.Write("fs/sprite/" + entry.fileName, BuildSpriteSetArchive(BuildSpriteBin(records), textures));
        sets.push_back(std::move(entry));
    }
    out.Write("fs/sprite/sprdb.bin", BuildSpriteDatabase(sets));
}

std::string ReadText(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) throw std::runtime_error("cannot read " + path.string());
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// The layer a slot plays: a small mark of one sprite (the scene's first one taller), placed by
// its order in the scene on a 4 x 3 grid, faded in over the first half second. The marks stay
// small so that the scenes shown over the stage leave its 3D view visible.
constexpr float kMarkScaleX = 8.0f;
constexpr float kMarkScaleY = 6.0f;

AetLayerSpec SlotLayer(uint32_t layerId, int32_t video, size_t order, float frames) {
    AetLayerSpec layer;
    layer.name = "LAYER_" + std::to_string(layerId);
    layer.id = layerId;
    layer.endFrame = frames;
    layer.source = video;
    const float columns = 4.0f;
    const float column = float(order % 4), row = float((order / 4) % 3);
    layer.transform.anchorX = Const(kCellSize / 2.0f);
    layer.transform.anchorY = Const(kCellSize / 2.0f);
    layer.transform.positionX = Const(kLayoutWidth * (column + 0.5f) / columns);
    layer.transform.positionY = Const(kLayoutHeight * (row + 0.5f) / 3.0f);
    layer.transform.scaleX = Const(kMarkScaleX);
    layer.transform.scaleY = Const(order == 0 ? 2.0f * kMarkScaleY : kMarkScaleY);
    layer.transform.opacity = Keys({0.0f, kFadeInFrames}, {0.0f, 1.0f}, {0.0f, 0.0f});
    return layer;
}

AetSceneSpec SampleScene(uint32_t setId, uint32_t sceneId, const std::set<uint32_t>& layerIds, float frames) {
    AetSceneSpec scene;
    scene.endFrame = frames;
    for (uint32_t cell = 0; cell < kCellCount; ++cell) {
        AetVideoSpec video;
        video.width = kCellSize, video.height = kCellSize;
        video.sprites = {(setId << 17) | ((sceneId + cell) % kCellCount)};
        scene.videos.push_back(video);
    }
    AetCompositionSpec root;
    size_t order = 0;
    for (uint32_t layerId : layerIds) {
        root.layers.push_back(SlotLayer(layerId, static_cast<int32_t>(order % kCellCount), order, frames));
        ++order;
    }
    if (root.layers.empty()) root.layers.push_back(SlotLayer(0, 0, 0, frames));
    scene.compositions = {root};
    return scene;
}

void WriteAnimationSets(SampleWriter& out) {
    uint32_t layers[kA2dSlotCount];
    const std::string table = ReadText(out.Folder() / kA2dSlotLayerTablePath);
    if (!A2dMgr_ParseSlotLayers(table.data(), table.size(), layers))
        throw std::runtime_error(std::string("the slot table ") + kA2dSlotLayerTablePath + " does not parse");
    A2dMgr_FillSlotScenes();
    // set -> scene -> the layer ids its slots play
    std::map<uint32_t, std::map<uint32_t, std::set<uint32_t>>> scenes;
    for (int32_t slot = 0; slot < kA2dSlotCount; ++slot) {
        const A2dSlotDef* def = A2dMgr_GetSlotDef(slot);
        const uint32_t id = static_cast<uint32_t>(def->sceneId);
        std::set<uint32_t>& ids = scenes[id >> 16][id & 0xFFFFu];
        if (layers[slot] != 0xFFFFFFFFu) ids.insert(layers[slot]);
    }
    const uint32_t logoScene = static_cast<uint32_t>(A2dMgr_GetSlotDef(kLogoSlot)->sceneId);
    std::vector<AetDbSet> entries;
    for (const auto& [setId, setScenes] : scenes) {
        AetDbSet entry{setId, "AET_SAMPLE_" + SetNumber(setId), "aet_sample_" + SetNumber(setId) + ".farc", 0, {}};
        std::vector<AetSceneSpec> specs;
        for (const auto& [sceneId, layerIds] : setScenes) {
            entry.scenes.push_back({sceneId, entry.name + "_SCENE" + std::to_string(sceneId)});
            const bool logo = ((setId << 16) | sceneId) == logoScene;
            specs.push_back(SampleScene(setId, sceneId, layerIds, logo ? kLogoFrames : kSceneFrames));
        }
        out.Write("fs/auth2d/" + entry.fileName, BuildAetSetArchive(BuildAetBin(specs).bytes));
        entries.push_back(std::move(entry));
    }
    out.Write("fs/auth2d/aetdb.bin", BuildAetDatabase(entries));
}

}  // namespace

void WriteScreens(SampleWriter& out) {
    WriteSpriteSets(out);
    WriteAnimationSets(out);
}

}  // namespace sampledata
