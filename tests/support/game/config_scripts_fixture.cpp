#include "support/game/config_scripts_fixture.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <stdexcept>

#include "game/bank_names.h"

namespace testsupport {

namespace {

std::string Order(int place) {
    return "CONFIG_ORDER = (CONFIG_ORDER or 0) * 10 + " + std::to_string(place) + "\n";
}

std::string Number(float value) {
    return std::to_string(value);
}

std::string DifficultyScript() {
    std::string text = Order(4) + "SYSTEM_DIFFICULTY_PARAM = {\n";
    for (float start : kDifficultyStart) {
        text += "  { " + Number(start) + ", " + Number(kDifficultyUpper) + ", " + Number(kDifficultyLower);
        for (float column : kDifficultyColumns) text += ", " + Number(column);
        text += " },\n";
    }
    text += "}\nDIFFICULTY_LEVEL_START_DP_TABLE = {";
    for (float points : kLevelStartPoints) text += " " + Number(points) + ",";
    text +=
        " }\n"
        "-- [level][players]: value = 100 * level + players\n"
        "ENEMY_ST1_E01 = { Hp = {}, AtkTiming = {} }\n"
        "for level = 1, 5 do\n"
        "  ENEMY_ST1_E01.Hp[level] = { 100 * level + 1, 100 * level + 2 }\n"
        "  ENEMY_ST1_E01.AtkTiming[level] = { level, level + 0.5 }\n"
        "end\n"
        "ENEMY_ST2_SP03 = { Pow = { {1,2}, {3,4}, {5,6}, {7,8}, {9,10} } }\n"
        "ENEMY_ST3_E02 = 5\n";
    return text;
}

}  // namespace

std::string ConfigScriptsFixture::Script(const std::string& fileName) {
    if (fileName == "config.lua") {
        return Order(1) +
               "CONFIG_RUNS = (CONFIG_RUNS or 0) + 1\n"
               "LONG_TIME_CONSUMING_THRESHOLD_RELEASE = 33333\n";
    }
    if (fileName == "common.lua") {
        return Order(2) +
               "ENEMY_DAMAGE_DEFAULT = 7\n"
               "ENEMY_E01_DAMAGE = 11\n"
               "ENEMY_C03_DAMAGE = 13\n"
               "ENEMY_E01_HP = 250\n"
               "ENEMY_HP_FACTOR_TWO_PLAYER = 1.5\n";
    }
    if (fileName == "bank.lua") {
        // Bank globals exist before any configuration script runs.
        std::string last = Bank_GetName(BANK_COUNT - 1);
        return Order(3) + "STAGE1_BANKS = { BANK_Stage1, BANK_Stage1_Boss, BANK_" + last +
               " }\n"
               "BANK_NAME_OF_LAST = " +
               last + "\n";
    }
    if (fileName == "difficulty.lua") return DifficultyScript();
    if (fileName == "score.lua") {
        return Order(5) +
               "BOSS_DEFEAT_BONUS_TOWER_BASE = 1000\n"
               "BOSS_DEFEAT_BONUS_TOWER_CONTINUE_MINUS_UNIT = 300\n"
               "BOSS_DEFEAT_BONUS_TOWER_ADJUST = 0\n";
    }
    if (fileName == "event.lua") {
        return Order(6) +
               "GAMELOG_SWITCH_STAGE = false\n"
               "GAMELOG_SWITCH_DAMAGE = true\n";
    }
    throw std::invalid_argument("no such configuration script: " + fileName);
}

ConfigScriptsFixture::ConfigScriptsFixture() {
    for (const char* name : {"config.lua", "common.lua", "bank.lua", "difficulty.lua", "score.lua", "event.lua"}) {
        m_Dir.Write(std::string("fs/script/") + name, Script(name));
    }
    m_PreviousFolder = std::filesystem::current_path().string();
    if (chdir(m_Dir.Path().c_str()) != 0) throw std::runtime_error("chdir failed");
}

ConfigScriptsFixture::~ConfigScriptsFixture() {
    // A failure leaves the process in a folder that is removed next; tests that follow use
    // absolute paths or a fixture of their own.
    if (chdir(m_PreviousFolder.c_str()) != 0) std::perror("chdir");
}

std::string ConfigScriptsFixture::Write(const std::string& relative, const std::string& content) const {
    return m_Dir.Write(relative, content);
}

}  // namespace testsupport
