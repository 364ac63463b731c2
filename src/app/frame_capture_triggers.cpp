#include "app/frame_capture_triggers.h"

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <set>

#include "app/frame_capture.h"
#include "framework/base/vo_debug.h"

namespace {

constexpr char kEntrySeparator = ';';
constexpr char kFieldSeparator = ':';
// How much of a refused entry its message shows.
constexpr size_t kShownEntryLength = 80;

std::mutex g_TriggerMutex;
std::vector<FrameCaptureTrigger> g_Triggers;  // those not yet fired
// Whether g_Triggers holds any: the log writer asks on every line.
std::atomic<bool> g_Armed{false};

bool IsNameCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

// The entry as a message shows it: printable characters only, cut at kShownEntryLength.
std::string Shown(std::string_view entry) {
    std::string shown;
    for (char c : entry.substr(0, kShownEntryLength))
        shown += static_cast<unsigned char>(c) >= 0x20 && static_cast<unsigned char>(c) < 0x7F ? c : '?';
    if (entry.size() > kShownEntryLength) shown += "...";
    return shown;
}

// The delay's frames, or false for anything but decimal digits up to the largest delay.
bool ParseDelay(std::string_view text, uint32_t* frames) {
    if (text.empty()) return false;
    uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + static_cast<uint64_t>(c - '0');
        if (value > kFrameCaptureMaxTriggerDelay) return false;
    }
    *frames = static_cast<uint32_t>(value);
    return true;
}

// Why the entry is refused, or empty when `trigger` holds it.
std::string ParseEntry(std::string_view entry, const std::set<std::string, std::less<>>& names,
                       FrameCaptureTrigger* trigger) {
    const size_t nameEnd = entry.find(kFieldSeparator);
    const size_t delayEnd = nameEnd == std::string_view::npos ? nameEnd : entry.find(kFieldSeparator, nameEnd + 1);
    if (delayEnd == std::string_view::npos) return "not name:delay:text";
    const std::string_view name = entry.substr(0, nameEnd);
    const std::string_view delay = entry.substr(nameEnd + 1, delayEnd - nameEnd - 1);
    const std::string_view text = entry.substr(delayEnd + 1);
    if (name.empty()) return "no capture name";
    for (char c : name)
        if (!IsNameCharacter(c)) return "the capture name may hold letters, digits, '_' and '-' only";
    if (names.count(name) != 0) return "its capture name is taken by an earlier entry";
    if (!ParseDelay(delay, &trigger->delayFrames))
        return "the delay is not a whole number of frames from 0 to " + std::to_string(kFrameCaptureMaxTriggerDelay);
    if (text.empty()) return "no log text";
    trigger->name = name;
    trigger->text = text;
    return {};
}

}  // namespace

std::vector<FrameCaptureTrigger> FrameCapture_ParseTriggers(std::string_view entries,
                                                            std::vector<std::string>* refusals) {
    std::vector<FrameCaptureTrigger> triggers;
    std::set<std::string, std::less<>> names;
    for (size_t at = 0; at <= entries.size();) {
        size_t end = entries.find(kEntrySeparator, at);
        if (end == std::string_view::npos) end = entries.size();
        const std::string_view entry = entries.substr(at, end - at);
        at = end + 1;
        if (entry.empty()) continue;
        FrameCaptureTrigger trigger;
        const std::string refusal = ParseEntry(entry, names, &trigger);
        if (!refusal.empty()) {
            if (refusals != nullptr)
                refusals->push_back(std::string(kFrameCaptureTriggersVariable) + ": entry \"" + Shown(entry) +
                                    "\" refused: " + refusal);
            continue;
        }
        names.insert(trigger.name);
        triggers.push_back(std::move(trigger));
    }
    return triggers;
}

void FrameCapture_SetTriggers(std::vector<FrameCaptureTrigger> triggers) {
    std::lock_guard<std::mutex> lock(g_TriggerMutex);
    g_Triggers = std::move(triggers);
    g_Armed.store(!g_Triggers.empty(), std::memory_order_release);
}

void FrameCapture_ReadTriggers() {
    const char* entries = std::getenv(kFrameCaptureTriggersVariable);
    std::vector<std::string> refusals;
    std::vector<FrameCaptureTrigger> triggers =
        entries != nullptr ? FrameCapture_ParseTriggers(entries, &refusals) : std::vector<FrameCaptureTrigger>{};
    for (const std::string& refusal : refusals) VoPrintWarning("%s", refusal.c_str());
    FrameCapture_SetTriggers(std::move(triggers));
}

void FrameCapture_OnLogLine(std::string_view line) {
    if (!g_Armed.load(std::memory_order_acquire)) return;
    std::vector<FrameCaptureTrigger> fired;
    {
        std::lock_guard<std::mutex> lock(g_TriggerMutex);
        for (auto it = g_Triggers.begin(); it != g_Triggers.end();) {
            if (line.find(it->text) == std::string_view::npos) {
                ++it;
                continue;
            }
            fired.push_back(std::move(*it));
            it = g_Triggers.erase(it);
        }
        g_Armed.store(!g_Triggers.empty(), std::memory_order_release);
    }
    for (const FrameCaptureTrigger& trigger : fired) FrameCapture_Request(trigger.name.c_str(), trigger.delayFrames);
}
