// The 2D screens: one animation scene for every scene the slot table names. A slot with content
// (sample_screen_layout) draws its texts from a text sheet of its set and its number sprites;
// every other slot a small coloured rectangle of its set's sprite sheet. Glyph sprites (the
// game's digit images and the sprites that take them) each own a small texture.
#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <stdexcept>

#include "datakit/aet_writer.h"
#include "datakit/farc_writer.h"
#include "datakit/image_file_writer.h"
#include "sample_data/sample_font.h"
#include "sample_data/sample_screen_layout.h"
#include "sample_data/sample_set.h"
#include "ui2d/anim/a2d_slots.h"
#include "ui2d/sprite/sprite_database.h"

namespace sampledata {

namespace {

using namespace testsupport;

// The sprite writer makes sets 0 to 19. A scene draws on the sprite set with its own set number,
// so a slot table with a scene in set 20 or above needs a higher count here.
constexpr uint32_t kSpriteSetCount = 20;
// Each sprite sheet is a strip of square colour cells, one sprite per cell.
constexpr uint32_t kCellSize = 8;
// Sets both sides of the sheet: 8 cells of 8 pixels make it 64 x 64, of which the sprite records
// take only the top 8 rows.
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
    static constexpr Rgb kPalette[] = {{220, 60, 50},  {240, 170, 40},  {80, 190, 80},  {50, 140, 220},
                                       {150, 80, 200}, {230, 230, 230}, {40, 200, 190}, {240, 110, 170},
                                       {120, 120, 60}, {90, 60, 40},    {200, 220, 90}};
    constexpr size_t count = sizeof(kPalette) / sizeof(kPalette[0]);
    // Set 1 starts at colour 3 and set 4 at 12 % 11 = 1. The 8 cells of a set differ because the
    // palette has 11 colours; set 11 would repeat set 0.
    return kPalette[(set * 3 + cell) % count];
}

// An A8R8G8B8 DDS strip of kCellCount cells of set `set`'s colours.
std::string SpriteSheet(uint32_t set) {
    imagefile::DdsOptions options;
    options.width = kCellSize * kCellCount;
    options.height = kCellSize * kCellCount;
    std::vector<uint8_t> dds = imagefile::WriteDds(options);
    // A DDS file opens with a 4-byte magic and a 124-byte header; the pixels follow at once.
    constexpr size_t kHeaderSize = 128;
    const size_t pixels = static_cast<size_t>(options.width) * options.height;
    // Guards the raw writes below, which index the buffer by the computed size and not by its own.
    if (dds.size() < kHeaderSize + pixels * 4) throw std::runtime_error("unexpected DDS size");
    for (size_t i = 0; i < pixels; ++i) {
        // Only the column picks the cell, so a colour fills its whole 64-pixel height: column 20
        // is in cell 20 / 8 = 2.
        const Rgb c = CellColour(set, static_cast<uint32_t>(i % options.width) / kCellSize);
        uint8_t* p = &dds[kHeaderSize + i * 4];
        // A8R8G8B8 is a little-endian 32-bit value, so its bytes lie in the order blue, green,
        // red, alpha.
        p[0] = c.b, p[1] = c.g, p[2] = c.r, p[3] = 255;
    }
    return std::string(dds.begin(), dds.end());
}

// An A8R8G8B8 DDS of the given size, clear, with the pixels `ink` answers true in `colour`.
template <typename Ink>
std::string InkedImage(uint32_t width, uint32_t height, Ink ink, uint32_t colour = 0xFFFFFFFFu) {
    imagefile::DdsOptions options;
    options.width = width;
    options.height = height;
    std::vector<uint8_t> dds = imagefile::WriteDds(options);
    constexpr size_t kHeaderSize = 128;
    if (dds.size() < kHeaderSize + size_t{width} * height * 4)
        throw std::runtime_error("unexpected DDS size");
    // Clears alpha as well as colour, which leaves the pixels without ink transparent.
    std::fill(dds.begin() + kHeaderSize, dds.end(), uint8_t{0});
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            if (!ink(static_cast<int32_t>(x), static_cast<int32_t>(y))) continue;
            uint8_t* p = &dds[kHeaderSize + (size_t{y} * width + x) * 4];
            // Lowest byte first, the same byte order as in SpriteSheet: 0xFFFF0000, opaque red, is
            // stored as 00 00 FF FF.
            for (int32_t byte = 0; byte < 4; ++byte) p[byte] = static_cast<uint8_t>(colour >> (8 * byte));
        }
    }
    return std::string(dds.begin(), dds.end());
}

// Text sheets: every text of a set's slots, one line of kTextRowHeight pixels each, drawn at
// kTextSheetScale pixels per font pixel; the sprites of the texts follow the set's cells.
constexpr int32_t kTextSheetScale = 2;
// The 2 extra pixels are a clear line above and one below each text, which keep neighbouring rows
// from touching. TextSheet shifts its drawing down by 1 to match.
constexpr uint32_t kTextRowHeight = kGlyphHeight * kTextSheetScale + 2;
constexpr uint32_t kTextSheetWidth = 1024;
// Local ids of texts start above the cells' 0 to 7 and the art's, which begin at 0xE000, so the
// ranges stay apart while the art has fewer than 0x1000 sprites.
constexpr uint32_t kTextFirstLocal = 0xF000;

// A scene id holds its set in the upper 16 bits and the scene's number within the set in the lower
// 16: 0x00030002 is scene 2 of set 3. Call A2dMgr_FillSlotScenes first, as both users of the slot
// table here do.
uint32_t SceneSetOfSlot(int32_t slot) {
    return static_cast<uint32_t>(A2dMgr_GetSlotDef(slot)->sceneId) >> 16;
}

// set -> its texts in sheet order
const std::map<uint32_t, std::vector<std::string>>& TextCatalogue() {
    // Built once, on the first call, and constant from then on. A text's position in its list is
    // both its row on the sheet and its sprite id, so the sprite sets and the scenes must read the
    // same list.
    static const std::map<uint32_t, std::vector<std::string>> catalogue = [] {
        A2dMgr_FillSlotScenes();
        std::map<uint32_t, std::vector<std::string>> texts;
        for (const auto& [slot, content] : SlotContents()) {
            for (const auto* group : {&content.texts, &content.firstFrameTexts}) {
                for (const ScreenText& text : *group) {
                    // Only sets with texts get a text sheet: a sheet without rows is no image.
                    std::vector<std::string>& list = texts[SceneSetOfSlot(slot)];
                    // A text that several slots of a set show gets a single row, and all of them
                    // share its sprite.
                    if (std::find(list.begin(), list.end(), text.text) == list.end())
                        list.push_back(text.text);
                }
            }
        }
        return texts;
    }();
    return catalogue;
}

// Throws when the set has no texts. A text missing from the list would give the list's size, an id
// with no sprite behind it, so pass only texts that SlotContents holds for a slot of this set.
uint32_t TextIndex(uint32_t set, const std::string& text) {
    const std::vector<std::string>& list = TextCatalogue().at(set);
    return static_cast<uint32_t>(std::find(list.begin(), list.end(), text) - list.begin());
}

uint32_t TextSpriteId(uint32_t set, const std::string& text) {
    return (set << kSpriteIdShift) | (kTextFirstLocal + TextIndex(set, text));
}

// One clear pixel on the left and one on the right of the text; TextSheet draws from x = 1 for
// that reason.
float TextSpriteWidth(const std::string& text) {
    return float(TextWidth(text, kTextSheetScale) + 2);
}

std::string TextSheet(const std::vector<std::string>& texts) {
    for (const std::string& text : texts) {
        // A missing character or an overlong text stops the generation here, before any pixel of
        // the sheet is drawn.
        for (char c : text)
            if (!FontHasGlyph(c))
                throw std::runtime_error("the sample font has no '" + std::string(1, c) + "'");
        if (TextSpriteWidth(text) > float(kTextSheetWidth))
            throw std::runtime_error("text too long: " + text);
    }
    return InkedImage(
        kTextSheetWidth, kTextRowHeight * static_cast<uint32_t>(texts.size()), [&](int32_t x, int32_t y) {
            // The image is exactly one row height per text, so this index stays inside the list.
            const std::string& text = texts[static_cast<size_t>(y) / kTextRowHeight];
            // The remainder is the line within the row. Taking 1 off both coordinates leaves the
            // clear border, so TextPixel is also asked about -1.
            return TextPixel(text, kTextSheetScale, x - 1, y % static_cast<int32_t>(kTextRowHeight) - 1);
        });
}

// A ring of two pixels' width just inside the texture's edge.
bool RingPixel(int32_t x, int32_t y) {
    // Measured from the pixel's centre, so the ring is symmetric: columns 0 and 15 lie at -7.5 and
    // +7.5.
    const float dx = float(x) + 0.5f - float(kGlyphTextureWidth) / 2.0f;
    const float dy = float(y) + 0.5f - float(kGlyphTextureHeight) / 2.0f;
    const float radius = std::sqrt(dx * dx + dy * dy);
    // Inked from radius 6 to 8. In row 7, column 0 (about 7.5) and column 1 (about 6.5) are inked
    // and column 2 (about 5.5) is not.
    return radius <= float(kGlyphTextureWidth) / 2.0f && radius >= float(kGlyphTextureWidth) / 2.0f - 2.0f;
}

// A word takes precedence over the character, which is then not looked at. WriteSpriteSets chooses
// the record's width by the same test, so the two must change together.
std::string GlyphImage(const GlyphSprite& glyph) {
    if (glyph.word != nullptr) {
        const std::string word = glyph.word;
        if (TextWidth(word, kGlyphTextureScale) + 2 > int32_t(kWordTextureWidth))
            throw std::runtime_error("word too long for its sprite: " + word);
        // Centres the word: one 40 pixels wide starts at (96 - 40) / 2 = 28. The check above
        // leaves at least one clear pixel on each side.
        const int32_t left = (int32_t(kWordTextureWidth) - TextWidth(word, kGlyphTextureScale)) / 2;
        return InkedImage(
            kWordTextureWidth, kGlyphTextureHeight,
            [&](int32_t x, int32_t y) { return TextPixel(word, kGlyphTextureScale, x - left, y - 1); },
            glyph.colour);
    }
    const char c = glyph.character;
    return InkedImage(
        kGlyphTextureWidth, kGlyphTextureHeight,
        [c](int32_t x, int32_t y) {
            // The ring and solid codes are handled before the font is asked, so '@' and '#' cannot
            // be shown as characters.
            if (c == kRingGlyph) return RingPixel(x, y);
            // The character starts at (3, 1), each font pixel 2 x 2. The bounds on x and y are
            // needed because integer division rounds towards zero: x = 2 gives -1 / 2 = 0, which
            // would draw column 0 one pixel too wide.
            return c == kSolidGlyph ||
                   (FontPixel(c, (x - 3) / kGlyphTextureScale, (y - 1) / kGlyphTextureScale) && x >= 3 &&
                    y >= 1);
        },
        glyph.colour);
}

std::string SetNumber(uint32_t set) {
    return (set < 10 ? "0" : "") + std::to_string(set);
}

// For each set, the sprites and records are filled in step, as are the textures and images. A
// record names its texture by index, so an entry added to one list needs its partner at the same
// position in the other.
void WriteSpriteSets(SampleWriter& out) {
    std::vector<SprDbSet> sets;
    // A sprite id listed more than once gets one texture, that of its first entry in GlyphSprites.
    std::set<uint32_t> glyphsWritten;
    for (uint32_t set = 0; set < kSpriteSetCount; ++set) {
        SprDbSet entry;
        entry.setId = set;
        entry.name = "SPR_SAMPLE_" + SetNumber(set);
        entry.fileName = "spr_sample_" + SetNumber(set) + ".farc";
        std::vector<SpriteRecordSpec> records;
        for (uint32_t cell = 0; cell < kCellCount; ++cell) {
            entry.sprites.push_back({cell, entry.name + "_CELL" + std::to_string(cell)});
            // The leading 0 is the texture index of the colour sheet, which is therefore the first
            // texture and the first image. Cell 3 starts at x = 24.
            records.push_back({0, float(cell * kCellSize), 0.0f, float(kCellSize), float(kCellSize)});
        }
        entry.textures.push_back({kTextureIdBit, entry.name + "_SHEET"});
        std::vector<FarcMember> images = {{"sheet.dds", SpriteSheet(set)}};
        const auto addTexture = [&](const std::string& name, std::string image) {
            // Taken before the push, so it is the new texture's own position: 1 for the text
            // sheet, and the glyphs go on from there.
            const uint32_t index = static_cast<uint32_t>(entry.textures.size());
            entry.textures.push_back({kTextureIdBit | index, entry.name + "_" + name});
            images.push_back({name + ".dds", std::move(image)});
            return index;
        };
        const auto texts = TextCatalogue().find(set);
        if (texts != TextCatalogue().end()) {
            const uint32_t sheet = addTexture("TEXT", TextSheet(texts->second));
            for (size_t i = 0; i < texts->second.size(); ++i) {
                entry.sprites.push_back(
                    {kTextFirstLocal + static_cast<uint32_t>(i), entry.name + "_TEXT" + std::to_string(i)});
                // The record is as wide as its text and not the whole sheet, so the middle of the
                // sprite is the middle of the text and a layer can centre it.
                records.push_back({sheet, 0.0f, float(i * kTextRowHeight), TextSpriteWidth(texts->second[i]),
                                   float(kTextRowHeight)});
            }
        }
        for (const GlyphSprite& glyph : GlyphSprites()) {
            // The set is tested first, so an id is marked as written only in the pass of its own
            // set. Marking it in an earlier pass would leave the glyph out altogether.
            if (glyph.spriteId >> kSpriteIdShift != set || !glyphsWritten.insert(glyph.spriteId).second)
                continue;
            const std::string name = "GLYPH" + std::to_string(glyph.spriteId & kSpriteLocalMask);
            const uint32_t texture = addTexture(name, GlyphImage(glyph));
            entry.sprites.push_back({glyph.spriteId & kSpriteLocalMask, entry.name + "_" + name});
            const float width = float(glyph.word != nullptr ? kWordTextureWidth : kGlyphTextureWidth);
            records.push_back({texture, 0.0f, 0.0f, width, float(kGlyphTextureHeight)});
        }
        const std::string textures = BuildFarc(images);
        out.Write("fs/sprite/" + entry.fileName, BuildSpriteSetArchive(BuildSpriteBin(records), textures));
        sets.push_back(std::move(entry));
    }
    out.Write("fs/sprite/sprdb.bin", BuildSpriteDatabase(sets));
}

// The layer a slot plays: a small mark of one sprite (the scene's first one taller), placed by
// its order in the scene on a 4 x 3 grid, faded in over the first half second. The marks stay
// small so that the scenes shown over the stage leave its 3D view visible.
constexpr float kMarkScaleX = 8.0f;
// An 8-pixel cell becomes a mark of 64 x 48 layout pixels; the first mark of a scene is 96 high.
constexpr float kMarkScaleY = 6.0f;

AetLayerSpec SlotLayer(uint32_t layerId, int32_t video, size_t order, float frames) {
    AetLayerSpec layer;
    layer.name = "LAYER_" + std::to_string(layerId);
    layer.id = layerId;
    layer.endFrame = frames;
    layer.source = video;
    const float columns = 4.0f;
    // Mark 5 falls in column 1, row 1, at (720, 540). From mark 12 on the grid starts over and
    // marks share places.
    const float column = float(order % 4), row = float((order / 4) % 3);
    layer.transform.anchorX = Const(kCellSize / 2.0f);
    layer.transform.anchorY = Const(kCellSize / 2.0f);
    layer.transform.positionX = Const(kLayoutWidth * (column + 0.5f) / columns);
    layer.transform.positionY = Const(kLayoutHeight * (row + 0.5f) / 3.0f);
    layer.transform.scaleX = Const(kMarkScaleX);
    layer.transform.scaleY = Const(order == 0 ? 2.0f * kMarkScaleY : kMarkScaleY);
    // Keys takes frames, values and slopes; both slopes are 0, so the fade is level at its start
    // and end.
    layer.transform.opacity = Keys({0.0f, kFadeInFrames}, {0.0f, 1.0f}, {0.0f, 0.0f});
    return layer;
}

// Ids of a content composition's layers, apart from every slot's layer id.
constexpr uint32_t kContentLayerIdFirst = 0x40000000u;

// The layers of a slot with content: its texts and sprites centred on their places, each from
// a video of its own appended to the scene's.
std::vector<AetLayerSpec> ContentLayers(uint32_t setId, const SlotContent& content, float frames,
                                        std::vector<AetVideoSpec>* videos) {
    std::vector<AetLayerSpec> layers;
    const auto add = [&](uint32_t sprite, float width, float height, float x, float y, float scale,
                         float stretch, float from, float to, float emptyAt = 0.0f, float fullAt = 0.0f) {
        // Content videos go behind those already in the scene, so the indices that earlier layers
        // hold stay valid. The layer's source below is the position just filled.
        AetVideoSpec video;
        video.width = static_cast<uint16_t>(width), video.height = static_cast<uint16_t>(height);
        video.sprites = {sprite};
        videos->push_back(video);
        AetLayerSpec layer;
        layer.name = "CONTENT_" + std::to_string(layers.size());
        // Numbering starts again in each composition, so these ids are unique only within one.
        layer.id = kContentLayerIdFirst + static_cast<uint32_t>(layers.size());
        layer.startFrame = from;
        layer.endFrame = to;
        layer.source = static_cast<int32_t>(videos->size() - 1);
        layer.transform.anchorX = Const(width / 2.0f);
        layer.transform.anchorY = Const(height / 2.0f);
        layer.transform.positionX = Const(x);
        layer.transform.positionY = Const(y);
        layer.transform.scaleX = Const(scale * stretch);
        layer.transform.scaleY = Const(scale);
        if (emptyAt != fullAt) {
            const float full = scale * stretch;
            // The slope of a straight line between the two keys. With a full scale of 4, emptyAt 0
            // and fullAt 100 it is 0.04, so frame 25 has scale 1. When emptyAt is the later frame
            // the slope is negative.
            const float slope = full / (fullAt - emptyAt);
            // With the anchor on the left edge, x is where the bar starts and not its middle. The
            // height stays centred.
            layer.transform.anchorX = Const(0.0f);
            // The keys are given in rising frame order, so a shrinking bar lists its full end
            // first.
            layer.transform.scaleX = emptyAt < fullAt ? Keys({emptyAt, fullAt}, {0.0f, full}, {slope, slope})
                                                      : Keys({fullAt, emptyAt}, {full, 0.0f}, {slope, slope});
        }
        layers.push_back(layer);
    };
    // First-frame texts take frame 0 alone, and content without a span of its own then starts at
    // frame 1, so the two do not overlap.
    const bool firstFrame = !content.firstFrameTexts.empty();
    for (const ScreenText& text : content.firstFrameTexts) {
        // The sheet already holds 2 pixels per font pixel, so the layout scale is divided by that:
        // kTextLarge, 6, becomes 3.
        add(TextSpriteId(setId, text.text), TextSpriteWidth(text.text), float(kTextRowHeight), text.x, text.y,
            text.scale / float(kTextSheetScale), 1.0f, 0.0f, 1.0f);
    }
    const float from = firstFrame ? 1.0f : 0.0f;
    const auto start = [&](const FrameSpan& span) { return span.from < 0.0f ? from : span.from; };
    // A negative `from` replaces both ends; `to` is not checked by itself, so a span that sets
    // `from` must set `to` as well. An end beyond the scene is cut to its length.
    const auto end = [&](const FrameSpan& span) { return span.from < 0.0f ? frames : std::min(span.to, frames); };
    for (const ScreenText& text : content.texts) {
        add(TextSpriteId(setId, text.text), TextSpriteWidth(text.text), float(kTextRowHeight), text.x, text.y,
            text.scale / float(kTextSheetScale), 1.0f, start(text.frames), end(text.frames));
    }
    for (const ScreenSprite& sprite : content.sprites) {
        // A digit of scale 8 is drawn at 8 / 2 = 4 times its 16-pixel texture, 64 layout pixels
        // high.
        add(sprite.spriteId, sprite.width, float(kGlyphTextureHeight), sprite.x, sprite.y,
            sprite.scale / float(kGlyphTextureScale), sprite.stretch, start(sprite.frames), end(sprite.frames),
            sprite.emptyAt, sprite.fullAt);
    }
    return layers;
}

// layer id -> the slot that plays it
using SceneLayers = std::map<uint32_t, int32_t>;

AetSceneSpec SampleScene(uint32_t setId, uint32_t sceneId, const SceneLayers& layerSlots, float frames) {
    AetSceneSpec scene;
    scene.endFrame = frames;
    // The cell videos must come first: SlotLayer's source is an index from 0 to 7 into them.
    for (uint32_t cell = 0; cell < kCellCount; ++cell) {
        AetVideoSpec video;
        video.width = kCellSize, video.height = kCellSize;
        // The scene's number rotates the cells, so the first marks of neighbouring scenes differ:
        // in scene 3, video 0 shows cell 3 and video 6 shows cell 1.
        video.sprites = {(setId << 17) | ((sceneId + cell) % kCellCount)};
        scene.videos.push_back(video);
    }
    AetCompositionSpec root;
    // Counts only the marks, hidden ones included; slots with content take no place on the grid.
    size_t order = 0;
    for (const auto& [layerId, slot] : layerSlots) {
        const auto content = SlotContents().find(slot);
        const bool empty = content != SlotContents().end() && content->second.texts.empty() &&
                           content->second.sprites.empty() && content->second.firstFrameTexts.empty();
        if (content == SlotContents().end() || empty) {
            root.layers.push_back(
                SlotLayer(layerId, static_cast<int32_t>(order % kCellCount), order, frames));
            // A slot with empty content plays a layer that shows nothing.
            if (empty) root.layers.back().transform.opacity = Const(0.0f);
            ++order;
            continue;
        }
        AetCompositionSpec composition;
        composition.layers = ContentLayers(setId, content->second, frames, &scene.videos);
        AetLayerSpec layer;
        layer.name = "LAYER_" + std::to_string(layerId);
        layer.id = layerId;
        layer.endFrame = frames;
        // Type 3 goes with a source that indexes the scene's compositions and not its videos. The
        // index is read before the push, so it is the one the new composition gets.
        layer.type = 3;
        layer.source = static_cast<int32_t>(scene.compositions.size());
        scene.compositions.push_back(std::move(composition));
        root.layers.push_back(layer);
    }
    // A scene to which no slot gave a layer still gets one mark, with layer id 0.
    if (root.layers.empty()) root.layers.push_back(SlotLayer(0, 0, 0, frames));
    // The root goes last, after the compositions its layers refer to by index.
    scene.compositions.push_back(root);
    return scene;
}

void WriteAnimationSets(SampleWriter& out) {
    uint32_t layers[kA2dSlotCount];
    A2dMgr_GetProgramSlotLayers(layers);
    A2dMgr_FillSlotScenes();
    std::map<uint32_t, std::map<uint32_t, SceneLayers>> scenes;
    for (int32_t slot = 0; slot < kA2dSlotCount; ++slot) {
        const A2dSlotDef* def = A2dMgr_GetSlotDef(slot);
        const uint32_t id = static_cast<uint32_t>(def->sceneId);
        // Indexing creates the scene even when the slot has no layer, so every scene in the slot
        // table is written.
        SceneLayers& ids = scenes[id >> 16][id & 0xFFFFu];
        // 0xFFFFFFFF means the slot has no layer. If two slots of a scene share a layer id,
        // emplace keeps the lower slot and its content is what the layer shows.
        if (layers[slot] != 0xFFFFFFFFu) ids.emplace(layers[slot], slot);
    }
    const uint32_t logoScene = static_cast<uint32_t>(A2dMgr_GetSlotDef(kLogoSlot)->sceneId);
    std::vector<AetDbSet> entries;
    for (const auto& [setId, setScenes] : scenes) {
        AetDbSet entry{
            setId, "AET_SAMPLE_" + SetNumber(setId), "aet_sample_" + SetNumber(setId) + ".farc", 0, {}};
        std::vector<AetSceneSpec> specs;
        for (const auto& [sceneId, layerSlots] : setScenes) {
            entry.scenes.push_back({sceneId, entry.name + "_SCENE" + std::to_string(sceneId)});
            const bool logo = ((setId << 16) | sceneId) == logoScene;
            // The specs are pushed in step with entry.scenes, both by rising scene number, so the
            // database and the set list the scenes in the same order.
            specs.push_back(SampleScene(setId, sceneId, layerSlots, logo ? kLogoFrames : kSceneFrames));
        }
        out.Write("fs/auth2d/" + entry.fileName, BuildAetSetArchive(BuildAetBin(specs).bytes));
        entries.push_back(std::move(entry));
    }
    out.Write("fs/auth2d/aetdb.bin", BuildAetDatabase(entries));
}

}  // namespace

// Both halves take their text ids from TextCatalogue, which is what makes a layer's sprite id find
// its row on the sheet.
void WriteScreens(SampleWriter& out) {
    WriteSpriteSets(out);
    WriteAnimationSets(out);
}

}  // namespace sampledata
