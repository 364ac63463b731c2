// The game-data part of the stage scripts' named constants, taken from the data the program runs
// over: how many entries of each asset kind every resource bank holds (which numbers the assets
// the program names, script_constant_tables.h) and the cues of the sound-effect packages' cue
// sheets, with their names and numbers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "script/constants/script_constant_tables.h"

inline constexpr const char* kScriptBankAssign = "data+";

// What one bank file holds for the named constants.
struct ScriptBankSummary {
    int32_t kindCounts[kScriptAssetKindCount] = {};  // by ScriptAssetKind
    struct Cue {
        uint32_t number;
        std::string name;
    };
    std::vector<Cue> cues;  // a sound-effect bank's cue sheet, as the sheet lists them
};

// Reads a bank image in file form (not relocated); `soundEffects` also reads the cue sheet of entry
// 0 as the sound manager does. False with `error` naming what was refused; `out` is then cleared.
bool ScriptBankSummary_Read(const uint8_t* image, uint64_t size, bool soundEffects, ScriptBankSummary* out,
                            std::string* error);

// The number of the asset of this kind and rank in a bank with these counts per kind: a model's
// among the bank's models, any other asset's among all the bank's assets, kind by kind in
// ScriptAssetKind order (a model counting once).
int32_t ScriptBankAssetNumber(const int32_t kindCounts[kScriptAssetKindCount], ScriptAssetKind kind, int32_t rank);

struct ScriptNumberedName {
    std::string name;
    int32_t value;
};

// The game-data globals in installation order.
struct ScriptConstantLists {
    struct Asset {
        ScriptAssetKind kind;
        std::string bank;
        std::string name;
        int32_t value;
    };
    std::vector<Asset> assets;                    // numeric global kind_bank_name, then the string
    std::vector<ScriptNumberedName> soundEffects;  // full names
};

// Reads one bank file by name (without ".bnk"): false when the data holds no such bank.
using ScriptBankFileReader = bool (*)(const char* bank, std::vector<uint8_t>* bytes, void* context);

// Builds the lists from the banks the reader gives: the named assets numbered by their banks'
// kind counts, the cues of every sound-effect package. Prints one line per bank and kind whose
// entries disagree with the program's names or counts (a name beyond the bank's entries of its kind
// is not installed), one per bank or cue it refuses, and one naming the banks the data lacks.
ScriptConstantLists ScriptConstantLists_Build(ScriptBankFileReader reader, void* context);

// The lists of the banks under kScriptBankAssign, built through the file layer on the first call
// and kept; ScriptConstantLists_Drop forgets them, so that the next call reads the data again.
const ScriptConstantLists& ScriptConstantLists_Get();
void ScriptConstantLists_Drop();
