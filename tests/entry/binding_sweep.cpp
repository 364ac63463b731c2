/*
 * Generates a Lua stage script that calls bound C functions with hostile numbers, and predicts how
 * many calls it will make. Package files are parsed into variants whose parameters carry a kind
 * and an ordinary Lua expression, while the names to sweep come from a real Lua state filled by
 * the registry. The script is a fixed prologue, which holds the Lua function Sweep, followed by
 * one Sweep line per name. CountSweep and the Lua code must keep the same counting rule, because
 * the totals printed at the script's end are compared with the predicted ones.
 */
#include "binding_sweep.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include <algorithm>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "script/api/script_api.h"

namespace entrytest {

namespace fs = std::filesystem;

namespace {

// Strips spaces and tabs only, so " int id " becomes "int id". Blank text returns early, because
// substr with npos as its start would throw.
std::string Trim(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return "";
    const size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

bool IsOneOf(const std::string& name, std::initializer_list<const char*> names) {
    for (const char* candidate : names)
        if (name == candidate) return true;
    return false;
}

// The sweep's common-form enemy on a path and its soldier standing free.
constexpr const char* kPathEnemyId = "11";
// Both ids appear again as plain numbers in the Lua prologue (ENEMY_IDS, CreateEnemy and
// RemoveExtras), so a change here must be made there too.
constexpr const char* kFreeEnemyId = "12";

// The script id the sweep's fixtures answer to in the package's area.
std::string OrdinaryId(const std::string& package, const std::string& function) {
    // These ids have to name things that the prologue makes: article 1001, the crate 101 and
    // background 1. With another id the ordinary arguments would point at nothing.
    if (package == "article") return "1001";
    if (package == "breakable") return "101";
    if (package == "background") return "1";
    // The soldier and the chain soldier have functions of their own (types 1 and 8).
    if (function.find("E01") != std::string::npos) return "201";
    // 201 and 208 are 200 plus the type, as in the prologue's ENEMY_IDS. The name tests come
    // before the package test, which would otherwise answer 11 for such a function in an enemy
    // package.
    if (function.find("E09") != std::string::npos) return "208";
    // rfind with position 0 can match only at the start of the text, so this is a prefix test that
    // takes in each package whose name begins with enemy or boss.
    if (package.rfind("enemy", 0) == 0 || package.rfind("boss", 0) == 0 || package == "flyer_evil_copy" ||
        package == "sound" || package == "player_weapon")
        return kPathEnemyId;
    return "1";
}

// Picks a value by the exact parameter name, and the first rule that fits wins. The id names come
// first because their value depends on the package and function as well; a name on no list gets 1.
std::string OrdinaryNumber(const std::string& package, const std::string& function, const std::string& name) {
    if (name == "id" || name == "enemyId" || name == "targetId" || name == "leaderId" ||
        name == "followerId" || name == "linkId" || name == "mountId")
        return OrdinaryId(package, function);
    // This is the name of a Lua global, not a string: it goes into the script without quotes and
    // is looked up when the script runs.
    if (IsOneOf(name, {"bank", "pathBank", "modelBank"})) return "BANK_Stage1";
    if (IsOneOf(name,
                {"player",   "x",     "y",        "z",      "rx",    "ry",    "rz",    "vx",   "vy",
                 "vz",       "ox",    "oy",       "oz",     "dx",    "dy",    "dz",    "type", "enemyType",
                 "kind",     "pose",  "bodyPart", "slot",   "part",  "code",  "group", "node", "nodeIndex",
                 "pathNode", "entry", "variant",  "offset", "round", "unused"}))
        return "0";
    if (name == "scene") return "4";
    if (IsOneOf(name,
                {"frame", "frames", "blendFrames", "fallFrames", "riseFrames", "startFrame", "pathFrame"}))
        return "10";
    if (IsOneOf(name, {"life", "lifetime", "time", "timeLimit", "displayTime", "holdTime", "carryTime",
                       "markerTime", "maxTime"}))
        return "60";
    if (IsOneOf(name, {"hp", "distance", "farDistance", "damage"})) return "10";
    return "1";
}

// Takes the first word as the type and the second as the name. A type other than bool and
// ScriptString counts as numeric, so the sweep puts hostile numbers in it. For example, "int
// frames = 5" gives kind n and the value 5, while "int frames" without a default gets 10 from
// OrdinaryNumber.
BoundParameter ParseParameter(const std::string& package, const std::string& function,
                              const std::string& text) {
    BoundParameter parameter;
    std::string declaration = text;
    std::string fallback;
    if (const size_t equals = text.find('='); equals != std::string::npos) {
        declaration = Trim(text.substr(0, equals));
        // The default is copied as text into the Lua script, so it must be a valid Lua expression
        // as well as a C++ one.
        fallback = Trim(text.substr(equals + 1));
    }
    std::istringstream words(declaration);
    std::string type, name;
    words >> type >> name;
    if (type == "bool") {
        parameter.kind = 'b';
        parameter.ordinary = fallback.empty() ? "true" : fallback;
    } else if (type == "ScriptString") {
        parameter.kind = 's';
        // The inner quotes belong to the value, since the script writer adds none of its own
        // around a string parameter.
        parameter.ordinary = fallback.empty() ? "\"sweep\"" : fallback;
    } else {
        parameter.kind = 'n';
        parameter.ordinary = fallback.empty() ? OrdinaryNumber(package, function, name) : fallback;
    }
    return parameter;
}

}  // namespace

std::map<std::string, std::vector<BoundVariant>> ReadBoundFunctions(const std::vector<fs::path>& folders) {
    // "RESULT CNAME @ LUANAME(PARAMETERS);", or "RESULT NAME(PARAMETERS);" where both names agree.
    static const std::regex kDeclaration(
        R"(^\s*[A-Za-z_][A-Za-z0-9_:\s]*[\s*]+([A-Za-z_]\w*)\s*(?:@\s*([A-Za-z_]\w*))?\s*\((.*)\)\s*;)");
    // Variants are appended per Lua name, so overloads from one or several package files end up in
    // one list. The order of files within a folder is whatever directory_iterator yields; the
    // order of calls between functions comes from the name list instead.
    std::map<std::string, std::vector<BoundVariant>> bound;
    for (const fs::path& folder : folders) {
        for (const fs::directory_entry& file : fs::directory_iterator(folder)) {
            if (file.path().extension() != ".pkg") continue;
            const std::string package = file.path().stem().string();
            std::ifstream in(file.path());
            std::string line;
            while (std::getline(in, line)) {
                std::smatch match;
                // The pattern needs the closing parenthesis and the semicolon on the same line, so
                // comments, blank lines and declarations broken over several lines are passed
                // over.
                if (!std::regex_search(line, match, kDeclaration)) continue;
                // Group 2 is the name after the @ and takes precedence, because the registry is
                // searched by Lua name. Group 1, the C name, serves only where no @ is given.
                const std::string function = match[2].matched ? match[2].str() : match[1].str();
                BoundVariant variant;
                std::istringstream list(match[3].str());
                std::string piece;
                while (std::getline(list, piece, ',')) {
                    // An empty parameter list adds nothing here, but the variant is still stored
                    // below, so a function without parameters gets its single call.
                    if (!Trim(piece).empty())
                        variant.parameters.push_back(ParseParameter(package, function, piece));
                }
                // The map receives a copy, so the id change below alters only the local variant
                // and the path enemy's entry stays as it is.
                bound[function].push_back(variant);
                // Enemy functions run on the path-bound common form and again on the free soldier.
                const auto enemyId = [](const BoundParameter& p) { return p.ordinary == kPathEnemyId; };
                // The test goes by value, not by parameter name: a variant with an ordinary value
                // of 11 is doubled, and each 11 in the copy becomes 12. Variants with the fixed
                // ids 201 or 208 are not doubled by those ids.
                if (std::any_of(variant.parameters.begin(), variant.parameters.end(), enemyId)) {
                    for (BoundParameter& parameter : variant.parameters)
                        if (enemyId(parameter)) parameter.ordinary = kFreeEnemyId;
                    bound[function].push_back(variant);
                }
            }
        }
    }
    return bound;
}

std::vector<std::string> RegisteredFunctionNames() {
    lua_State* state = luaL_newstate();
    // luaL_newstate opens no standard libraries, so the C functions found below are there because
    // this call put them there.
    RegisterScriptApi(state);
    std::vector<std::string> names;
    lua_pushnil(state);
    // The globals pseudo-index lets lua_next walk the table without pushing it. Each round leaves
    // the key at -2 and the value at -1.
    while (lua_next(state, LUA_GLOBALSINDEX) != 0) {
        // The key's type is tested before lua_tostring, which would turn a number key into a
        // string in place and confuse the next lua_next.
        if (lua_type(state, -2) == LUA_TSTRING && lua_iscfunction(state, -1))
            names.emplace_back(lua_tostring(state, -2));
        // Only the value is popped; the key stays on the stack, where lua_next needs it to find
        // the following entry.
        lua_pop(state, 1);
    }
    lua_close(state);
    // Lua walks a table in no fixed order. Sorting gives separate runs the same list, which the
    // split into shards relies on to cover each name once.
    std::sort(names.begin(), names.end());
    return names;
}

// Adds up what the script will do for these names. A function with one numeric enemy id and one
// other number has two variants, for enemies 11 and 12, so it counts as 1 function, 4 parameters
// and, with ten hostile numbers, 40 calls.
SweepSize CountSweep(const std::map<std::string, std::vector<BoundVariant>>& bound,
                     const std::vector<std::string>& names) {
    SweepSize size;
    for (const std::string& name : names) {
        ++size.functions;
        // at() throws for a name that the map lacks, so callers have to filter the registered
        // names first.
        for (const BoundVariant& variant : bound.at(name)) {
            int64_t numeric = 0;
            for (const BoundParameter& parameter : variant.parameters)
                numeric += parameter.kind == 'n' ? 1 : 0;
            size.parameters += numeric;
            // This mirrors Sweep in the prologue: a variant without numeric parameters is still
            // called once, with its ordinary values.
            size.calls += numeric == 0 ? 1 : numeric * static_cast<int64_t>(std::size(kHostileNumbers));
        }
    }
    return size;
}

namespace {

// The hostile numbers as Lua expressions, or quoted as the texts that name them.
std::string HostileList(bool quoted) {
    // Unquoted, the entries are expressions that Lua evaluates, so 0/0 becomes a NaN. Quoted, they
    // stay readable for the log. Both lists keep the same order, because Sweep uses one index for
    // the value and its text.
    std::string list;
    for (const char* number : kHostileNumbers) {
        if (!list.empty()) list += ", ";
        list += quoted ? "\"" + std::string(number) + "\"" : std::string(number);
    }
    return list;
}

// The stage around the sweep: the sample stage's backgrounds, lights, fog, props and camera
// motion, two articles, and enemies of every type (ids 200 + type; the common form on a path as 11
// and a soldier as 12); whatever leaves during the sweep is made again after each function.
std::string SweepPrologue() {
    // The raw string is closed and reopened where C++ constants are spliced in. Sweep prints a
    // function's name before calling it, so after a crash or hang the last such line names the
    // culprit. Each call runs under pcall, so a Lua error is logged once per function and the
    // sweep goes on; the yields stay outside pcall, which Lua 5.1 cannot yield across. unpack gets
    // an explicit count, so that a nil argument does not shorten the list. A missing function
    // returns before the counters rise, which makes the final totals differ from CountSweep's.
    return R"lua(-- The hostile-number sweep over the script interface.
local FRAMES_AFTER_EACH = )lua" +
           std::to_string(kFramesAfterEachFunction) + R"lua(
local HOSTILE = { )lua" +
           HostileList(false) + R"lua( }
local HOSTILE_TEXT = { )lua" +
           HostileList(true) + R"lua( }
local ENEMY_IDS = { 11, 12 }
for t = 0, 56 do ENEMY_IDS[#ENEMY_IDS + 1] = 200 + t end
local ARTICLE_IDS = { 1001, 1002 }

local function Wait(frames)
  for i = 1, frames do coroutine.yield() end
end

local function SetExParams(...)
  local values = {...}
  EX_PARAM_NUM = #values
  for i, v in ipairs(values) do _G["EX_PARAM" .. i] = v end
end

local function CreateEnemy(id)
  SetExParams(BANK_Stage1, 0)
  if id == 11 then
    EnemyCreate(id, 0, BANK_Stage1, 2)
    EnemySetMotion(id, BANK_Stage1, 1)
    EnemySetPathSpeed(id, 1)
  elseif id == 12 then
    EnemyCreate(id, 1)
    EnemySetPos(id, -1.5, 0, -4)
  else
    EnemyCreate(id, id - 200)
    -- Apart from each other, so that their bodies do not keep colliding.
    local t = id - 200
    EnemySetPos(id, (t % 8 - 4) * 4, 0, -8 - math.floor(t / 8) * 4)
  end
  SetExParams()
  EnemySetState(id, EFS_MOVING)
end

local function EnsureFixtures()
  for _, id in ipairs(ENEMY_IDS) do
    if not EnemyIsCreated(id) then pcall(CreateEnemy, id) end
  end
  if not ArticleIsAlive(1001) then pcall(ArticleCreate, 1001, 0, BANK_Stage1, 0) end
  if not ArticleIsAlive(1002) then pcall(ArticleCreate, 1002, 1) end
end

local function AddProps()
  BreakableRemove(101)
  BreakableRemove(102)
  BreakableAddCrate(101, -2, 0, -8)
  BreakableAddOildrum(102, 2, 0, -8)
end

-- What a creating function made under the ids hostile numbers turn into (the lowest int32 and
-- -1) or under the fixtures' own ids goes, so that it does not pile up over the sweep; the
-- fixtures are made again.
local function RemoveExtras()
  for _, id in ipairs({ -2^31, -1, 11, 12 }) do EnemyRemove(id) end
  for _, id in ipairs({ -2^31, -1, 1001, 1002 }) do ArticleRemoveArticle(id) end
  BreakableRemove(-2^31)
  BreakableRemove(-1)
end

local function Finite(v)
  return type(v) ~= "number" or (v == v and v > -math.huge and v < math.huge)
end

local function Expect(after, what, v)
  if not Finite(v) then print("sweep: not finite after " .. after .. ": " .. what .. " " .. tostring(v)) end
end

-- Every number the script can read back: the camera's and the game's, and with `entities` the
-- live enemies' and articles'.
local function CheckState(after, entities)
  Expect(after, "camera x", CameraGetCameraPosX())
  Expect(after, "camera y", CameraGetCameraPosY())
  Expect(after, "camera z", CameraGetCameraPosZ())
  Expect(after, "camera target x", CameraGetCameraTgtX())
  Expect(after, "camera target y", CameraGetCameraTgtY())
  Expect(after, "camera target z", CameraGetCameraTgtZ())
  Expect(after, "camera motion frame", CameraGetMotionFrame())
  Expect(after, "camera motion speed", CameraGetMotionSpeed())
  Expect(after, "game speed", GameGetSpeed())
  Expect(after, "game time", GameGetTime())
  if not entities then return end
  for _, id in ipairs(ENEMY_IDS) do
    if EnemyIsCreated(id) then
      Expect(after, "enemy " .. id .. " x", EnemyGetPosInWorldX(id))
      Expect(after, "enemy " .. id .. " y", EnemyGetPosInWorldY(id))
      Expect(after, "enemy " .. id .. " z", EnemyGetPosInWorldZ(id))
      Expect(after, "enemy " .. id .. " rotation x", EnemyGetRotX(id))
      Expect(after, "enemy " .. id .. " rotation y", EnemyGetRotY(id))
      Expect(after, "enemy " .. id .. " rotation z", EnemyGetRotZ(id))
      Expect(after, "enemy " .. id .. " hp", EnemyGetHP(id))
      Expect(after, "enemy " .. id .. " max hp", EnemyGetMaxHP(id))
    end
  end
  for _, id in ipairs(ARTICLE_IDS) do
    if ArticleIsAlive(id) then
      Expect(after, "article " .. id .. " x", ArticleGetArticlePosX(id))
      Expect(after, "article " .. id .. " y", ArticleGetArticlePosY(id))
      Expect(after, "article " .. id .. " z", ArticleGetArticlePosZ(id))
    end
  end
end

-- A creating function refuses an id that no int32 holds, which used to become the lowest int32
-- (no hostile number is that int32 itself).
local function CheckNothingUnderTheLowestId(after)
  if EnemyIsCreated(-2^31) then print("sweep: made under the lowest id by " .. after .. ": an enemy") end
  if ArticleIsAlive(-2^31) then print("sweep: made under the lowest id by " .. after .. ": an article") end
end

local SWEPT, PARAMETERS, CALLS = 0, 0, 0
local function Sweep(name, variants)
  print("sweep: call " .. name)
  local f = _G[name]
  if type(f) ~= "function" then
    print("sweep: missing " .. name)
    return
  end
  local firstError = nil
  local creating = name:find("Create") or name:find("Add")
  -- The state is read back after every call and again a frame later: a later call of the same
  -- function would hide a number that an earlier one stored.
  local function Call(args, count, hostile)
    CALLS = CALLS + 1
    local ok, message = pcall(f, unpack(args, 1, count))
    if not ok and firstError == nil then firstError = tostring(message) end
    if creating then CheckNothingUnderTheLowestId(name .. hostile) end
    CheckState(name .. hostile, false)
    coroutine.yield()
    CheckState(name .. hostile .. " a frame later", true)
  end
  for _, parameters in ipairs(variants) do
    local count = #parameters
    local numeric = 0
    for i = 1, count do
      if parameters[i][1] == "n" then
        numeric = numeric + 1
        for k, h in ipairs(HOSTILE) do
          local args = {}
          for j = 1, count do args[j] = parameters[j][2] end
          args[i] = h
          Call(args, count, string.format(" (%s in parameter %d)", HOSTILE_TEXT[k], i))
        end
      end
    end
    if numeric == 0 then
      local args = {}
      for j = 1, count do args[j] = parameters[j][2] end
      Call(args, count, "")
    end
    PARAMETERS = PARAMETERS + numeric
  end
  SWEPT = SWEPT + 1
  if firstError then print("sweep: error in " .. name .. ": " .. firstError) end
  Wait(FRAMES_AFTER_EACH)
  CheckState(name, true)
  if name:find("Create") or name:find("Add") or name:find("Transform") then RemoveExtras() end
  EnsureFixtures()
  if name:find("^Breakable") then AddProps() end
end

print("sweep: start")
BackgroundAdd(1, BANK_Stage1_BG1, 0, 0, -1, -14)
BackgroundAddObj(2, BANK_Stage1_BG1, 1, -4, 0, -18)
BackgroundAddSky(4, BANK_Stage1_Sky, 0, 0, 0, -40)
LightSetGlobalAmbient(4, 1, 1, 1)
LightSetParallelLight(4, 0, 0.7, 0.65, 0.6, -1, -0.5, -0.3)
FogSetParam(0.45, 0.55, 0.7, 20, 60)
FogSetEnable()
CameraSetMotion(BANK_Stage1, 5)
SoundPlayBGM(0)
SendSignal(SIGNAL_SCENE_STARTED)
Wait(10)
EnsureFixtures()
AddProps()
Wait(10)
CheckState("the fixtures", true)
)lua";
}

}  // namespace

// Writes one Sweep line per name in the given order, so that order is also the order of the calls.
// A function with one enemy id becomes Sweep("NAME", { { {"n", 11}, }, { {"n", 12}, }, }).
std::string SweepStageScript(const std::map<std::string, std::vector<BoundVariant>>& bound,
                             const std::vector<std::string>& names) {
    std::string script = SweepPrologue();
    for (const std::string& name : names) {
        script += "Sweep(\"" + name + "\", {";
        for (const BoundVariant& variant : bound.at(name)) {
            script += " {";
            // Lua allows a comma after the last table entry, so no element needs separate
            // treatment. The ordinary value goes in as a bare expression, evaluated when its Sweep
            // line runs.
            for (const BoundParameter& parameter : variant.parameters)
                script += " {\"" + std::string(1, parameter.kind) + "\", " + parameter.ordinary + "},";
            script += " },";
        }
        script += " })\n";
    }
    // The totals are the script's own counters, raised while it runs, so they match the prediction
    // only if the functions were swept to their end. The test searches the log for this exact
    // wording.
    script +=
        "print(string.format(\"sweep: end functions %d parameters %d calls %d\", SWEPT, PARAMETERS, CALLS))\n"
        "SendSignal(SIGNAL_SCENE_ENDED)\n";
    return script;
}

}  // namespace entrytest
