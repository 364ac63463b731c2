// The sample data tool and the real program over its set: the tool's output repeats byte for
// byte and stays small, and the program, started headless beside a fake shell, boots, runs the
// attract loop round once, draws the logo, title and ranking screens it is expected to, and ends
// on the shell's exit command.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "app/frame_capture.h"
#include "sample_media_checks.h"
#include "framework/text/ml_text.h"
#include "app/display_mode.h"
#include "app/frame_timer.h"
#include "cabinet/shell/shell_messages.h"
#include "cabinet/sysdata/rank_data.h"
#include "enemy/enemy.h"
#include "enemy/enemy_enums.h"
#include "enemy/soldier/e01_form.h"
#include "enemy/soldier/e01_motion_select.h"
#include "enemy/soldier/e02_form.h"
#include "enemy/soldier/e05_form.h"
#include "enemy/soldier/e06_form.h"
#include "enemy/soldier/e07_form.h"
#include "enemy/soldier/e08_form.h"
#include "enemy/soldier/e09_form.h"
#include "enemy/troop/chainsaw_form.h"
#include "enemy/troop/e08p_form.h"
#include "enemy/troop/mark_form.h"
#include "enemy/troop/soldier_form.h"
#include "entry/app_entry.h"
#include "framework/chunk/vo_chunk.h"
#include "framework/file/vo_file_server.h"
#include "framework/memory/vo_memory.h"
#include "framework/text/ml_bundle.h"
#include "game/achievement/achievement_presenter.h"
#include "game/bank_image_check.h"
#include "game/bank_names.h"
#include "game/script_globals.h"
#include "game/script_mgr.h"
#include "game/subtitle_mgr.h"
#include "platform/cri/afs_format.h"
#include "platform/cri/cue_sheet_format.h"
#include "player/gun/player_gun_obj.h"
#include "player/weapon/mini_missile_gun.h"
#include "platform/d3d9/d3d9_texture_load.h"
#include "scene/mgr/scene_mgr_services.h"
#include "scene/node/scene_node.h"
#include "script/constants/script_constant_data.h"
#include "scenegfx/font/ka_font.h"
#include "scenegfx/font/ka_font_bundle.h"
#include "scenegfx/math/ka_matrix.h"
#include "scenegfx/model/ka_model.h"
#include "scenegfx/model/ka_object3d.h"
#include "vfx/objects/special_item_to_player.h"
#include "vfx/special_item_enums.h"
#include "program_run.h"
#include "support/cabinet/fake_shell.h"
#include "support/enemy/test_form.h"
#include "support/framework/print_capture.h"
#include "support/scene/entity_fixture.h"
#include "ui/hud/hud_digits.h"
#include "ui2d/file/farc_index.h"
#include "ui2d/sprite/sprite_database.h"
#include "ui2d/sprite/sprite_set.h"
#include "xw/motion/xw_material_motion.h"
#include "xw/motion/xw_motion_data.h"
#include "xw/object/xw_object.h"

namespace {

namespace fs = std::filesystem;
using namespace entrytest;

constexpr uint64_t kSampleSetLimit = 30ull * 1024 * 1024;
constexpr const char* kMarker = "fs/SAMPLE_DATA.txt";


class RunFolder : public SampleRunFolder {
public:
    explicit RunFolder(const std::string& name) : SampleRunFolder(name, VO_SOURCE_DATA_FS) {}
};

// Relative path -> bytes of every file below the folder.
std::map<std::string, std::string> Contents(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file()) files[fs::relative(entry.path(), folder).string()] = ReadFile(entry.path());
    }
    return files;
}

TEST(SampleData, WritesTheSameSmallSetOnEveryRun) {
    RunFolder first("repeat_a");
    RunFolder second("repeat_b");
    ASSERT_TRUE(WriteSampleSet(first.Program()));
    ASSERT_TRUE(WriteSampleSet(second.Program()));
    const auto a = Contents(first.Root());
    const auto b = Contents(second.Root());
    ASSERT_EQ(a.size(), b.size());
    uint64_t total = 0;
    for (const auto& [path, bytes] : a) {
        if (path == "sample_data.txt") continue;  // the tool's own report names its folder and time
        const auto other = b.find(path);
        ASSERT_NE(other, b.end()) << path;
        EXPECT_TRUE(other->second == bytes) << path << " differs between runs";
        total += bytes.size();
    }
    EXPECT_LT(total, kSampleSetLimit);
    for (const char* expected : {kMarker, "fs/script/config.lua", "fs/bank/common.bnk", "fs/auth2d/aetdb.bin",
                                 "fs/sprite/sprdb.bin", "fs/afs/bgm.afs", "fs/sfd/kv2_mov_trailer.sfd",
                                 "../ShellData/GameSettings.ini", "../GameData/RankData.json"}) {
        EXPECT_TRUE(fs::exists(first.Program() / expected)) << expected;
    }
}

TEST(SampleData, LeavesAFolderWithSomeoneElsesDataAndTheirSettingsAlone) {
    RunFolder run("own_data");
    const fs::path bank = run.Program() / "fs/bank/common.bnk";
    fs::create_directories(bank.parent_path());
    std::ofstream(bank) << "own bank";
    std::string output;
    EXPECT_FALSE(WriteSampleSet(run.Program(), &output));
    EXPECT_NE(output.find("left as it is"), std::string::npos) << output;
    EXPECT_EQ(ReadFile(bank), "own bank");
    EXPECT_FALSE(fs::exists(run.Program() / kMarker));

    // Own settings beside a sample set stay as they are; the set itself is rewritten.
    fs::remove_all(run.Program() / "fs/bank");
    fs::create_directories(run.Root() / "ShellData");
    std::ofstream(run.Root() / "ShellData/GameSettings.ini") << "[GameSettings]\nLANGUAGE=SPANISH\n";
    fs::create_directories(run.Root() / "GameData");
    std::ofstream(run.Root() / "GameData/RankData.json") << "{\"m_Crc\": 7}";
    ASSERT_TRUE(WriteSampleSet(run.Program()));
    ASSERT_TRUE(WriteSampleSet(run.Program()));
    EXPECT_EQ(ReadFile(run.Root() / "ShellData/GameSettings.ini"), "[GameSettings]\nLANGUAGE=SPANISH\n");
    EXPECT_EQ(ReadFile(run.Root() / "GameData/RankData.json"), "{\"m_Crc\": 7}");
    EXPECT_TRUE(fs::exists(run.Program() / "fs/bank/common.bnk"));
}

std::vector<fs::path> FilesIn(const fs::path& folder, const std::string& extension) {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().extension() == extension) files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

// The member's bytes of a stored farc archive; empty when the archive or member is missing.
std::string FarcMember(const std::string& archive, const char* name) {
    FarcIndex index;
    if (!index.Parse(archive.data(), archive.size(), archive.size())) return {};
    const int32_t at = index.Find(name);
    if (at < 0) return {};
    const FarcEntry& entry = index.Entries()[static_cast<size_t>(at)];
    if (entry.inflatedSize != 0 || uint64_t{entry.offset} + entry.storedSize > archive.size()) return {};
    return archive.substr(entry.offset, entry.storedSize);
}

// The files the end-to-end run does not open (the sets of other languages, the movies of modes it
// does not reach) and the ones it does, each through the game's own checks.
TEST(SampleData, EveryFilePassesTheGamesChecks) {
    RunFolder run("checks");
    ASSERT_TRUE(WriteSampleSet(run.Program()));
    const fs::path data = run.Program() / "fs";

    const std::vector<fs::path> banks = FilesIn(data / "bank", ".bnk");
    EXPECT_FALSE(banks.empty());
    for (const fs::path& bank : banks) {
        const std::string bytes = ReadFile(bank);
        // The loader checks images in a block from the memory layer, aligned as its reads are.
        void* image = VoMemAlloc(bytes.size());
        ASSERT_NE(image, nullptr);
        std::memcpy(image, bytes.data(), bytes.size());
        EXPECT_EQ(BankImage_Check(image, bytes.size(), bank.stem().c_str()), 1) << bank;
        VoMemFree(image);
    }

    lua_State* lua = luaL_newstate();
    const std::vector<fs::path> scripts = FilesIn(data / "script", ".lua");
    EXPECT_EQ(scripts.size(), 10u);  // the six configuration scripts and the four stages
    for (const fs::path& script : scripts) {
        const std::string text = ReadFile(script);
        EXPECT_EQ(luaL_loadbuffer(lua, text.data(), text.size(), script.c_str()), 0) << lua_tostring(lua, -1);
        lua_settop(lua, 0);
    }
    lua_close(lua);

    const std::vector<fs::path> movies = FilesIn(data / "sfd", ".sfd");
    EXPECT_EQ(movies.size(), 9u);
    for (const fs::path& movie : movies) EXPECT_TRUE(MovieReadsAsLibavformatReadsIt(movie.string()));
    // Every stream of every sound archive, as the kit's directory gives them.
    const std::vector<fs::path> archives = FilesIn(data / "afs", ".afs");
    EXPECT_EQ(archives.size(), 3u);
    for (const fs::path& archive : archives) {
        const std::string bytes = ReadFile(archive);
        cri::AfsDirectory directory;
        std::string why;
        ASSERT_TRUE(cri::ParseAfsDirectory(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &directory, &why))
            << archive << ": " << why;
        EXPECT_NE(directory.namesSize, 0u) << archive;
        for (size_t i = 0; i < directory.entries.size(); ++i)
            EXPECT_TRUE(AdxReadsAsLibavformatReadsIt(archive.filename().string() + " entry " + std::to_string(i),
                                                     bytes.substr(directory.entries[i].offset, directory.entries[i].size)));
    }

    const std::string database = ReadFile(data / "sprite/sprdb.bin");
    SpriteDatabase sprites;
    ASSERT_TRUE(SpriteDatabase_Parse(reinterpret_cast<const uint8_t*>(database.data()), database.size(), &sprites));
    EXPECT_EQ(sprites.bySetId.size(), 20u);
    for (const auto& [setId, info] : sprites.bySetId) {
        const std::string archive = ReadFile(data / "sprite" / info.fileName);
        const std::string spriteBin = FarcMember(archive, "sprite.bin");
        std::vector<SpriteRecord> records;
        EXPECT_TRUE(SpriteSet_ParseSprites(reinterpret_cast<const uint8_t*>(spriteBin.data()), spriteBin.size(),
                                           &records))
            << info.fileName;
        EXPECT_EQ(records.size(), info.sprites.size()) << info.fileName;
        const std::string textures = FarcMember(archive, "texture.farc");
        FarcIndex images;
        EXPECT_TRUE(images.Parse(textures.data(), textures.size(), textures.size())) << info.fileName;
        EXPECT_EQ(images.Entries().size(), info.textures.size()) << info.fileName;
    }
}

// A bank file relocated as the loader relocates it, in a block from the memory layer.
class RelocatedBank {
public:
    explicit RelocatedBank(const fs::path& path) {
        const std::string bytes = ReadFile(path);
        m_Size = bytes.size();
        m_Image = VoMemAlloc(bytes.size());
        if (m_Image == nullptr) return;
        std::memcpy(m_Image, bytes.data(), bytes.size());
        m_Relocated = VoChunkArrayRelocateChecked(m_Image, bytes.size(), nullptr) != 0;
    }
    ~RelocatedBank() { VoMemFree(m_Image); }
    RelocatedBank(const RelocatedBank&) = delete;
    RelocatedBank& operator=(const RelocatedBank&) = delete;

    bool Relocated() const { return m_Relocated; }
    // Entry `index` of list 0; null when the bank did not relocate or has no such entry.
    const VoChunk* Entry(uint32_t index) const {
        return m_Relocated ? VoChunkArrayGetEntry(m_Image, 0, index) : nullptr;
    }
    // The entry's data after its header, checked against the file's size.
    std::string Payload(const VoChunk* entry) const {
        const auto* base = static_cast<const uint8_t*>(m_Image);
        const auto* chunk = reinterpret_cast<const uint8_t*>(entry);
        const uint64_t at = static_cast<uint64_t>(chunk - base) + entry->headerSize;
        if (at > m_Size || entry->dataSize > m_Size - at) return {};
        return std::string(reinterpret_cast<const char*>(base + at), entry->dataSize);
    }

private:
    void* m_Image = nullptr;
    uint64_t m_Size = 0;
    bool m_Relocated = false;
};

std::string TagText(uint32_t tag) { return std::string(reinterpret_cast<const char*>(&tag), 4); }

// The weapons' banks hold a model or a motion at every entry the weapons and the pick-up items
// name: the special weapons' models, the items the players shoot, the energy shield's pieces, the
// player's own guns and the slides that draw and put them away.
TEST(SampleData, TheWeaponBanksHoldTheModelsAndMotionsTheirWeaponsName) {
    RunFolder run("weapons");
    ASSERT_TRUE(WriteSampleSet(run.Program()));
    struct Named {
        int32_t bank;
        int32_t entry;
        const char* tag;
        const char* what;
    };
    std::vector<Named> named = {
        {0, 0, "KMDL", "the gatling's and the shield's and the snipe gun's model"},
        {140, 0, "KMDL", "the gatling's barrel housing"},
        {140, 2, "KMDL", "the gatling's barrel"},
        {MiniMissileGun::kModelBank, MiniMissileGun::kModelEntry, "KMDL", "the mini-missile launcher"},
        {140, 8, "KMDL", "the laser-sight gun"},
        {140, 12, "KMDL", "the shield's first piece"},
        {140, 13, "KMDL", "the shield's second piece"},
        {140, 14, "KMDL", "the shield's third piece"},
        {5, 8, "KMDL", "the mini-missile"},
        {7, 10, "KMDL", "the placed weapon without logic"},
        {7, 11, "KMDL", "the part the stage select fixes to Valorin's body"},
        {kPlayerGunModelBank, 1, "KMDL", "the plain gun"},
        {kPlayerGunModelBank, 4, "KMDL", "the machine gun"},
        {kPlayerGunModelBank, kPlayerGunSlideInMotion, "KMOT", "the guns' slide in, the gatling's draw"},
        {kPlayerGunModelBank, kPlayerGunSlideOutMotion, "KMOT", "the guns' slide out, the gatling's put-away"},
    };
    for (int32_t kind = vfx::SWT_SuperTripleshot; kind < vfx::SWT_MAX; ++kind)
        named.push_back({kSpecialItemModelBank, SpecialItem_ModelForType(kind), "KMDL", "a special item"});
    for (const Named& n : named) {
        RelocatedBank bank(run.Program() / "fs/bank" / (std::string(Bank_GetName(n.bank)) + ".bnk"));
        ASSERT_TRUE(bank.Relocated()) << Bank_GetName(n.bank);
        const VoChunk* entry = bank.Entry(static_cast<uint32_t>(n.entry));
        ASSERT_NE(entry, nullptr) << n.what << ": entry " << n.entry << " of " << Bank_GetName(n.bank);
        EXPECT_EQ(TagText(entry->tag), n.tag) << n.what << ": entry " << n.entry << " of " << Bank_GetName(n.bank);
    }
    // The game finds a model by its place among the bank's models: in Valorin's bank every entry up
    // to the stage select's part is one, so that model 11 is entry 11.
    RelocatedBank valorin(run.Program() / "fs/bank/Valorin.bnk");
    ASSERT_TRUE(valorin.Relocated());
    for (uint32_t index = 0; index <= 11; ++index) {
        const VoChunk* entry = valorin.Entry(index);
        ASSERT_NE(entry, nullptr) << "entry " << index << " of Valorin";
        EXPECT_EQ(TagText(entry->tag), "KMDL") << "entry " << index << " of Valorin";
    }
}

// Every achievement's unlock image is a sprite of the image set, so that no unlock shows an empty
// placeholder.
TEST(SampleData, EveryAchievementHasItsUnlockImage) {
    RunFolder run("achievements");
    ASSERT_TRUE(WriteSampleSet(run.Program()));
    const std::string database = ReadFile(run.Program() / "fs/sprite/sprdb.bin");
    SpriteDatabase sprites;
    ASSERT_TRUE(
        SpriteDatabase_Parse(reinterpret_cast<const uint8_t*>(database.data()), database.size(), &sprites));
    InitAchievementDisplayTable();
    for (int32_t id = 0; id < kAchievementDisplayRows; ++id) {
        const uint32_t image = GetAchievementDisplayInfo(id).imageSprite;
        bool found = false;
        for (const auto& [setId, info] : sprites.bySetId) {
            if (setId != image >> kSpriteIdShift) continue;
            for (const SpriteItem& sprite : info.sprites) found = found || sprite.first == (image & kSpriteLocalMask);
        }
        EXPECT_TRUE(found) << "achievement " << id << ": no sprite 0x" << std::hex << image;
    }
}

// Each subtitle set opens as a text window opens it, with a line for every number the game shows.
TEST(SampleData, SubtitleSetsOpenAsTheTextWindowsOpenThem) {
    RunFolder run("subtitles");
    ASSERT_TRUE(WriteSampleSet(run.Program()));
    // The highest line number the game asks of each set: the common set's and the stage sets'.
    constexpr int32_t kHighestLine[kSubtitleKindCount] = {95, 16, 16, 16, 16};
    for (int32_t kind = 0; kind < kSubtitleKindCount; ++kind) {
        const char* name = Bank_GetName(kSubtitleFirstBank + kind);
        RelocatedBank bank(run.Program() / "fs/bank" / (std::string(name) + ".bnk"));
        ASSERT_TRUE(bank.Relocated()) << name;
        const VoChunk* entry = bank.Entry(0);
        ASSERT_NE(entry, nullptr) << name;
        EXPECT_EQ(TagText(entry->tag), "KNFN") << name;
        const std::string table = bank.Payload(entry);
        void* copy = VoMemAlloc(table.size());
        ASSERT_NE(copy, nullptr);
        std::memcpy(copy, table.data(), table.size());
        KaFont font({}, {}, {}, {});
        KaFontBundle parts;
        ASSERT_TRUE(KaFontLoadBundle(&font, copy, table.size(), &parts)) << name;
        EXPECT_GT(MlBundleCount(parts.strings.data), kHighestLine[kind]) << name;
        // The windows draw 32-pixel characters: glyphs of that size are drawn at their own size.
        EXPECT_EQ(font.GetTextCharWidth(), 32) << name;
        EXPECT_EQ(font.GetTextCharHeight(), 32) << name;
        std::set<char16_t> characters;
        for (int32_t line = 0; line < MlBundleCount(parts.strings.data); ++line) {
            const std::u16string text = MlBundleEntryText(parts.strings.data, parts.strings.size, line);
            ASSERT_GE(text.size(), 2u) << name << " line " << line << " is empty";
            EXPECT_EQ(text[0], 0xFEFF) << name << " line " << line;
            characters.insert(text.begin() + 1, text.end());
        }
        // Every character a line holds has a glyph, and the glyph's ink lies within the step the
        // text grid takes for that character (its width table less 3), so letters never overlap.
        const int32_t cellSize = font.GetCacheCellSize();
        for (const char16_t c : characters) {
            const int32_t cell = font.PrepareCharAlt(c);
            ASSERT_GE(cell, 0) << name << " has no glyph for " << static_cast<char>(c);
            const int32_t tableWidth = MlTextWideAdvance(c);
            const int32_t step = tableWidth < 0 ? 32 : tableWidth - 3;
            int32_t inked = 0;
            for (int32_t y = 0; y < cellSize; ++y) {
                for (int32_t x = 0; x < cellSize; ++x) {
                    const uint16_t texel =
                        font.CacheTexel(KaFont::CellColumn(cell) * cellSize + x, KaFont::CellRow(cell) * cellSize + y);
                    if ((texel >> 8) == 0) continue;
                    ++inked;
                    EXPECT_LT(x, step) << name << ": '" << static_cast<char>(c) << "' inked past its step";
                }
            }
            if (c != u' ') {
                EXPECT_GT(inked, 0) << name << ": '" << static_cast<char>(c) << "' has no ink";
            }
        }
        VoMemFree(copy);
    }
}

// The soldier bank holds its model first and a node motion at every index the soldier's motion
// table can choose, so that no motion kind, speed, pose or aim leaves the soldier without one.
TEST(SampleData, TheSoldierBankHoldsEveryMotionItsTableChooses) {
    RunFolder run("soldier");
    ASSERT_TRUE(WriteSampleSet(run.Program()));
    RelocatedBank bank(run.Program() / "fs/bank" / (std::string(Bank_GetName(kE01MotionBank)) + ".bnk"));
    ASSERT_TRUE(bank.Relocated());
    const VoChunk* model = bank.Entry(0);
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(TagText(model->tag), "KMDL");
    int32_t chosen = 0;
    for (int32_t kind = 0; kind < enemy::EFS_MAX; ++kind) {
        for (int32_t speed = kE01SpeedStand; speed <= kE01SpeedSprint; ++speed) {
            for (int32_t pose = 0; pose <= 8; ++pose) {
                for (int32_t aim = -1; aim <= 8; ++aim) {
                    const int32_t index = E01MotionIndex(kind, speed, pose, aim);
                    if (index == kE01NoMotion) continue;
                    ++chosen;
                    const VoChunk* entry = bank.Entry(static_cast<uint32_t>(index));
                    ASSERT_NE(entry, nullptr) << "motion " << index << " (kind " << kind << ")";
                    EXPECT_EQ(TagText(entry->tag), "KMOT") << "motion " << index;
                }
            }
        }
    }
    EXPECT_GT(chosen, 0);
}

// Stage 1's enemy paths carry an enemy: on the common bank's placeholder model (the one every
// enemy is made with), each path motion of the stage bank moves the enemy's path node a good way
// along a straight line and leaves it at the end.
class SampleStagePath : public testsupport::EntityTest {
protected:
    void SetUp() override {
        EntityTest::SetUp();
        KaMatrix identity;
        KaMatrixIdentity(&identity);
        m_Root = new SceneNode(nullptr, identity);
        testsupport::RegisterTestForm(kFormType);
    }
    void TearDown() override {
        m_Root->Release();
        testsupport::UnregisterTestForm(kFormType);
        for (KaModel* model : m_BankModels) model->Release();
        EntityTest::TearDown();
    }
    // The entry's data relocated into an image of its own, kept for the test.
    const uint8_t* Image(const RelocatedBank& bank, uint32_t index, const char* tag, size_t* size) {
        const VoChunk* entry = bank.Entry(index);
        if (entry == nullptr || TagText(entry->tag) != tag) return nullptr;
        const std::string payload = bank.Payload(entry);
        m_Images.push_back(std::make_unique<testsupport::XwImage>(std::vector<uint8_t>(payload.begin(), payload.end())));
        *size = m_Images.back()->size();
        return m_Images.back()->data();
    }
    KaVector PathPosition(Enemy& enemy, int32_t frames) {
        for (int32_t i = 0; i < frames; ++i) {
            m_Root->Main();
            m_Root->LateMain();
        }
        KaVector at;
        enemy.GetWorldPosition(&at);
        return at;
    }

    static constexpr int32_t kFormType = 2;
    SceneNode* m_Root = nullptr;
    std::vector<std::unique_ptr<testsupport::XwImage>> m_Images;
    std::vector<KaModel*> m_BankModels;
};

// EchoPulse's pulse is given a material instance for its motion (motion 0 of its bank): that motion
// must be a material motion, or the pulse is never shown.
TEST_F(SampleStagePath, TheEchoPulsesPulseMotionIsAMaterialMotion) {
    RunFolder run("pulse");
    ASSERT_TRUE(WriteSampleSet(run.Program()));
    RelocatedBank bank(run.Program() / "fs/bank/EchoPulse.bnk");
    ASSERT_TRUE(bank.Relocated());
    size_t size = 0;
    const uint8_t* image = Image(bank, 0, "KMAT", &size);
    ASSERT_NE(image, nullptr) << "entry 0 is no material motion entry";
    auto* motion = new KaMotion(image, size);
    m_Motions.push_back(motion);
    ASSERT_NE(motion->GetMotion(), nullptr);
    EXPECT_NE(motion->GetMotion()->m_Word & XW_MOTION_MATERIAL, 0u) << std::hex << motion->GetMotion()->m_Word;
    EXPECT_GT(motion->GetEndFrame(), motion->GetStartFrame());
}

TEST_F(SampleStagePath, EveryPathMovesAnEnemyMadeOnTheCommonPlaceholder) {
    RunFolder run("stage_paths");
    ASSERT_TRUE(WriteSampleSet(run.Program()));
    RelocatedBank common(run.Program() / "fs/bank" / (std::string(Bank_GetName(0)) + ".bnk"));
    RelocatedBank stage(run.Program() / "fs/bank/Stage1.bnk");
    ASSERT_TRUE(common.Relocated());
    ASSERT_TRUE(stage.Relocated());
    size_t size = 0;
    const uint8_t* placeholder = Image(common, 0, "KMDL", &size);
    ASSERT_NE(placeholder, nullptr) << "the common bank's model 0 is the enemies' placeholder";
    m_BankModels.push_back(new KaModel(placeholder, size, 0));
    for (uint32_t path : {2u, 3u, 4u}) {
        SCOPED_TRACE("path " + std::to_string(path));
        const uint8_t* motionImage = Image(stage, path, "KMOT", &size);
        ASSERT_NE(motionImage, nullptr);
        auto* motion = new KaMotion(motionImage, size);
        m_Motions.push_back(motion);
        Enemy* enemy = Enemy::Create(static_cast<int32_t>(path), kFormType, m_Root, KaVector{0, 0, 0, 1},
                                     SceneNodeRotation{}, -1);
        ASSERT_NE(enemy, nullptr);
        enemy->SetPath(new KaObject3D(m_BankModels.front()), motion, enemy->GetPathNodeIndex());
        const float length = motion->GetEndFrame() - motion->GetStartFrame();
        ASSERT_GT(length, 2.0f);
        const KaVector start = PathPosition(*enemy, 1);
        const KaVector middle = PathPosition(*enemy, static_cast<int32_t>(length / 2.0f) - 1);
        const KaVector end = PathPosition(*enemy, static_cast<int32_t>(length));
        const KaVector after = PathPosition(*enemy, 30);
        const float dx = end.x - start.x, dy = end.y - start.y, dz = end.z - start.z;
        EXPECT_GT(std::sqrt(dx * dx + dy * dy + dz * dz), 2.0f) << "the enemy crosses a good way";
        EXPECT_NEAR(middle.x, (start.x + end.x) / 2.0f, 0.2f);
        EXPECT_NEAR(middle.y, (start.y + end.y) / 2.0f, 0.2f);
        EXPECT_NEAR(middle.z, (start.z + end.z) / 2.0f, 0.2f);
        EXPECT_FLOAT_EQ(after.x, end.x) << "the path holds its last place";
        EXPECT_FLOAT_EQ(after.z, end.z);
        EXPECT_LT(end.z, 0.0f) << "the path runs in front of the camera's start";
        enemy->Grabable::Release();
    }
}

// Every model stage 1 shows (the enemies', the ground's and boxes', the sky's, the props' and the
// soldiers') has material kinds for each of its mesh groups, so that the environment's passes draw
// it; only the common bank's placeholder draws in no pass.
using SampleStageModels = SampleStagePath;

TEST_F(SampleStageModels, EveryShownModelDrawsInTheEnvironmentPasses) {
    RunFolder run("stage_models");
    ASSERT_TRUE(WriteSampleSet(run.Program()));
    struct Shown {
        std::string bank;
        std::vector<uint32_t> models;
    };
    const std::vector<Shown> shown = {{"Stage1", {0}},        {"Stage1_BG1", {0, 1, 2}}, {"Stage1_Sky", {0}},
                                      {"WoodBox", {0, 1, 2, 3}}, {"Oildrum", {0, 1, 2, 3}},
                                      {Bank_GetName(kE01MotionBank), {0}}};
    const auto kinds = [&](const RelocatedBank& bank, uint32_t index, uint32_t* groupKinds) -> int64_t {
        size_t size = 0;
        const uint8_t* image = Image(bank, index, "KMDL", &size);
        if (image == nullptr) return -1;
        m_BankModels.push_back(new KaModel(image, size, 0));
        const XwObject* o = m_BankModels.back()->GetObject();
        if (o == nullptr) return -1;
        *groupKinds = 0;
        for (int32_t g = 0; g < o->m_MeshGroupCount; ++g) *groupKinds |= o->m_MeshGroups.get()[g].m_Flags & 7u;
        return o->m_Flags & 7u;
    };
    for (const Shown& bank : shown) {
        RelocatedBank relocated(run.Program() / "fs/bank" / (bank.bank + ".bnk"));
        ASSERT_TRUE(relocated.Relocated()) << bank.bank;
        for (uint32_t index : bank.models) {
            uint32_t groups = 0;
            const int64_t objectKinds = kinds(relocated, index, &groups);
            ASSERT_GE(objectKinds, 0) << bank.bank << " model " << index;
            EXPECT_NE(groups, 0u) << bank.bank << " model " << index;
            EXPECT_EQ(uint32_t(objectKinds), groups) << bank.bank << " model " << index << " draws in no pass";
        }
    }
    RelocatedBank common(run.Program() / "fs/bank" / (std::string(Bank_GetName(0)) + ".bnk"));
    ASSERT_TRUE(common.Relocated());
    uint32_t groups = 0;
    EXPECT_EQ(kinds(common, 0, &groups), 0) << "the placeholder is never seen";
}

// Every sound-effect bank holds, in the entry the sound manager reads, a sheet of audible effects.
TEST(SampleData, SoundEffectBanksHoldSheetsOfAudibleEffects) {
    RunFolder run("sound_effects");
    ASSERT_TRUE(WriteSampleSet(run.Program()));
    int32_t banks = 0;
    for (int32_t number = 0; number < BANK_COUNT; ++number) {
        const std::string name = Bank_GetName(number);
        if (name.rfind("se_", 0) != 0 || Bank_GetResidency(number) > BANK_RESIDENCY_MAX_RESIDENT) continue;
        ++banks;
        const fs::path path = run.Program() / "fs/bank" / (name + ".bnk");
        // The sound manager reads the file whole through the sector reads of the data mounts.
        EXPECT_EQ(fs::file_size(path) % 2048, 0u) << name << " is not laid out in whole sectors";
        RelocatedBank bank(path);
        ASSERT_TRUE(bank.Relocated()) << name;
        const VoChunk* entry = bank.Entry(0);
        ASSERT_NE(entry, nullptr) << name;
        // The data manager hands a bank with a sound entry to the sound manager.
        EXPECT_EQ(TagText(entry->tag), "KSND") << name;
        const std::string block = bank.Payload(entry);
        const uint8_t* sheet = nullptr;
        uint32_t sheetSize = 0;
        std::string why;
        ASSERT_TRUE(cri::ParseCueBlock(reinterpret_cast<const uint8_t*>(block.data()), block.size(), &sheet,
                                       &sheetSize, &why))
            << name << ": " << why;
        cri::CueSheetInfo info;
        ASSERT_TRUE(cri::ParseCueSheet(sheet, sheetSize, &info, &why)) << name << ": " << why;
        ASSERT_EQ(info.cues.size(), 4u) << name;
        for (uint32_t cue = 0; cue < info.cues.size(); ++cue) {
            const cri::CueInfo& effect = info.cues[cue];
            EXPECT_EQ(effect.id, cue) << name;
            EXPECT_FALSE(effect.loops) << name;
            // Between a twentieth of a second and a second, and not silent.
            const double seconds = double(effect.frames) / effect.sampleRate;
            EXPECT_GT(seconds, 0.05) << name << " cue " << cue;
            EXPECT_LT(seconds, 1.0) << name << " cue " << cue;
            float loudest = 0.0f;
            for (uint32_t i = 0; i < effect.frames * effect.channels; ++i) {
                loudest = std::max(loudest, std::abs(cri::LoadCueSample(effect.payload, i)));
            }
            EXPECT_GT(loudest, 0.1f) << name << " cue " << cue;
        }
    }
    EXPECT_GT(banks, 0);
}

// The stage scripts' named constants come from the set's own banks, through the path any data
// folder takes; the set holds no table files of its own.
TEST(SampleData, TheSetsBanksGiveTheNamedConstantsWithoutAMismatch) {
    RunFolder run("sample_constants");
    ASSERT_TRUE(WriteSampleSet(run.Program()));
    const fs::path data = run.Program() / "fs";
    EXPECT_FALSE(fs::exists(data / "script/script_constants.txt"));
    EXPECT_FALSE(fs::exists(data / "auth2d/slot_layers.txt"));
    VoFileServerCreate();
    VoFileServerAssign(kScriptBankAssign, 1, ((data / "bank").string() + "/").c_str(), 0);
    ASSERT_TRUE(ScriptMgr_Init());
    ScriptConstantLists_Drop();
    testsupport::PrintCapture capture;
    SceneMgr_RegisterScriptConstants();
    EXPECT_EQ(capture.Text().find("named constants"), std::string::npos) << capture.Text();
    const std::pair<const char*, float> cases[] = {
        {"MDL_common_DummyObj", 0.0f}, {"PFB_common_effect_Smoke", 2.0f}, {"FONT_Subtitle_St1_font_stage1eng", 0.0f},
        {"SND_SE_PCWOUNDED_blip", 9 * 65536.0f}, {"SND_SE_SYSTEM_chime", 10 * 65536.0f + 3},
        // The cues the chainsaw forms play by name.
        {"SND_SE_BCEV_ZEZ2_ST3_CB_03_P3R_CHAINSAW", 2.0f}, {"SND_SE_BOSSATTACK_ZEZ2_ST4_BOS_01_P1R_ATTACK_03", 65538.0f},
    };
    for (const auto& [name, value] : cases) {
        EXPECT_FALSE(IsScriptGlobalNil(name)) << name;
        EXPECT_EQ(GetScriptGlobalNumber(name), value) << name;
    }
    ScriptMgr_Release();
    ScriptConstantLists_Drop();
    VoFileServerDestroy();
}

// The HUD's digit and sign sprites each show a glyph of their own, on a texture of their own (an
// image swap replaces a sprite's whole texture), the digits of both fonts alike.
TEST(SampleData, TheHudSetShowsItsNumbersWithGlyphsOfTheirOwn) {
    RunFolder run("font");
    ASSERT_TRUE(WriteSampleSet(run.Program()));
    const fs::path data = run.Program() / "fs";
    const std::string database = ReadFile(data / "sprite/sprdb.bin");
    SpriteDatabase sprites;
    ASSERT_TRUE(
        SpriteDatabase_Parse(reinterpret_cast<const uint8_t*>(database.data()), database.size(), &sprites));
    const uint32_t setId = ui::kHudFontA >> kSpriteIdShift;
    const SpriteSetInfo* set = nullptr;
    for (const auto& [id, info] : sprites.bySetId) {
        if (id == setId) set = &info;
    }
    ASSERT_NE(set, nullptr);
    const std::string archive = ReadFile(data / "sprite" / set->fileName);
    const std::string spriteBin = FarcMember(archive, "sprite.bin");
    std::vector<SpriteRecord> records;
    ASSERT_TRUE(SpriteSet_ParseSprites(reinterpret_cast<const uint8_t*>(spriteBin.data()), spriteBin.size(),
                                       &records));
    ASSERT_EQ(records.size(), set->sprites.size());
    const std::string textures = FarcMember(archive, "texture.farc");
    constexpr size_t kDdsHeader = 128;

    // The alpha bytes of the sprite's own texture; empty when the sprite is missing, shares a
    // texture or covers only part of its texture.
    std::set<uint32_t> textureIndices;
    const auto glyph = [&](uint32_t spriteId) -> std::string {
        for (size_t i = 0; i < set->sprites.size(); ++i) {
            if (set->sprites[i].first != (spriteId & kSpriteLocalMask)) continue;
            const SpriteRecord& r = records[i];
            const std::string member = "GLYPH" + std::to_string(spriteId & kSpriteLocalMask) + ".dds";
            const std::string image = FarcMember(textures, member.c_str());
            D3DXIMAGE_INFO info{};
            if (image.empty() ||
                D3DXGetImageInfoFromFileInMemory(image.data(), static_cast<UINT>(image.size()), &info) != D3D_OK ||
                info.Format != D3DFMT_A8R8G8B8 || image.size() < kDdsHeader + size_t{info.Width} * info.Height * 4)
                return {};
            if (r.x != 0 || r.y != 0 || r.width != float(info.Width) || r.height != float(info.Height)) return {};
            if (!textureIndices.insert(r.textureIndex).second) return {};
            std::string alpha;
            for (size_t p = 0; p < size_t{info.Width} * info.Height; ++p) alpha.push_back(image[kDdsHeader + p * 4 + 3]);
            return alpha;
        }
        return {};
    };
    std::vector<std::string> seen;
    for (uint32_t sprite : {ui::kHudFontA, ui::kHudFontA + 1, ui::kHudFontA + 2, ui::kHudFontA + 3,
                            ui::kHudFontA + 4, ui::kHudFontA + 5, ui::kHudFontA + 6, ui::kHudFontA + 7,
                            ui::kHudFontA + 8, ui::kHudFontA + 9, ui::kHudPlusSign}) {
        const std::string alpha = glyph(sprite);
        ASSERT_FALSE(alpha.empty()) << "sprite " << sprite << " missing or without a texture of its own";
        EXPECT_NE(alpha.find('\xff'), std::string::npos) << "sprite " << sprite << " shows nothing";
        EXPECT_NE(alpha.find('\0'), std::string::npos) << "sprite " << sprite << " is a solid block";
        EXPECT_EQ(std::find(seen.begin(), seen.end(), alpha), seen.end())
            << "sprite " << sprite << " repeats a glyph";
        seen.push_back(alpha);
    }
    textureIndices.clear();
    for (uint32_t digit = 0; digit < 10; ++digit) {
        EXPECT_EQ(glyph(ui::kHudFontS + digit), seen[digit]) << digit;
    }
}

// The ranking file reads without a member refused, as two ordered tables of named entries.
TEST(SampleData, TheRankingFileReadsAsTwoOrderedTopTens) {
    RunFolder run("ranking");
    ASSERT_TRUE(WriteSampleSet(run.Program()));
    const std::string path = (run.Root() / "GameData/RankData.json").string();
    RankData block{};
    {
        testsupport::PrintCapture capture;
        ASSERT_TRUE(LoadRankData(&block, RankData_GetDefaults(), path.c_str()));
        EXPECT_EQ(capture.Text().find("[RankData]"), std::string::npos) << capture.Text();
    }
    // Three letters and a space.
    const auto spelled = [](const int32_t* name) {
        std::string text;
        for (int32_t k = 0; k < 4; ++k) text.push_back(RankName_CodeToChar(name[k]));
        return text;
    };
    const auto isName = [](const std::string& text) {
        return text.size() == 4 && std::isupper(static_cast<unsigned char>(text[0])) &&
               std::isupper(static_cast<unsigned char>(text[1])) &&
               std::isupper(static_cast<unsigned char>(text[2])) && text[3] == ' ';
    };
    for (int32_t i = 0; i < kRankEntryCount; ++i) {
        const RankEntry& single = block.m_RankData[i];
        const RankEntryBoth& both = block.m_RankDataBoth[i];
        EXPECT_TRUE(isName(spelled(single.name))) << i << ": " << spelled(single.name);
        EXPECT_TRUE(isName(spelled(both.name_1P))) << i << ": " << spelled(both.name_1P);
        EXPECT_TRUE(isName(spelled(both.name_2P))) << i << ": " << spelled(both.name_2P);
        for (int32_t grade : {single.grade, both.grade_1P, both.grade_2P}) {
            EXPECT_GE(grade, 0) << i;
            EXPECT_LE(grade, 5) << i;
        }
        EXPECT_GT(single.score, 0) << i;
        if (i > 0) {
            EXPECT_LT(single.score, block.m_RankData[i - 1].score) << i;
            EXPECT_LT(both.score, block.m_RankDataBoth[i - 1].score) << i;
        }
    }
    EXPECT_EQ(spelled(block.m_RankData[0].name), "ACE ");
}

// The program of a run folder started headless beside a fake shell, with the fixed frame step and
// its captures written into the folder; its output goes to `output`.
Child SpawnCapturing(const SampleRunFolder& run, const testsupport::FakeShell& shell,
                     std::vector<std::string> options, const fs::path& output) {
    options.insert(options.begin(), (run.Program() / "game").string());
    return Spawn(options,
                 {{kShellPortVariable, std::to_string(shell.Port())},
                  {kTestDisplayModeVariable, "vga"},
                  {kFrameCaptureVariable, run.Root().string()},
                  {kFixedStepVariable, "1"},
                  {"SDL_VIDEODRIVER", "offscreen"},
                  {"SDL_AUDIODRIVER", "dummy"}},
                 output);
}

// A run ended by the shell's exit command, with status 0 and no fault in its log or output.
void ExpectCleanExit(bool timedOut, int status, const std::string& log, const std::string& terminal) {
    EXPECT_FALSE(timedOut) << "the program did not end after the exit command";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status << "\n" << terminal;
    EXPECT_TRUE(ShowsNoCommonRunFault(log, terminal));
    for (const char* fault :
         {"[ScriptMgr]Error", "is not loaded", "AddressSanitizer", "LeakSanitizer", "runtime error:"}) {
        EXPECT_EQ(log.find(fault), std::string::npos) << "the log shows \"" << fault << "\"";
        EXPECT_EQ(terminal.find(fault), std::string::npos) << "the terminal shows \"" << fault << "\"";
    }
}

TEST(SampleRun, BootsAndRunsTheAttractLoopRoundOnceUntilTheShellEndsIt) {
    RunFolder run("attract");
    ASSERT_TRUE(WriteSampleSet(run.Program()));
    PlaceBuiltProgram("game", run.Program());

    testsupport::FakeShell shell;
    const fs::path output = run.Root() / "game_output.txt";
    // A 640 x 480 screen, as the stage runs take: the captures are reduced to 320 wide, and the
    // software renderer's cost falls with the pixel count (three times fewer than 1280 x 720).
    const Child child = SpawnCapturing(run, shell, {}, output);
    ASSERT_GT(child.pid, 0) << "the program did not start";

    // The attract loop has come round when the logo starts a second time.
    bool connected = shell.Accept(60000);
    int32_t logoStarts = 0;
    bool assetsLoaded = false;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(400);
    while (connected && logoStarts < 2 && std::chrono::steady_clock::now() < end) {
        testsupport::ShellPacket packet;
        if (!shell.Read(&packet, 1000)) {
            if (waitpid(child.pid, nullptr, WNOHANG) != 0) break;  // it ended on its own
            continue;
        }
        if (packet.code == GAME_MSG_ASSETS_LOADED) assetsLoaded = true;
        if (packet.code == GAME_MSG_ATTRACT_START) ++logoStarts;
    }
    if (logoStarts == 2) shell.SendPacket(SHELL_MSG_EXIT);
    bool timedOut = false;
    const int status = WaitFor(child, std::chrono::seconds(120), &timedOut);
    const std::string terminal = ReadFile(output);
    const std::string log = ReadFile(run.Program() / "game.log");

    EXPECT_TRUE(connected) << "the program did not connect to the shell\n" << terminal;
    EXPECT_TRUE(assetsLoaded);
    EXPECT_EQ(logoStarts, 2) << "the attract loop did not come round\n" << terminal;
    EXPECT_FALSE(timedOut) << "the program did not end after the exit command";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status << "\n" << terminal;

    const std::vector<std::string> lines = Lines(log);
    EXPECT_GE(FindLine(lines, "frame timer: a fixed step", 0), 0) << "the run did not take the fixed step";
    int64_t at = FindLine(lines, "boot: resident data loaded", 0);
    EXPECT_GE(at, 0) << "the boot did not end";
    for (const char* mode : {"modecontrol: start CLogo", "modecontrol: start CTitle", "modecontrol: start CTutorial",
                             "modecontrol: start CRanking", "modecontrol: start CLogo"}) {
        const int64_t next = FindLine(lines, mode, at + 1);
        EXPECT_GT(next, at) << mode << " missing or out of order";
        if (next > at) at = next;
    }
    // The screens drew the set's texts and numbers (the title's with the credit display), and
    // the title movie and the trailer their pictures.
    for (const char* name : {"logo", "title_movie", "title", "trailer", "ranking"}) {
        EXPECT_TRUE(MatchesExpectedFrame(run.Root(), VO_EXPECTED_FRAMES_DIR, name));
    }
    for (const char* movie : {"title_movie", "trailer"}) {
        EXPECT_GT(CaptureMeanBrightness(run.Root(), movie), 40.0) << movie << " shows no movie picture";
    }
    // Faults the set must not show: script errors, shaders that do not compile, files that are
    // missing or refused (sound banks and the ranking file among them), sanitizer reports.
    EXPECT_TRUE(ShowsNoCommonRunFault(log, terminal));
    for (const char* fault : {"[ScriptMgr]Error", "does not compile", "not a compiled", "can't open",
                              "could not be", "cannot read", "was not read", "did not load", "is not loaded",
                              "makes no texture", "refused", "[SoundMgr] sound bank", "[RankData]",
                              "AddressSanitizer", "LeakSanitizer", "runtime error:"}) {
        EXPECT_EQ(log.find(fault), std::string::npos) << "the log shows \"" << fault << "\"";
        EXPECT_EQ(terminal.find(fault), std::string::npos) << "the terminal shows \"" << fault << "\"";
    }
}

// Long after the attract screens' first animations have ended, the second cycle's title and
// ranking still show the credit panel and its prompt: "FREE PLAY" and "PRESS START" in free play,
// "CREDIT", its digits and "INSERT COIN" without a credit. The third cycle's how-to-play movie
// shows the movie and the credit display only. Both runs at once, each compared with its own images.
TEST(SampleRun, TheSecondAttractCycleStillShowsTheCreditPanelAndItsPrompt) {
    struct Case {
        const char* freePlay;
        const char* suffix;  // of the expected images
    };
    const Case cases[] = {{"1", "_free_play"}, {"0", "_no_credit"}};
    const char* const captures[] = {"title_second_cycle", "ranking_second_cycle", "how_to_play"};
    struct Run {
        std::unique_ptr<RunFolder> folder;
        std::unique_ptr<testsupport::FakeShell> shell;
        Child child;
        fs::path output;
    };
    std::vector<Run> runs;
    for (const Case& c : cases) {
        Run run{std::make_unique<RunFolder>(std::string("second_cycle") + c.suffix),
                std::make_unique<testsupport::FakeShell>(),
                {},
                {}};
        ASSERT_TRUE(WriteSampleSet(run.folder->Program()));
        const fs::path settings = run.folder->Root() / "ShellData/ShellData.ini";
        std::string text = ReadFile(settings);
        const size_t at = text.find("Freeplay=1");
        ASSERT_NE(at, std::string::npos) << text;
        text.replace(at, std::string("Freeplay=1").size(), std::string("Freeplay=") + c.freePlay);
        std::ofstream(settings, std::ios::binary | std::ios::trunc) << text;
        PlaceBuiltProgram("game", run.folder->Program());
        run.output = run.folder->Root() / "game_output.txt";
        run.child = SpawnCapturing(*run.folder, *run.shell, {}, run.output);
        ASSERT_GT(run.child.pid, 0) << "the program did not start";
        runs.push_back(std::move(run));
    }
    for (Run& run : runs) EXPECT_TRUE(run.shell->Accept(60000)) << "the program did not connect to the shell";
    // Until every run has written its captures (or has ended, or the time is up).
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(600);
    const auto captured = [&](const Run& run) {
        return std::all_of(std::begin(captures), std::end(captures),
                           [&](const char* name) { return HasWholeCapture(run.folder->Root(), name); });
    };
    std::vector<bool> done(runs.size(), false);
    while (std::chrono::steady_clock::now() < end &&
           std::find(done.begin(), done.end(), false) != done.end()) {
        for (size_t i = 0; i < runs.size(); ++i) {
            testsupport::ShellPacket packet;
            while (runs[i].shell->Read(&packet, 10)) {
            }
            if (!done[i] && (captured(runs[i]) || waitpid(runs[i].child.pid, nullptr, WNOHANG) != 0)) {
                done[i] = true;
                runs[i].shell->SendPacket(SHELL_MSG_EXIT);
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    for (size_t i = 0; i < runs.size(); ++i) {
        SCOPED_TRACE(std::string("Freeplay=") + cases[i].freePlay);
        Run& run = runs[i];
        if (!done[i]) run.shell->SendPacket(SHELL_MSG_EXIT);
        bool timedOut = false;
        const int status = WaitFor(run.child, std::chrono::seconds(120), &timedOut);
        const std::string terminal = ReadFile(run.output);
        const std::string log = ReadFile(run.folder->Program() / "game.log");
        ExpectCleanExit(timedOut, status, log, terminal);
        for (const char* name : captures) {
            // Each run's capture under the name of its expected image.
            const std::string expected = std::string(name) + cases[i].suffix;
            std::error_code copied;
            fs::copy_file(run.folder->Root() / (std::string(name) + ".ppm"),
                          run.folder->Root() / (expected + ".ppm"), fs::copy_options::overwrite_existing,
                          copied);
            EXPECT_FALSE(copied) << "no capture " << name << "\n" << terminal;
            EXPECT_TRUE(MatchesExpectedFrame(run.folder->Root(), VO_EXPECTED_FRAMES_DIR, expected));
        }
    }
}

// The automated-test mode with the set's own settings (SELECT STAGE on) opens the stage select:
// each button carries its stage's name ("CLEARED" under those the configuration marks cleared),
// the label names the stage under the cursor, and the countdown shows its seconds.
TEST(SampleRun, TheStageSelectShowsItsButtonsLabelAndCountdown) {
    RunFolder run("stage_select");
    ASSERT_TRUE(WriteSampleSet(run.Program()));
    ASSERT_NE(ReadFile(run.Root() / "ShellData/GameSettings.ini").find("SELECT STAGE=ON"), std::string::npos);
    std::ofstream(run.Program() / "autoteststage.txt") << "0\n";
    PlaceBuiltProgram("game", run.Program());
    testsupport::FakeShell shell;
    const fs::path output = run.Root() / "game_output.txt";
    const Child child =
        SpawnCapturing(run, shell, {"-JENKINS_TEST_MODE", "-AUTOPLAY_AI_1P_NORMAL"}, output);
    ASSERT_GT(child.pid, 0) << "the program did not start";
    EXPECT_TRUE(shell.Accept(60000)) << "the program did not connect to the shell";
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(300);
    while (std::chrono::steady_clock::now() < end && !HasWholeCapture(run.Root(), "stage_select")) {
        testsupport::ShellPacket packet;
        if (!shell.Read(&packet, 200) && waitpid(child.pid, nullptr, WNOHANG) != 0) break;
    }
    shell.SendPacket(SHELL_MSG_EXIT);
    bool timedOut = false;
    const int status = WaitFor(child, std::chrono::seconds(120), &timedOut);
    const std::string terminal = ReadFile(output);
    const std::string log = ReadFile(run.Program() / "game.log");
    ExpectCleanExit(timedOut, status, log, terminal);
    EXPECT_TRUE(MatchesExpectedFrame(run.Root(), VO_EXPECTED_FRAMES_DIR, "stage_select")) << terminal;
}

// Every model stage 2's soldiers are made with has a node for each bone its form's body-part table
// hangs a hit volume from, so that no hit volume, and no ragdoll body, sits on a node the model
// lacks.
using SampleSoldierFamilyModels = SampleStagePath;

TEST_F(SampleSoldierFamilyModels, EachModelHasANodeForEveryBoneItsBodyPartTableNames) {
    RunFolder run("soldier_family_models");
    ASSERT_TRUE(WriteSampleSet(run.Program()));
    struct Made {
        const char* form;
        int32_t bank;
        uint32_t model;
        BodyPartTableGetter table;
    };
    const Made made[] = {
        {"E02", kE02Bank, 0, &E02BodyPartTable::Get},
        {"E05", kE05Bank, 0, &E05BodyPartTable::Get},
        {"E06", kE06Bank, kE06BodyModel, &E06BodyPartTable::Get},
        {"E07", kE07Bank, 0, &E07BodyPartTable},
        {"E08", kE08Bank, kE08Model, &E08BodyPartTable::Get},
        {"E09", kE09FormBank, 1, &E09FormBodyPartTable},
        {"E08P", kE08PBank, kE08PModel, &EnemyForm_E08P_BodyPart::Get},
        {"SOLDIER", kSoldierBank, 0, &EnemyForm_SOLDIER_BodyPart::Get},
        {"MARK", 0, 0, &EnemyForm_MARK_BodyPart::Get},
        {"VOIDSHRIEK_CHAINSAW", 46, 1, &EnemyForm_CHAINSAW_BodyPart::Get},
        {"AEROLIS_CHAINSAW", 51, 1, &EnemyForm_CHAINSAW_BodyPart::Get},
        {"TEMPESTCRASHER_CHAINSAW", 48, 10, &EnemyForm_CHAINSAW_BodyPart::Get},
    };
    for (const Made& m : made) {
        SCOPED_TRACE(m.form);
        RelocatedBank bank(run.Program() / "fs/bank" / (std::string(Bank_GetName(m.bank)) + ".bnk"));
        ASSERT_TRUE(bank.Relocated()) << Bank_GetName(m.bank);
        size_t size = 0;
        const uint8_t* image = Image(bank, m.model, "KMDL", &size);
        ASSERT_NE(image, nullptr) << "model " << m.model << " of " << Bank_GetName(m.bank);
        m_BankModels.push_back(new KaModel(image, size, 0));
        const XwObject* object = m_BankModels.back()->GetObject();
        ASSERT_NE(object, nullptr);
        int32_t highest = -1;
        for (const auto& [part, record] : m.table().GetRecords()) highest = std::max(highest, record.node);
        ASSERT_GE(highest, 0) << "a table without records";
        EXPECT_GT(object->m_NodeCount, highest) << "model " << m.model << " of " << Bank_GetName(m.bank);
    }
}

}  // namespace
