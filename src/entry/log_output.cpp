#include "entry/log_output.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "entry/module_folder.h"
#include "platform/win32/debug_output.h"
#include "platform/win32/win32_types.h"
#include "util/fs/files.h"

namespace {

constexpr const char* kLogFileName = "game.log";
constexpr const char* kStateFolderName = "vo_game";
// The prefix of the printer's warning and error lines.
constexpr std::string_view kPrefixedLine = "00000000/";
// The memory of the lines remembered for repeat counting: their text and about what the table
// spends on each. When it is full, the oldest lines seen only once are forgotten down to
// kKeptBytes (lines with counters or times in them never repeat, and a cabinet prints a few every
// game); while the remembered lines all repeat, new lines go unremembered.
constexpr size_t kRememberedBytes = 16 * 1024;
constexpr size_t kKeptBytes = kRememberedBytes * 3 / 4;
constexpr size_t kBytesPerLine = 64;

struct LogState {
    std::mutex mutex;
    std::FILE* file = nullptr;
    std::FILE* terminal = stderr;
    bool terminalAll = false;
    std::string path;
    std::string pending;  // the printer hands lines over in pieces
    win32::OutputLevel pendingLevel = win32::OutputLevel::kPlain;  // the most severe of its pieces
    LogLineObserver observer = nullptr;
    struct Seen {
        uint64_t count;
        bool terminal;
    };
    std::unordered_map<std::string, Seen> counts;
    std::vector<const std::string*> order;  // the remembered lines (the table's keys), oldest first
    size_t rememberedBytes = 0;
};

LogState g_Log;

// Lines the engine prints at warning level that report progress, not a fault: the file-system
// assignments and the shader sources' sizes and mounts of every start.
constexpr std::string_view kProgressWarnings[] = {"STDSHADER SIZE ", "SHADER_PATH ", "assigned: ", "unassigned: "};

bool IsProgressWarning(std::string_view line) {
    if (line.substr(0, kPrefixedLine.size()) != kPrefixedLine) return false;
    const std::string_view message = line.substr(kPrefixedLine.size());
    for (std::string_view progress : kProgressWarnings)
        if (message.substr(0, progress.size()) == progress) return true;
    return false;
}

// By the printer's level, not the text: a plain line that happens to look like a warning stays in
// the log.
bool ForTerminal(std::string_view line, win32::OutputLevel level) {
    return level <= win32::OutputLevel::kWarning && !IsProgressWarning(line);
}

// Windows paths in messages (".\fs\bank\se_hit.bnk": the game's mounts and file names) are
// shown in the host's form. After the conversion to UTF-8 every 0x5C byte is a backslash.
void ShowPathsWithSlashes(std::string& utf8) {
    std::replace(utf8.begin(), utf8.end(), '\\', '/');
}

void Emit(std::string_view line, bool terminal) {
    std::string utf8 = win32::ShiftJisToUtf8(line);
    ShowPathsWithSlashes(utf8);
    if (g_Log.file != nullptr) {
        std::fwrite(utf8.data(), 1, utf8.size(), g_Log.file);
        std::fflush(g_Log.file);
    }
    if (terminal && g_Log.terminal != nullptr) {
        std::fwrite(utf8.data(), 1, utf8.size(), g_Log.terminal);
        std::fflush(g_Log.terminal);
    }
}

void EmitCount(const std::string& line, const LogState::Seen& seen) {
    std::string text = line.substr(0, line.size() - 1);  // without its newline
    text += " [seen " + std::to_string(seen.count) + " times]\n";
    Emit(text, seen.terminal);
}

bool IsPowerOfTen(uint64_t n) {
    while (n >= 10 && n % 10 == 0) n /= 10;
    return n == 1;
}

size_t RememberedSize(const std::string& line) { return line.size() + kBytesPerLine; }

void ForgetLinesSeenOnce() {
    std::vector<const std::string*> kept;
    kept.reserve(g_Log.order.size());
    for (const std::string* line : g_Log.order) {
        const auto found = g_Log.counts.find(*line);
        if (g_Log.rememberedBytes > kKeptBytes && found->second.count == 1) {
            g_Log.rememberedBytes -= RememberedSize(*line);
            g_Log.counts.erase(found);
        } else {
            kept.push_back(line);
        }
    }
    g_Log.order = std::move(kept);
}

// One complete line, its newline included.
void TakeLine(const std::string& line, win32::OutputLevel level) {
    const bool terminal = g_Log.terminalAll || ForTerminal(line, level);
    auto found = g_Log.counts.find(line);
    if (found != g_Log.counts.end()) {
        const uint64_t count = ++found->second.count;
        if (count >= 100 && IsPowerOfTen(count)) EmitCount(line, found->second);
        return;
    }
    // A line too long for what forgetting makes room for is written every time.
    const size_t size = RememberedSize(line);
    const bool rememberable = size <= kRememberedBytes - kKeptBytes;
    if (rememberable && g_Log.rememberedBytes + size > kRememberedBytes) ForgetLinesSeenOnce();
    if (rememberable && g_Log.rememberedBytes + size <= kRememberedBytes) {
        g_Log.order.push_back(&g_Log.counts.emplace(line, LogState::Seen{1, terminal}).first->first);
        g_Log.rememberedBytes += size;
    }
    Emit(line, terminal);
}

void TakeText(std::string_view text) {
    const win32::OutputLevel level = win32::CurrentOutputLevel();
    std::lock_guard<std::mutex> lock(g_Log.mutex);
    for (size_t at = 0; at < text.size();) {
        g_Log.pendingLevel = std::min(g_Log.pendingLevel, level);
        const size_t end = text.find('\n', at);
        if (end == std::string_view::npos) {
            g_Log.pending.append(text.substr(at));
            return;
        }
        g_Log.pending.append(text.substr(at, end + 1 - at));
        if (g_Log.observer != nullptr) g_Log.observer(g_Log.pending);
        TakeLine(g_Log.pending, g_Log.pendingLevel);
        g_Log.pending.clear();
        g_Log.pendingLevel = win32::OutputLevel::kPlain;
        at = end + 1;
    }
}

std::FILE* OpenIn(const std::string& folder, std::string* path) {
    if (folder.empty()) return nullptr;
    *path = folder + (folder.back() == '/' ? "" : "/") + kLogFileName;
    return std::fopen(path->c_str(), "w");
}

}  // namespace

LogOutputConfig LogOutput_ConfigFor(const char* programPath) {
    LogOutputConfig config;
    char folder[MAX_PATH] = {};
    if (programPath != nullptr && GetFolderOfPath(programPath, folder, sizeof folder))
        config.programFolder = folder;
    const char* state = std::getenv("XDG_STATE_HOME");
    const char* home = std::getenv("HOME");
    if (state != nullptr && state[0] == '/') {
        config.stateFolder = std::string(state) + "/" + kStateFolderName;
    } else if (home != nullptr && home[0] == '/') {
        config.stateFolder = std::string(home) + "/.local/state/" + kStateFolderName;
    }
    const char* mode = std::getenv("VO_LOG");
    config.terminalAll = mode != nullptr && std::strcmp(mode, "all") == 0;
    return config;
}

bool LogOutput_Open(const LogOutputConfig& config) {
    LogOutput_Close();
    std::string path;
    std::FILE* file = OpenIn(config.programFolder, &path);
    if (file == nullptr && !config.stateFolder.empty()) {
        prj::fs_mkdir(config.stateFolder, true);
        file = OpenIn(config.stateFolder, &path);
    }
    if (file == nullptr) {
        std::fprintf(config.terminal != nullptr ? config.terminal : stderr,
                     "log: cannot write %s in %s or %s; output stays on the terminal\n", kLogFileName,
                     config.programFolder.c_str(), config.stateFolder.c_str());
        return false;
    }
    {
        std::lock_guard<std::mutex> lock(g_Log.mutex);
        g_Log.file = file;
        g_Log.terminal = config.terminal;
        g_Log.terminalAll = config.terminalAll;
        g_Log.path = path;
    }
    win32::SetDebuggerOutputSink(TakeText);
    return true;
}

void LogOutput_Close() {
    win32::SetDebuggerOutputSink({});
    std::lock_guard<std::mutex> lock(g_Log.mutex);
    if (!g_Log.pending.empty()) {
        g_Log.pending += '\n';
        TakeLine(g_Log.pending, g_Log.pendingLevel);
        g_Log.pending.clear();
        g_Log.pendingLevel = win32::OutputLevel::kPlain;
    }
    for (const std::string* line : g_Log.order) {
        const LogState::Seen& seen = g_Log.counts[*line];
        if (seen.count > 1) EmitCount(*line, seen);
    }
    if (g_Log.file != nullptr) std::fclose(g_Log.file);
    g_Log.file = nullptr;
    g_Log.terminal = stderr;
    g_Log.terminalAll = false;
    g_Log.path.clear();
    g_Log.counts.clear();
    g_Log.order.clear();
    g_Log.rememberedBytes = 0;
}

std::string LogOutput_GetPath() {
    std::lock_guard<std::mutex> lock(g_Log.mutex);
    return g_Log.path;
}

void LogOutput_SetLineObserver(LogLineObserver observer) {
    std::lock_guard<std::mutex> lock(g_Log.mutex);
    g_Log.observer = observer;
}
