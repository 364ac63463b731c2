// The bosses of stage 3, one piece a boss: its waves' Lua (a function stage 3's boss waves call
// in turn), its tuning, the stage banks its rows list, and its resident and stage banks.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "datakit/bank_writer.h"
#include "datakit/xw_container_writer.h"
#include "sample_data/sample_enemy_family.h"

namespace sampledata {

struct BossPiece {
    std::string wavesLua;  // defines the local function `wavesFunction`
    std::string wavesFunction;
    std::string tuningLua;                // appended to common.lua
    std::vector<std::string> stageBanks;  // bank names (without "BANK_") stage 3's list loads
    bool (*isResidentBank)(int32_t bank);
    testsupport::BankLists (*residentBankLists)(int32_t bank);
    void (*writeFiles)(SampleWriter& out);
};

bool NoBossResidentBank(int32_t bank);
testsupport::BankLists NoBossBankLists(int32_t bank);
void NoBossFiles(SampleWriter& out);

// A bank entry of a tagged chunk ("KMDL", "KMOT").
std::vector<uint8_t> BossBankEntry(const std::string& tag, const std::vector<uint8_t>& payload);
// A figure of `nodeCount` nodes, the listed ones at their places and the others at its root, whose
// box of the given half extents is drawn on nodes 1 and 2.
std::vector<uint8_t> BossBoxModel(uint32_t colour, int32_t nodeCount, const std::array<float, 3>& halfExtents,
                                  const std::vector<testsupport::FigureNode>& nodes = {});
// A motion that lifts one node by `lift` over `frames`, looping or clamped.
std::vector<uint8_t> BossNodeMotion(int32_t node, float frames, bool loop, float lift);

// A camera moving from one standpoint to another over `frames`, looking at `target`.
std::vector<uint8_t> BossCameraMove(float frames, const std::array<float, 3>& from,
                                    const std::array<float, 3>& to, const std::array<float, 3>& target);

BossPiece MotherShipPiece();
BossPiece TowerPiece();
BossPiece JoltCrestPiece();
BossPiece EchoPulsePiece();
BossPiece ThuddPiece();
BossPiece SandTyrannusPiece();
BossPiece TyrantorPiece();

}  // namespace sampledata
