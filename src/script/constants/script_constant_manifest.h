// The game-data part of the stage scripts' named constants: the assets of each resource bank, the
// cues of each sound-effect package, the lines of each subtitle set and the members of each
// body-part run. It is a line-based text, fs/script/script_constants.txt:
//
//   # comment                  a line whose first non-blank character is '#'; blank lines too
//   bank <bank>                the assets below belong to this bank (a name of the bank table)
//   <kind> <asset>             an asset of the current bank; kind is CAM, FONT, LIT, MAT, MDL, MOT
//                              or PFB; listed in any order (the installer sorts them)
//   package <package> [first] the cues below belong to this sound-effect package (one of the 17
//                              sndpkg_ names); they are numbered from first (0 when omitted)
//   cue <cue>                  the next cue of the current package
//   set <set>                  the lines below belong to this subtitle set (Common, stage1 to
//                              stage4, and the same with "eng" appended)
//   line <line>                the next line of the current set (its global is set + "_" + line)
//   parts <word> <first>       the parts below belong to the body-part run of this form word
//                              that starts at first (a run of the fixed run table)
//   part <part>                the next member of the current run
//   gap <count>                the next count members of the current run have no name here
//   end                        the last line; nothing but blank lines and comments may follow
//
// Fields are separated by spaces or tabs; a line ends with "\n" (a "\r" before it is ignored) and
// holds at most 255 characters. Names are 1 to 63 characters of A-Z, a-z, 0-9 and '_'. A bank,
// package, set or run is opened once; an asset is listed once per kind within its bank. A cue
// number stays below 65536 and a run holds no more members than its fixed count. Any other line
// refuses the whole manifest.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

inline constexpr const char* kScriptConstantManifestAssign = "fsys+";
inline constexpr const char* kScriptConstantManifestFile = "script/script_constants.txt";

// Asset kinds in the order a bank numbers them.
enum class ScriptAssetKind : uint8_t { Cam, Font, Lit, Mat, Mdl, Mot, Pfb };

struct ScriptManifestAsset {
    ScriptAssetKind kind;
    std::string name;
};

struct ScriptManifestBank {
    int32_t bank = -1;
    std::vector<ScriptManifestAsset> assets;  // as listed
};

struct ScriptManifestPackage {
    int32_t package = -1;  // index of the fixed package table
    int32_t firstCue = 0;
    std::vector<std::string> cues;
};

struct ScriptManifestSet {
    std::string name;
    std::vector<std::string> lines;
};

struct ScriptManifestRun {
    int32_t run = -1;  // index of the fixed body-part run table
    std::vector<std::string> parts;  // an empty name is a member left unnamed (a gap)
};

struct ScriptConstantManifest {
    std::vector<ScriptManifestBank> banks;
    std::vector<ScriptManifestPackage> packages;
    std::vector<ScriptManifestSet> sets;
    std::vector<ScriptManifestRun> runs;
};

// Parses `size` bytes of manifest text (no terminator needed). False with `error` naming the
// line and the reason, `out` cleared, for any malformed line or a text without its end line.
bool ParseScriptConstantManifest(const char* text, uint64_t size, ScriptConstantManifest* out,
                                 std::string* error);

// The manifest of fs/script/, read through the file layer on the first call and kept. Null, with a
// message when the file is missing or malformed (also kept: the file is not read again).
const ScriptConstantManifest* ScriptConstantManifest_Get();
// Forgets the kept manifest, so the next ScriptConstantManifest_Get reads the file again.
void ScriptConstantManifest_Drop();
