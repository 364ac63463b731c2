// Stage 1's opening as its script sets it up before the first frame: the stage's lights reach the
// light scene its models draw with, its fog is set and switched on, and the tone map keeps the
// mostly empty frame from driving the exposure to its highest gain. The opening runs in a bare
// Lua state in which every stage function only records its call.
#include <gtest/gtest.h>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include <string>
#include <vector>

#include "program_run.h"
#include "render/compositor/hdr_technique.h"
#include "render/compositor_enums.h"
#include "support/data_fs_dir.h"

namespace {

using namespace entrytest;

// The light scene every stage model draws with unless it is given another.
constexpr double kModelLightScene = 4;

struct ScriptCall {
    std::string name;
    std::vector<double> numbers;     // numeric arguments, in order
    std::vector<std::string> texts;  // string arguments, in order
};

// Unknown globals become recorders; the chunk runs as a coroutine up to its first yield.
constexpr const char* kRecorder = R"(
CALLS = {}
setmetatable(_G, {__index = function(_, name)
  return function(...)
    local numbers, texts = {}, {}
    for i = 1, select("#", ...) do
      local v = select(i, ...)
      if type(v) == "number" then numbers[#numbers + 1] = v elseif type(v) == "string" then texts[#texts + 1] = v end
    end
    CALLS[#CALLS + 1] = {name = name, numbers = numbers, texts = texts}
  end
end})
)";

// The array in field `field` of the table on top of the stack, each element read by `read`.
template <typename Value>
std::vector<Value> ListField(lua_State* lua, const char* field, Value (*read)(lua_State*)) {
    std::vector<Value> values;
    lua_getfield(lua, -1, field);
    for (int i = 1; i <= static_cast<int>(lua_objlen(lua, -1)); ++i) {
        lua_rawgeti(lua, -1, i);
        values.push_back(read(lua));
        lua_pop(lua, 1);
    }
    lua_pop(lua, 1);
    return values;
}

double TopNumber(lua_State* lua) { return lua_tonumber(lua, -1); }
std::string TopText(lua_State* lua) { return lua_tostring(lua, -1); }

// The calls the script makes before its first yield, or a failure text in *why.
std::vector<ScriptCall> OpeningCalls(const std::string& script, std::string* why) {
    std::vector<ScriptCall> calls;
    lua_State* lua = luaL_newstate();
    luaL_openlibs(lua);
    lua_pushnumber(lua, double(render::TN_HDR));
    lua_setglobal(lua, "TN_HDR");
    if (luaL_dostring(lua, kRecorder) != 0 || luaL_loadbuffer(lua, script.data(), script.size(), "Stage1.lua") != 0) {
        *why = lua_tostring(lua, -1);
        lua_close(lua);
        return calls;
    }
    lua_State* thread = lua_newthread(lua);
    lua_pushvalue(lua, -2);
    lua_xmove(lua, thread, 1);
    const int status = lua_resume(thread, 0);
    if (status != LUA_YIELD) *why = status == 0 ? "the script ended without a frame" : lua_tostring(thread, -1);
    lua_getglobal(lua, "CALLS");
    for (int i = 1; i <= static_cast<int>(lua_objlen(lua, -1)); ++i) {
        lua_rawgeti(lua, -1, i);
        ScriptCall call;
        lua_getfield(lua, -1, "name");
        call.name = lua_tostring(lua, -1);
        lua_pop(lua, 1);
        call.numbers = ListField(lua, "numbers", TopNumber);
        call.texts = ListField(lua, "texts", TopText);
        calls.push_back(call);
        lua_pop(lua, 1);
    }
    lua_close(lua);
    return calls;
}

class SampleStageLighting : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(WriteSampleSet(m_Run.Program()));
        std::string why;
        m_Calls = OpeningCalls(ReadFile(m_Run.Program() / "fs/script/Stage1.lua"), &why);
        ASSERT_TRUE(why.empty()) << why;
    }
    std::vector<const ScriptCall*> Named(const std::string& name) const {
        std::vector<const ScriptCall*> found;
        for (const ScriptCall& call : m_Calls)
            if (call.name == name) found.push_back(&call);
        return found;
    }
    // Index of the first call of that name, or -1.
    int First(const std::string& name) const {
        for (size_t i = 0; i < m_Calls.size(); ++i)
            if (m_Calls[i].name == name) return static_cast<int>(i);
        return -1;
    }

    SampleRunFolder m_Run{"stage_lighting", testsupport::DataFsDir()};
    std::vector<ScriptCall> m_Calls;
};

TEST_F(SampleStageLighting, ParallelLightsOfColourReachTheModelsLightScene) {
    int lights = 0;
    for (const ScriptCall* call : Named("LightSetParallelLight")) {
        ASSERT_EQ(call->numbers.size(), 8u) << "scene, slot, colour and direction";
        if (call->numbers[0] != kModelLightScene) continue;
        ++lights;
        EXPECT_GT(call->numbers[2] + call->numbers[3] + call->numbers[4], 0.0) << "a light of some colour";
        EXPECT_NE(call->numbers[5] * call->numbers[5] + call->numbers[6] * call->numbers[6] +
                      call->numbers[7] * call->numbers[7],
                  0.0)
            << "a direction";
    }
    EXPECT_GE(lights, 1);
    EXPECT_LT(First("LightSetParallelLight"), First("SendSignal")) << "lit from the first frame of the scene";
}

TEST_F(SampleStageLighting, FogIsSetOverARangeAndSwitchedOn) {
    const std::vector<const ScriptCall*> fog = Named("FogSetParam");
    ASSERT_EQ(fog.size(), 1u);
    ASSERT_GE(fog[0]->numbers.size(), 5u);
    EXPECT_GT(fog[0]->numbers[3], 0.0) << "fog starts in front of the camera";
    EXPECT_LT(fog[0]->numbers[3], fog[0]->numbers[4]) << "and grows towards its end";
    EXPECT_GT(First("FogSetEnable"), First("FogSetParam"));
}

// The frame is mostly the empty clear colour: with the tone map's own lower bound the adapted
// luminance it measures would scale every shape by exposure / 0.05 (5.4) into white.
TEST_F(SampleStageLighting, ToneMapGainStaysAtMostOneOverTheMostlyEmptyFrame) {
    const float key = LDRPass(nullptr).exposure;
    double lower = LDRPass(nullptr).luminanceLower;
    for (const ScriptCall* call : Named("CompositorSetConstant")) {
        if (call->numbers.size() == 2 && call->numbers[0] == double(render::TN_HDR) && call->texts.size() == 1 &&
            call->texts[0] == "fLuminanceLower")
            lower = call->numbers[1];
    }
    EXPECT_LE(key / lower, 1.0 + 1e-6) << "lower bound of the adapted luminance " << lower;
}

}  // namespace
