/*
 * Swaps each non-null pointer of an Api table for a static function that adds one to a shared
 * total, then calls the saved original.
 */
#include "platform/d3d9/gl_call_counter.h"

namespace d3d9::gl {
namespace {

enum Entry {
#define VO_GL_ENTRY(type, name) k##name,
    VO_GL_FUNCTIONS(VO_GL_ENTRY)
#undef VO_GL_ENTRY
};

uint64_t g_calls = 0;

template <Entry E, class F>
struct Forwarder;

// The entry is part of the key because entries with the same signature each need their own real.
template <Entry E, class R, class... Args>
struct Forwarder<E, R(APIENTRYP)(Args...)> {
    static inline R(APIENTRYP real)(Args...) = nullptr;
    static R APIENTRY Call(Args... args) {
        ++g_calls;
        return real(args...);
    }
};

}  // namespace

void CountCalls(Api* api) {
// Without the second test, counting a table twice would set real to Call itself, which would then
// recurse endlessly.
#define VO_GL_WRAP(type, name)                                            \
    if (api->name != nullptr && api->name != &Forwarder<k##name, type>::Call) { \
        Forwarder<k##name, type>::real = api->name;                       \
        api->name = &Forwarder<k##name, type>::Call;                      \
    }
    VO_GL_FUNCTIONS(VO_GL_WRAP)
#undef VO_GL_WRAP
}

uint64_t CountedCalls() {
    return g_calls;
}

void ResetCountedCalls() {
    g_calls = 0;
}

}  // namespace d3d9::gl
