// The sample data set: plain content of our own in the game's formats, written into a program
// folder (fs/ as the game mounts it) and its parent (ShellData/).
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "datakit/bank_writer.h"

namespace sampledata {

// The file whose presence says that a program folder's fs/ holds the sample set.
inline constexpr const char* kMarkerPath = "fs/SAMPLE_DATA.txt";

class SampleWriter {
public:
    explicit SampleWriter(std::filesystem::path programFolder) : m_Folder(std::move(programFolder)) {}

    // Writes a file below the program folder, creating its folders; throws on failure and on a
    // second write of one file, whose first content would be lost.
    void Write(const std::string& relative, const std::string& bytes);
    void Write(const std::string& relative, const std::vector<uint8_t>& bytes);
    // Writes a file that the program reads whole in one request of its size through the CRI file
    // system, whose reads are whole 2,048-byte sectors: the content padded with `fill` to the next
    // sector boundary, as that file system's files are laid out.
    void WriteWholeSectors(const std::string& relative, std::string bytes, char fill);
    const std::filesystem::path& Folder() const { return m_Folder; }
    uint64_t BytesWritten() const { return m_Bytes; }
    int32_t FilesWritten() const { return m_Files; }

private:
    std::filesystem::path m_Folder;
    std::set<std::string> m_Written;
    uint64_t m_Bytes = 0;
    int32_t m_Files = 0;
};

void WriteConfigScripts(SampleWriter& out);
void WriteResidentBanks(SampleWriter& out);
// The common effect bank: an effect that ends by itself at every entry below the count (past the
// highest entry the game's code names).
inline constexpr int32_t kCommonEffectEntries = 440;
std::vector<uint8_t> CommonEffectBankBytes();
// The contents of the banks that hold more than an empty entry.
bool IsSubtitleBank(int32_t bank);
testsupport::BankLists SubtitleBankLists(int32_t bank);
bool IsSoundEffectBank(int32_t bank);
testsupport::BankLists SoundEffectBankLists(int32_t bank);
// The 2D animation database and sets, and the sprite database and sets; each slot's scene holds the
// layer the program gives the slot.
void WriteScreens(SampleWriter& out);
void WriteSound(SampleWriter& out);
// Textures and collision files the world layers read at start-up.
void WriteWorldFiles(SampleWriter& out);
void WriteMovies(SampleWriter& out);
// The folder the program folder sits in, which holds ShellData/ and GameData/.
std::filesystem::path RootFolder(const std::filesystem::path& programFolder);
// Writes a file of the user's own kind (settings, the ranking) only where none is; throws on failure.
void WriteFileIfAbsent(const std::filesystem::path& path, const std::string& text);
// Stage 1: its banks, the props' banks and its script.
void WriteStageOne(SampleWriter& out);
// The resident banks whose contents WriteStageOne writes.
bool IsStageOneWrittenBank(const char* name);
// Stage 1's ground: the height of its top and the area it covers, seen (its slab in the
// background bank) and felt (the floor of its collision file) alike.
struct StageGround {
    float top, minX, maxX, minZ, maxZ;
};
inline constexpr StageGround kStageOneGround = {0.0f, -40.0f, 40.0f, -75.0f, 25.0f};
inline constexpr const char* kStageOneCollisionFile = "ZEZ2_O_O_St1_YM.col";
// Stage 1's ground, structures and sky (its background banks).
void WriteStageOneScene(SampleWriter& out);
// The resident bank stage 1 fills: the common bank (the enemies' path placeholder).
bool IsStageResidentBank(int32_t bank);
testsupport::BankLists StageResidentBankLists(int32_t bank);
// The soldiers' resident banks (E01's model and motions, E03's model), and the soldier banks of
// stage 1's bank list (E05, E09).
bool IsSoldierBank(int32_t bank);
testsupport::BankLists SoldierBankLists(int32_t bank);
void WriteSoldierBanks(SampleWriter& out);
// A node motion that carries one node in a straight line over `frames`, looping or clamped at
// both ends.
struct NodeLine {
    float frames;
    int32_t node;
    bool loop;
    std::array<float, 3> from, to;
};
std::vector<uint8_t> NodeLineMotion(const NodeLine& line);
// The resident banks of stage 1's props and articles (the crate, the oil drum, the glass, the
// missile); the props' and the thrown stone's stage banks and the glass's collision.
bool IsPropBank(int32_t bank);
testsupport::BankLists PropBankLists(int32_t bank);
void WriteStageOneProps(SampleWriter& out);
std::string StageOneScript();
// The players' weapons' banks (models, pick-up items, the guns' slide motions).
bool IsWeaponBank(int32_t bank);
testsupport::BankLists WeaponBankLists(int32_t bank);
// A clamped node motion that carries node 0 in a straight line from `from` to `to` over `frames`.
std::vector<uint8_t> PathMotion(float frames, const std::array<float, 3>& from, const std::array<float, 3>& to);
// Stage 1's script is its shared helpers, these pieces (Lua text in the script's scope, each
// defining the functions the script's flow calls) and the flow.
std::string StageOneSceneLua();       // StageScene()
std::string StageOneEnemyWavesLua();  // EnemyWaves()
std::string StageOneWeaponWavesLua(); // WeaponWaves()
std::string StageOnePropWavesLua();   // PropsPlace(), PropWaves(), PropsRemove()
// The tuning each piece reads, appended to the common configuration script.
std::string EnemyTuningLua();
// Stage 1's per-level enemy tables, appended to the difficulty script.
std::string EnemyDifficultyLua();
// The functions the enemy forms call in the stage scripts (EnemyIgnoreDamage).
std::string EnemyScriptFunctionsLua();
std::string WeaponTuningLua();
std::string PropTuningLua();
std::string SceneTuningLua();  // how the soldiers' ragdolls meet the ground
// The last stage: its script and background banks; the automated-test mode reaches it once the
// stage it plays is done.
void WriteStageFour(SampleWriter& out);
// Stages 2 and 3: the enemy families' files and a script each (stage 1's scene, then the
// families' waves). The automated-test mode plays the stage its stage file names; auto play
// without it plays every stage in order.
void WriteMiddleStages(SampleWriter& out);
// The rows of stage 2's or 3's bank list.
std::string MiddleStageBankRowsLua(int32_t stage);
// Stage `stage`'s short scene that ends by itself (the last stage's).
std::string PassingStageScript(int32_t stage);
// A recorded play of stage 1 (a gun demo recording), below the program folder.
inline constexpr const char* kStageOneGunDemoPath = "demo/stage1_gun_demo.bin";
void WriteStageOneGunDemo(SampleWriter& out);
// ShellData/ beside the program folder; an existing file is kept.
void WriteShellData(const std::filesystem::path& programFolder);
// GameData/RankData.json beside the program folder with our own entries; an existing file is kept.
void WriteRanking(const std::filesystem::path& programFolder);

}  // namespace sampledata
