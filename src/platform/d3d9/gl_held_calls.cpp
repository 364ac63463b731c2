#include "platform/d3d9/gl_held_calls.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/d3d9/gl_call_data.h"
#include "platform/d3d9/gl_driver_allocations.h"

namespace d3d9::gl {
namespace {

// One held call: its header, its arguments, then the data its pointer gave, each at a multiple of
// kHeldAlign so that the data is read back as aligned as the caller's was.
using HeldInvoker = void (*)(const uint8_t* record);
struct HeldHeader {
    HeldInvoker invoke;
    size_t size;
};
constexpr size_t kHeldAlign = 16;
// Held bytes past which the calls are made at once: large uploads are not kept for long.
constexpr size_t kHeldFlushBytes = 8u << 20;

constexpr size_t HeldRound(size_t n) {
    return (n + kHeldAlign - 1) / kHeldAlign * kHeldAlign;
}

struct HeldStream {
    Api target;
    // The entry points the unseen tables were routed from (see HoldCallsUnseen).
    Api unseen;
    // The stream is the first `used` bytes; the vector only grows, so that keeping a call writes
    // its record once instead of zeroing the bytes first.
    std::vector<uint8_t> bytes;
    size_t used = 0;
    HeldCallCounts counts;
};

HeldStream& Held() {
    static HeldStream stream;
    return stream;
}

// Where each argument goes in a record, and where the record's arguments end.
template <class... Args>
constexpr std::pair<std::array<size_t, sizeof...(Args)>, size_t> ArgumentLayout() {
    std::array<size_t, sizeof...(Args)> offsets{};
    size_t at = HeldRound(sizeof(HeldHeader));
    size_t i = 0;
    ((at = (at + alignof(Args) - 1) / alignof(Args) * alignof(Args), offsets[i++] = at, at += sizeof(Args)),
     ...);
    return {offsets, HeldRound(at)};
}

template <GlCall E, class F, F Api::*Entry, bool kUnseen>
struct Holder;

template <GlCall E, class R, class... Args, R (APIENTRYP Api::*Entry)(Args...), bool kUnseen>
struct Holder<E, R(APIENTRYP)(Args...), Entry, kUnseen> {
    static constexpr auto kLayout = ArgumentLayout<Args...>();
    static constexpr int kPointed = PointedArgument(E);
    static constexpr bool kMadeAtOnce =
        !std::is_void_v<R> || MakesQueriesOrReads(E) || E == GlCall::Finish || E == GlCall::Flush;

    static Api& Target() { return kUnseen ? Held().unseen : Held().target; }

    static R APIENTRY Call(Args... args) {
        if constexpr (kMadeAtOnce) {
            FlushHeldCalls();
            return (Target().*Entry)(args...);
        } else {
            Keep(args...);
        }
    }

    static void Keep(Args... args) {
        static_assert(
            kPointed >= 0 || E == GlCall::DrawElementsBaseVertex || !(std::is_pointer_v<Args> || ...),
            "an entry point with a pointer needs its copy");
        const void* source = nullptr;
        size_t data = 0;
        if constexpr (kPointed >= 0) {
            const std::tuple<Args...> list(args...);
            source = std::get<kPointed>(list);
            if (source != nullptr) data = PointedBytes<E>(list);
        }
        HeldStream& held = Held();
        const size_t start = held.used;
        const size_t size = kLayout.second + HeldRound(data);
        if (start + size > held.bytes.size()) held.bytes.resize(std::max(start + size, 2 * held.bytes.size()));
        held.used = start + size;
        uint8_t* record = held.bytes.data() + start;
        const HeldHeader header{&Invoke, size};
        std::memcpy(record, &header, sizeof header);
        size_t i = 0;
        ((std::memcpy(record + kLayout.first[i++], &args, sizeof args)), ...);
        if (data != 0) std::memcpy(record + kLayout.second, source, data);
        ++held.counts.held;
        ++held.counts.waiting;
        if (held.used > kHeldFlushBytes) FlushHeldCalls();
    }

    template <size_t I>
    static auto Argument(const uint8_t* record) {
        using T = std::tuple_element_t<I, std::tuple<Args...>>;
        if constexpr (static_cast<int>(I) == kPointed) {
            HeldHeader header{};
            std::memcpy(&header, record, sizeof header);
            // A null pointer, or one that gave no bytes, is passed on as null.
            return header.size > kLayout.second ? reinterpret_cast<T>(record + kLayout.second) : T{};
        } else {
            T value{};
            std::memcpy(&value, record + kLayout.first[I], sizeof value);
            return value;
        }
    }

    template <size_t... I>
    static void Make(const uint8_t* record, std::index_sequence<I...>) {
        (Target().*Entry)(Argument<I>(record)...);
    }

    static void Invoke(const uint8_t* record) { Make(record, std::index_sequence_for<Args...>{}); }
};

}  // namespace

void HoldCalls(Api* api) {
    FlushHeldCalls();  // through the entry points they were held for
#define VO_GL_HOLD(type, name)                                                                       \
    if (api->name != nullptr && api->name != &Holder<GlCall::name, type, &Api::name, false>::Call) { \
        Held().target.name = api->name;                                                              \
        api->name = &Holder<GlCall::name, type, &Api::name, false>::Call;                            \
    }
    VO_GL_FUNCTIONS(VO_GL_HOLD)
#undef VO_GL_HOLD
}

void HoldCallsUnseen(Api* api) {
    FlushHeldCalls();
#define VO_GL_HOLD_UNSEEN(type, name)                                                               \
    if (api->name != nullptr && api->name != &Holder<GlCall::name, type, &Api::name, true>::Call) { \
        Held().unseen.name = api->name;                                                             \
        api->name = &Holder<GlCall::name, type, &Api::name, true>::Call;                            \
    }
    VO_GL_FUNCTIONS(VO_GL_HOLD_UNSEEN)
#undef VO_GL_HOLD_UNSEEN
}

void FlushHeldCalls() {
    HeldStream& held = Held();
    if (held.used == 0) return;
    // The driver's share of the held draws (pipeline variants it keeps) is made here, wherever
    // the flush was asked for.
    DriverAllocations driver;
    // A held call is made through the target, never back into the holding layer, so the stream
    // does not change while it is made.
    const uint8_t* record = held.bytes.data();
    const uint8_t* end = record + held.used;
    while (record < end) {
        HeldHeader header{};
        std::memcpy(&header, record, sizeof header);
        header.invoke(record);
        record += header.size;
    }
    held.used = 0;
    held.counts.waiting = 0;
    ++held.counts.flushes;
}

Api* HeldCallTarget() {
    return &Held().target;
}

HeldCallCounts CountHeldCalls() {
    return Held().counts;
}

}  // namespace d3d9::gl
