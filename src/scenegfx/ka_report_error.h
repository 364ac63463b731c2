// The scene graphics layer's failure report: a numbered message table (codes 1 to 119) chained in
// a 32-bucket hash by code. Reporting prints nothing; callers act on their own return values.
#pragma once

#include <cstdint>

struct KaErrorEntry {
    int32_t code;
    const char* message;
    KaErrorEntry* link;
};

inline constexpr int32_t KA_ERROR_BUCKETS = 32;
inline constexpr int32_t KA_ERROR_CODE_COUNT = 119;

// Empties the buckets, inserts every entry at the head of its bucket and sets the report level to 3.
void KaBuildErrorTable();
void KaClearErrorTable();
// The entry of code, or null when it is not in the (built) table. The severity (1 lenient,
// 2 warning, 3 failure, 4 sub-system not started) is not used.
const KaErrorEntry* KaReportError(int32_t severity, int32_t code);
int32_t KaGetErrorReportLevel();

// Test and diagnostics seam: called with every report (severity, code); null removes it.
using KaReportErrorObserver = void (*)(int32_t severity, int32_t code);
void KaSetReportErrorObserver(KaReportErrorObserver observer);
