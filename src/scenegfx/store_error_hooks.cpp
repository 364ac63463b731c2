/*
 * Keeps the store error table, 69 coded messages hashed into 32 buckets, and two optional
 * callbacks, one for text and one for (module, code) pairs. KaStoreErrorBuildTable has to run
 * before KaStoreErrorFind can find anything, and callbacks are installed after it, since building
 * clears both. KaStoreError hands its arguments to the error hook, and KaStoreErrorText hands its
 * text to the other. The state is file-level and unlocked.
 */
#include "scenegfx/store_error_hooks.h"

#include "scenegfx/ka_report_error.h"

namespace {
KaStoreErrorTextHook g_textHook = nullptr;
KaStoreErrorHookFn g_errorHook = nullptr;
int32_t g_level = 0;

constexpr int32_t kBuckets = 32;

// Codes 1 to 69; the table ends with code 70, which has no message and is never hashed.
KaStoreErrorEntry g_entries[KA_STORE_ERROR_CODE_COUNT + 1] = {
    {1, "Bad compiler setting.", nullptr},
    {2, "Bad data tag.", nullptr},
    {3, "Bad data align.", nullptr},
    {4, "Bad memory align.", nullptr},
    {5, "Bad handle.", nullptr},
    {6, "Bad model data.", nullptr},
    {7, "Bad motion data.", nullptr},
    {8, "Bad texture data.", nullptr},
    {9, "Bad CLUT data.", nullptr},
    {10, "Bad camera data.", nullptr},
    {11, "Bad camera-motion data.", nullptr},
    {12, "Bad light data.", nullptr},
    {13, "Bad light-motion data.", nullptr},
    {14, "Bad screen data.", nullptr},
    {15, "Bad screen-motion data.", nullptr},
    {16, "Bad motion blend data.", nullptr},
    {17, "Bad stack release.", nullptr},
    {18, "Stack overflowed.Bad texture id.", nullptr},
    {19, "Bad texture id.", nullptr},
    {20, "Bad texture stage.", nullptr},
    {21, "Bad texture scroll layer.", nullptr},
    {22, "Invalid texture handle.", nullptr},
    {23, "Invalid clut handle.", nullptr},
    {24, "Bad motion version.", nullptr},
    {25, "Bad node number.", nullptr},
    {26, "Bad node count.", nullptr},
    {27, "Unknown texture type.", nullptr},
    {28, "Unknown clut type.", nullptr},
    {29, "POF0 is not found.", nullptr},
    {30, "POF0 is already applied.", nullptr},
    {31, "POF0 is not applied.", nullptr},
    {32, "Doublebuffer memory short.", nullptr},
    {33, "Doublebuffer re-enter.", nullptr},
    {34, "Doublebuffer not begin.", nullptr},
    {35, "Doublebuffer not end.", nullptr},
    {36, "OP tag buffer overruns.", nullptr},
    {37, "PT tag buffer overruns.", nullptr},
    {38, "TR tag buffer overruns.", nullptr},
    {39, "Data buffer overruns.", nullptr},
    {40, "Doublebuffer clushed.", nullptr},
    {41, "Plugin id is not found.", nullptr},
    {42, "Bad store setup.", nullptr},
    {43, "Null packet.", nullptr},
    {44, "Bad primitive packet.", nullptr},
    {45, "Bad render texture size.", nullptr},
    {46, "Bad render texture format.", nullptr},
    {47, "Bad MacroBlock texture format.", nullptr},
    {48, "Bad matrix access.", nullptr},
    {49, "Frame buffer capture failed.", nullptr},
    {50, "Texture capture failed.", nullptr},
    {51, "Unknown texture surface format.", nullptr},
    {52, "Bad texture mipmap level.", nullptr},
    {53, "Function is not implemented.", nullptr},
    {54, "Bad Argument.", nullptr},
    {55, "Bad shape data.", nullptr},
    {56, "Bad morph data.", nullptr},
    {57, "Bad morph list data.", nullptr},
    {58, "Bad morph motion data.", nullptr},
    {59, "Bad particle birth type.", nullptr},
    {60, "Bad particle divishion type.", nullptr},
    {61, "Bad particle rotation pattern anime type.", nullptr},
    {62, "Bad sprite data.", nullptr},
    {63, "Bad sprite action number.", nullptr},
    {64, "Bad sprite shot data.", nullptr},
    {65, "Bad Ik data.", nullptr},
    {66, "Bad Ik data number.", nullptr},
    {67, "Bad LOD level.", nullptr},
    {68, "Bad Attach setting.", nullptr},
    {69, "Harbrine Buffer is not enough.", nullptr},
    {70, nullptr, nullptr},
};

KaStoreErrorEntry* g_buckets[kBuckets] = {};
}  // namespace

void KaStoreErrorSetTextHook(KaStoreErrorTextHook hook) {
    g_textHook = hook;
}

KaStoreErrorTextHook KaStoreErrorGetTextHook() {
    return g_textHook;
}

// A result of 0 can come from the hook itself as well as from its absence, so it does not show
// whether one is installed.
int32_t KaStoreErrorText(const char* text) {
    return g_textHook != nullptr ? g_textHook(text) : 0;
}

void KaStoreErrorBuildTable() {
    // Emptying first is essential on a rebuild: linking entry 1 in front of a chain that still
    // starts at 65 would end in the loop 65, 33, 1, 65, and a failed search there would never
    // stop.
    KaStoreErrorClearTable();
    for (int32_t i = 0; i < KA_STORE_ERROR_CODE_COUNT; ++i) {
        KaStoreErrorEntry& e = g_entries[i];
        // Codes go in rising order and each at the front, so bucket 1 ends up as 65, 33, 1.
        KaStoreErrorEntry*& head = g_buckets[e.code % kBuckets];
        e.link = head;
        head = &e;
    }
    g_level = 3;
    g_errorHook = nullptr;
    g_textHook = nullptr;
}

// The links inside the entries keep their old values; no bucket leads to them any more, and the
// next build rewrites each one.
void KaStoreErrorClearTable() {
    for (KaStoreErrorEntry*& b : g_buckets) b = nullptr;
}

const KaStoreErrorEntry* KaStoreErrorFind(int32_t code) {
    // In C++ the remainder of a negative code can be negative, which would index before the array.
    if (code < 0) return nullptr;
    // Code 97 falls in bucket 1 like 65, 33 and 1; the walk compares full codes, so it matches
    // none of them and gives null.
    for (const KaStoreErrorEntry* e = g_buckets[code % kBuckets]; e != nullptr; e = e->link)
        if (e->code == code) return e;
    return nullptr;
}

void KaStoreError(int32_t module, int32_t code) {
    KaStoreErrorFind(code);
    // The hook receives the code as given, even one the table does not hold.
    if (g_errorHook != nullptr) g_errorHook(module, code);
}

void KaStoreErrorSetHook(KaStoreErrorHookFn hook) {
    g_errorHook = hook;
}

KaStoreErrorHookFn KaStoreErrorGetHook() {
    return g_errorHook;
}

void KaStoreErrorSetLevel(int32_t level) {
    g_level = level;
}

int32_t KaStoreErrorGetLevel() {
    return g_level;
}

int32_t KaStoreErrorNotImplemented() {
    KaReportError(3, 119);
    return 0;
}
