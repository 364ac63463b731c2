/*
 * Replaces the entries of a GL function table with wrappers that, while recording is on, keep each
 * call that can be made again as a closure before passing it to the driver. RecordCalls comes
 * first, because it stores the original pointers that both the wrappers and a replay call. The
 * wrappers share one process-wide stream: Call hands its arguments to Keep, which counts the call,
 * lets Repeats drop state calls that change nothing, and appends what is left. ReplayRecordedCalls
 * then runs the closures in the order they were appended.
 */
#include "platform/d3d9/gl_call_recorder.h"

#include "platform/d3d9/gl_call_data.h"

#include <cstring>
#include <functional>
#include <string>
#include <tuple>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

namespace d3d9::gl {
namespace {

using GlEntry = GlCall;

// Every counted call ends up in one of three places, so `calls` equals the size of `replayable`
// plus `repeats` plus the calls that are counted but never replayed.
struct Stream {
    bool on = false;
    uint64_t calls = 0;
    uint64_t draws = 0;
    uint64_t repeats = 0;
    std::vector<std::function<void()>> replayable;
    // The value of each state the frame set, by state name.
    std::unordered_map<std::string, std::string> state;
};

Stream g_stream;

// A null pointer gives an empty vector whatever the size, and a replay turns an empty copy back
// into a null pointer.
std::vector<uint8_t> CopyBytes(const void* data, size_t size) {
    std::vector<uint8_t> bytes(data != nullptr ? size : 0);
    if (!bytes.empty()) std::memcpy(bytes.data(), data, bytes.size());
    return bytes;
}

// A state-setting entry: the calls of one group that agree on the first `keyArguments` arguments
// set the same state, so a call that gives it the value it already has is a repeat. Group 0 marks
// the entries that are no state: draws, clears, uploads, blits.
struct StateKey {
    // Becomes the start of the state's name, so entries with the same number write to the same
    // state.
    int group;
    // How many leading arguments belong to the name; the remaining ones are part of the value.
    int keyArguments;
};

constexpr StateKey StateKeyOf(GlEntry e) {
    switch (e) {
        case GlEntry::Enable:
        case GlEntry::Disable:
            // Enable and Disable share a group so that each overwrites what the other set:
            // Enable(GL_BLEND) followed by Disable(GL_BLEND) is a change, and a second
            // Disable(GL_BLEND) is a repeat.
            return {1, 1};
        case GlEntry::EnableVertexArrayAttrib:
        case GlEntry::DisableVertexArrayAttrib:
            return {2, 2};
        case GlEntry::ColorMaski:
        case GlEntry::PixelStorei:
        case GlEntry::BindTextureUnit:
        case GlEntry::BindSampler:
        case GlEntry::VertexAttrib4f:
        case GlEntry::NamedFramebufferDrawBuffers:
        case GlEntry::NamedFramebufferReadBuffer:
        case GlEntry::VertexArrayElementBuffer:
            // The offset of 3 leaves 0, 1 and 2 to the stateless entries and the two shared
            // groups.
            return {3 + static_cast<int>(e), 1};
        case GlEntry::TextureParameteri:
        case GlEntry::TextureParameteriv:
        case GlEntry::SamplerParameteri:
        case GlEntry::SamplerParameterf:
        case GlEntry::SamplerParameterfv:
        case GlEntry::NamedFramebufferTexture:
        case GlEntry::VertexArrayAttribFormat:
        case GlEntry::VertexArrayAttribBinding:
        case GlEntry::VertexArrayVertexBuffer:
        case GlEntry::VertexArrayBindingDivisor:
        case GlEntry::UseProgramStages:
        case GlEntry::ProgramUniform1i:
        case GlEntry::ProgramUniform1iv:
        case GlEntry::ProgramUniform2iv:
        case GlEntry::ProgramUniform3iv:
        case GlEntry::ProgramUniform4iv:
        case GlEntry::ProgramUniform1fv:
        case GlEntry::ProgramUniform2fv:
        case GlEntry::ProgramUniform3fv:
        case GlEntry::ProgramUniform4fv:
        case GlEntry::ProgramUniformMatrix4fv:
        case GlEntry::ProgramUniformMatrix3fv:
            // Two arguments name the state, such as the sampler and the parameter for
            // SamplerParameteri, so the same value given to another sampler is not a repeat.
            return {3 + static_cast<int>(e), 2};
        case GlEntry::Viewport:
        case GlEntry::DepthRange:
        case GlEntry::Scissor:
        case GlEntry::ClearColor:
        case GlEntry::ClearDepth:
        case GlEntry::ClearStencil:
        case GlEntry::DepthMask:
        case GlEntry::StencilMask:
        case GlEntry::ClipControl:
        case GlEntry::BlendFuncSeparate:
        case GlEntry::BlendEquationSeparate:
        case GlEntry::BlendColor:
        case GlEntry::DepthFunc:
        case GlEntry::CullFace:
        case GlEntry::FrontFace:
        case GlEntry::PolygonMode:
        case GlEntry::PointSize:
        case GlEntry::PolygonOffset:
        case GlEntry::BindVertexArray:
        case GlEntry::BindProgramPipeline:
        // Their first argument may name several targets or faces at once: only a whole repeat counts.
        case GlEntry::StencilFuncSeparate:
        case GlEntry::StencilOpSeparate:
        case GlEntry::StencilMaskSeparate:
        case GlEntry::BindFramebuffer:
            // With no key arguments the entry has a single slot and all its arguments are the
            // value: of the calls front, back, front to StencilMaskSeparate none is a repeat.
            return {3 + static_cast<int>(e), 0};
        default:
            return {0, 0};
    }
}

template <class T>
void AppendBytes(std::string* out, const T& value) {
    // A pointer's address says nothing about the data behind it, so it is skipped here and Repeats
    // appends the copied bytes instead.
    if constexpr (!std::is_pointer_v<T>) out->append(reinterpret_cast<const char*>(&value), sizeof value);
}

// Whether the call sets a state to the value the frame last gave it; remembers the value.
template <GlEntry E, class... Args>
bool Repeats(const std::tuple<Args...>& args, const std::vector<uint8_t>& data) {
    constexpr StateKey key = StateKeyOf(E);
    if constexpr (key.group == 0) {
        return false;
    } else {
        std::string name(reinterpret_cast<const char*>(&key.group), sizeof key.group);
        // The entry leads the value because Enable and Disable with the same argument would
        // otherwise look equal.
        std::string value(1, static_cast<char>(E));
        int index = 0;
        // The comma fold runs left to right, so `index` is the argument's position. For
        // Enable(cap) the capability goes into the name and the value stays the entry byte alone.
        std::apply(
            [&](const auto&... arg) {
                ((index++ < key.keyArguments ? AppendBytes(&name, arg) : AppendBytes(&value, arg)), ...);
            },
            args);
        value.append(reinterpret_cast<const char*>(data.data()), data.size());
        // The first setting in a recording is never a repeat, as the value held before it is
        // unknown.
        auto [slot, made] = g_stream.state.try_emplace(name, value);
        if (made) return false;
        if (slot->second == value) return true;
        slot->second = value;
        return false;
    }
}

template <GlEntry E, class F>
struct Recorder;

// The entry is a template argument besides the signature, so two entry points of the same type
// still get their own `real`.
template <GlEntry E, class R, class... Args>
struct Recorder<E, R(APIENTRYP)(Args...)> {
    static inline R(APIENTRYP real)(Args...) = nullptr;

    // The call with its pointer argument at `at` pointing to a copy of `bytes` bytes of its data.
    template <size_t at>
    static void KeepWithCopy(const std::tuple<Args...>& args, size_t bytes) {
        std::vector<uint8_t> data = CopyBytes(std::get<at>(args), bytes);
        if (Repeats<E>(args, data)) {
            ++g_stream.repeats;
            return;
        }
        // Capturing `args` directly would give the closure a const tuple, whose pointer could not
        // be replaced at replay.
        std::tuple<Args...> call = args;
        g_stream.replayable.push_back([call, copy = std::move(data)]() mutable {
            using Pointer = std::tuple_element_t<at, std::tuple<Args...>>;
            // The pointer is set on each run, not at capture, so it refers to the bytes of this
            // very closure even if the closure was copied.
            std::get<at>(call) = copy.empty() ? nullptr : reinterpret_cast<Pointer>(copy.data());
            std::apply(real, call);
        });
    }

    static void Keep(Args... list) {
        ++g_stream.calls;
        if (E == GlEntry::DrawArrays || E == GlEntry::DrawElementsBaseVertex) ++g_stream.draws;
        const std::tuple<Args...> args(list...);
        // Their results belong to the call that made them: a replay leaves them out.
        if constexpr (MakesQueriesOrReads(E)) {
            return;
        } else if constexpr (PointedArgument(E) >= 0) {
            KeepWithCopy<PointedArgument(E)>(args, PointedBytes<E>(args));
        } else if constexpr (E == GlEntry::DrawElementsBaseVertex) {
            // The index pointer is an offset into the bound element buffer.
            g_stream.replayable.push_back([args] { std::apply(real, args); });
        } else {
            // Checked at compile time for each entry, so a new entry point with an unclassified
            // pointer stops the build instead of replaying an address that may no longer be valid.
            static_assert(!(std::is_pointer_v<Args> || ...), "an entry point with a pointer needs its copy");
            if (Repeats<E>(args, {})) {
                ++g_stream.repeats;
                return;
            }
            g_stream.replayable.push_back([args] { std::apply(real, args); });
        }
    }

    static R APIENTRY Call(Args... args) {
        // The arguments are kept before the driver runs, and the real call is made even for a
        // repeat, so recording leaves the drawing unchanged.
        if (g_stream.on) Keep(args...);
        return real(args...);
    }
};

}  // namespace

void RecordCalls(Api* api) {
// Null entries stay null. The second test matters when a table is wrapped twice: `real` would
// otherwise point to Call itself and recurse without end.
#define VO_GL_WRAP(type, name)                                                       \
    if (api->name != nullptr && api->name != &Recorder<GlEntry::name, type>::Call) { \
        Recorder<GlEntry::name, type>::real = api->name;                             \
        api->name = &Recorder<GlEntry::name, type>::Call;                            \
    }
    VO_GL_FUNCTIONS(VO_GL_WRAP)
#undef VO_GL_WRAP
}

void SetCallRecording(bool on) {
    if (on) {
        g_stream.calls = 0;
        g_stream.draws = 0;
        g_stream.repeats = 0;
        g_stream.replayable.clear();
        // Forgetting the states makes each one's first setting replayable again, so a replay does
        // not rely on an earlier recording.
        g_stream.state.clear();
    }
    g_stream.on = on;
}

RecordedCalls RecordedCallCounts() {
    return RecordedCalls{g_stream.calls, g_stream.replayable.size(), g_stream.draws, g_stream.repeats};
}

uint64_t ReplayRecordedCalls() {
    // The closures call `real` and not the wrappers, so a replay appends nothing to the vector it
    // is walking.
    for (const std::function<void()>& call : g_stream.replayable) call();
    return g_stream.replayable.size();
}

}  // namespace d3d9::gl
