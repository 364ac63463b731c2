/*
 * Counts shaded fragments by wrapping each draw in a GL query and adding up the results per frame.
 * BeginDraw and EndDraw collect queries in the open frame, EndFrame closes it and reads frames
 * that are old enough, and ReadFrame turns one into a FragmentFrame, returning its queries to the
 * free list. Start has to succeed before draws are counted, and Stop ends the cycle and deletes
 * the queries. The latest result and the number of live queries are shared by the whole process,
 * without a lock.
 */
#include "platform/d3d9/gl_fragment_counter.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/d3d9/d3d9_device.h"
#include "platform/win32/debug_output.h"

namespace d3d9 {
namespace {

// Empty until a first frame has been read. Stop does not clear it, so the last result outlives the
// counter.
std::optional<FragmentFrame> g_LastFrame;
uint64_t g_LiveQueries = 0;

}  // namespace

// A frame of 1280x720 has 921600 pixels, so 1843200 fragments give 2.0. The width is widened
// before multiplying so that the product cannot overflow 32 bits, and an empty frame gives 0.
double FragmentFrame::PerPixel() const {
    const uint64_t pixels = uint64_t{width} * height;
    return pixels != 0 ? static_cast<double>(fragments) / static_cast<double>(pixels) : 0.0;
}

uint32_t FragmentFrame::PassCount() const {
    uint32_t count = 0;
    for (const FullScreenPasses& target : passes) count += target.count;
    return count;
}

uint64_t FragmentFrame::PassFragments() const {
    uint64_t total = 0;
    for (const FullScreenPasses& target : passes) total += target.fragments;
    return total;
}

// Writes one line: the totals, then each target that had full-screen passes, after ": " for the
// first and ", " for the others. `text` is reused for each piece and copied into `line` before the
// next one overwrites it.
std::string DescribeFragmentFrame(const FragmentFrame& frame) {
    char text[160];
    std::snprintf(text, sizeof text,
                  "frame %" PRIu64 " %ux%u %.2f fragments per pixel (%" PRIu64 " in %u draws); full-screen passes %u (%" PRIu64 ")",
                  frame.frame, frame.width, frame.height, frame.PerPixel(), frame.fragments, frame.draws,
                  frame.PassCount(), frame.PassFragments());
    std::string line = text;
    const char* separator = ": ";
    for (const FullScreenPasses& target : frame.passes) {
        if (target.backBuffer) {
            std::snprintf(text, sizeof text, "back buffer %ux%u", target.width, target.height);
        } else {
            std::snprintf(text, sizeof text, "target %u.%d %ux%u", target.texture, target.level, target.width,
                          target.height);
        }
        line += separator;
        line += text;
        std::snprintf(text, sizeof text, " x%u (%" PRIu64 ")", target.count, target.fragments);
        line += text;
        separator = ", ";
    }
    return line;
}

std::optional<FragmentFrame> LastFragmentFrame() {
    return g_LastFrame;
}

uint64_t LiveFragmentQueries() {
    return g_LiveQueries;
}

namespace gl {
namespace {

// Enough for the frames in flight of a stage, so that no draw waits for names to be made.
constexpr GLsizei kQueryBatch = 256;

// The version is asked first because a 4.6 context has these queries in core and need not list the
// extension. The names are read one by one, as a core profile requires.
bool HasFragmentStatistics(Api& gl) {
    GLint major = 0, minor = 0;
    gl.GetIntegerv(GL_MAJOR_VERSION, &major);
    gl.GetIntegerv(GL_MINOR_VERSION, &minor);
    if (major > 4 || (major == 4 && minor >= 6)) return true;  // core from 4.6
    GLint extensions = 0;
    gl.GetIntegerv(GL_NUM_EXTENSIONS, &extensions);
    for (GLint i = 0; i < extensions; ++i) {
        const auto* name = reinterpret_cast<const char*>(gl.GetStringi(GL_EXTENSIONS, static_cast<GLuint>(i)));
        if (name != nullptr && std::strcmp(name, "GL_ARB_pipeline_statistics_query") == 0) return true;
    }
    return false;
}

void Print(const FragmentFrame& frame) {
    const std::string line = "[d3d9] fragments: " + DescribeFragmentFrame(frame) + "\n";
    // Named, so that the plain output level lasts until the function returns and covers the call
    // below.
    const win32::OutputLevelScope plain(win32::OutputLevel::kPlain);
    OutputDebugStringA(line.c_str());
}

}  // namespace

uint64_t FragmentCounterRequested() {
    constexpr uint64_t kLongest = 1000000000;
    const char* value = std::getenv(kFragmentCounterVariable);
    if (value == nullptr || *value == '\0') return 0;
    char* end = nullptr;
    const unsigned long long frames = std::strtoull(value, &end, 10);
    // strtoull alone is too lenient: it skips leading spaces and would turn "-1" into a huge
    // number, hence the test of the first character. The test of *end refuses "60x", and a number
    // too large for the type comes back as the maximum, above kLongest. A plain "0" passes and
    // means off.
    if (value[0] < '0' || value[0] > '9' || *end != '\0' || frames > kLongest) {
        LogOnce("fragment-counter-variable",
                "%s=\"%s\" is not a number of frames from 1 to %llu; the fragment counter stays off",
                kFragmentCounterVariable, value, static_cast<unsigned long long>(kLongest));
        return 0;
    }
    return frames;
}

// The print interval is taken over even if the counter is already on, so a second call can change
// it without losing frames in flight.
bool FragmentCounter::Start(Api& gl, uint64_t printEvery) {
    m_PrintEvery = printEvery;
    if (m_On) return true;
    if (!HasFragmentStatistics(gl)) {
        LogOnce("fragment-counter-missing",
                "the GL driver has no GL_ARB_pipeline_statistics_query; the fragment counter stays off");
        return false;
    }
    m_On = true;
    MakeQueries(gl);
    return true;
}

void FragmentCounter::MakeQueries(Api& gl) {
    GLuint made[kQueryBatch] = {};
    // Names, not objects: a driver may refuse this target to glCreateQueries (Mesa does), and
    // the first BeginQuery makes the object.
    gl.GenQueries(kQueryBatch, made);
    // Each name goes into both lists: the free list shrinks and grows with use, while the full
    // list is what Stop deletes.
    m_FreeQueries.insert(m_FreeQueries.end(), made, made + kQueryBatch);
    m_AllQueries.insert(m_AllQueries.end(), made, made + kQueryBatch);
    g_LiveQueries += kQueryBatch;
}

GLuint FragmentCounter::TakeQuery(Api& gl) {
    if (m_FreeQueries.empty()) MakeQueries(gl);
    const GLuint query = m_FreeQueries.back();
    m_FreeQueries.pop_back();
    return query;
}

// Does not test m_On itself, so the caller has to. Each call needs its EndDraw before the next,
// because GL allows one active query for this target.
void FragmentCounter::BeginDraw(Api& gl, const DrawnTarget& target) {
    const GLuint query = TakeQuery(gl);
    gl.BeginQuery(GL_FRAGMENT_SHADER_INVOCATIONS_ARB, query);
    m_Open.push_back({query, target});
    m_InDraw = true;
}

void FragmentCounter::EndDraw(Api& gl) {
    // Makes a call without an open draw harmless, so EndFrame and Stop can call this
    // unconditionally.
    if (!m_InDraw) return;
    gl.EndQuery(GL_FRAGMENT_SHADER_INVOCATIONS_ARB);
    m_InDraw = false;
}

void FragmentCounter::ReadFrame(Api& gl, Frame& frame) {
    FragmentFrame result;
    result.frame = frame.number;
    result.width = frame.width;
    result.height = frame.height;
    result.draws = static_cast<uint32_t>(frame.draws.size());
    for (const CountedDraw& draw : frame.draws) {
        GLuint64 fragments = 0;
        // Waits if the result is not ready, which is why frames are normally read late. The query
        // becomes free only after this, so a pending result is not overwritten.
        gl.GetQueryObjectui64v(draw.query, GL_QUERY_RESULT, &fragments);
        m_FreeQueries.push_back(draw.query);
        result.fragments += fragments;
        const DrawnTarget& target = draw.target;
        const uint64_t pixels = uint64_t{target.width} * target.height;
        // A draw is a full-screen pass if its viewport and scissor cover the target and it shaded
        // at least one fragment per pixel. On 1280x720, 900000 fragments fall short of 921600;
        // they stay in the frame's total but are not a pass.
        if (!target.covered || pixels == 0 || fragments < pixels) continue;
        FullScreenPasses* passes = nullptr;
        // Passes are grouped by texture and level, in the order of their first draw. The pointer
        // is looked up anew for each draw because adding an entry may move the others.
        for (FullScreenPasses& known : result.passes)
            if (known.texture == target.texture && known.level == target.level) passes = &known;
        if (passes == nullptr) {
            passes = &result.passes.emplace_back();
            passes->texture = target.texture;
            passes->level = target.level;
            passes->width = target.width;
            passes->height = target.height;
            passes->backBuffer = target.texture == frame.backBuffer && target.level == 0;
        }
        ++passes->count;
        passes->fragments += fragments;
    }
    frame.draws.clear();
    // With an interval of 60, frames 60, 120 and so on are printed. Zero is tested first, which
    // also avoids a division by zero.
    if (m_PrintEvery != 0 && result.frame % m_PrintEvery == 0) Print(result);
    g_LastFrame = std::move(result);
}

void FragmentCounter::EndFrame(Api& gl, GLuint backBuffer, uint32_t width, uint32_t height) {
    if (!m_On) return;
    EndDraw(gl);
    // Frames are numbered from 1, and the count goes on after a Stop and a new Start.
    m_Closed.push_back({++m_Frames, backBuffer, width, height, std::move(m_Open)});
    m_Open.clear();
    // With a lag of 2, closing frame 3 leaves three frames waiting, so frame 1 is read and frames
    // 2 and 3 stay.
    while (m_Closed.size() > kReadLag) {
        ReadFrame(gl, m_Closed.front());
        m_Closed.erase(m_Closed.begin());
    }
}

void FragmentCounter::ReadClosedFrames(Api& gl) {
    for (Frame& frame : m_Closed) ReadFrame(gl, frame);
    m_Closed.clear();
}

// The order matters: a running query is ended first, then the closed frames are read while their
// queries still exist. Draws of the frame still open are dropped unread. The context that made the
// queries must be current.
void FragmentCounter::Stop(Api& gl) {
    if (!m_On) return;
    EndDraw(gl);
    ReadClosedFrames(gl);
    m_Open.clear();
    if (!m_AllQueries.empty()) {
        gl.DeleteQueries(static_cast<GLsizei>(m_AllQueries.size()), m_AllQueries.data());
        g_LiveQueries -= m_AllQueries.size();
    }
    m_AllQueries.clear();
    m_FreeQueries.clear();
    m_On = false;
}

}  // namespace gl
}  // namespace d3d9
