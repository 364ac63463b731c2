// The in-place Euler rotations against the same result built with full matrix products.
#include <benchmark/benchmark.h>

#include "xw/math/xw_angle.h"
#include "xw/math/xw_matrix.h"

namespace {

// Each loop steps its angle by 97 per iteration, so no call repeats the previous input. The two
// matrix loops start from the same matrix, with 1, 2, 3 in elements 12 to 14, and the third times
// xwSinCos alone.
XwMatrix Start() {
    XwMatrix m;
    xwMatrixRotationY(&m, 1234);
    m.m[12] = 1, m.m[13] = 2, m.m[14] = 3;
    return m;
}

void BM_ApplyZYXInPlace(benchmark::State& state) {
    XwMatrix m = Start(), out;
    int32_t a = 0;
    for (auto _ : state) {
        a += 97;
        xwMatrixApplyZYX(&out, &m, a, a * 3, a * 5);
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_ApplyZYXInPlace);

void BM_ApplyZYXByProducts(benchmark::State& state) {
    XwMatrix m = Start(), out, rx, ry, rz;
    int32_t a = 0;
    for (auto _ : state) {
        a += 97;
        float s, c;
        // The angles match the in-place benchmark: on the first pass a is 97, so Z turns by 485, Y
        // by 291 and X by 97.
        xwSinCos(a * 5, &s, &c);
        xwMatrixRotationZSinCos(&rz, s, c);
        xwSinCos(a * 3, &s, &c);
        xwMatrixRotationYSinCos(&ry, s, c);
        xwSinCos(a, &s, &c);
        xwMatrixRotationXSinCos(&rx, s, c);
        xwMatrixMultiply(&out, &m, &rz);
        // From here out is both source and destination, so xwMatrixMultiply has to allow that
        // overlap.
        xwMatrixMultiply(&out, &out, &ry);
        xwMatrixMultiply(&out, &out, &rx);
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_ApplyZYXByProducts);

void BM_SinCosTable(benchmark::State& state) {
    int32_t a = 0;
    float s, c;
    for (auto _ : state) {
        a += 97;
        xwSinCos(a, &s, &c);
        benchmark::DoNotOptimize(s);
        benchmark::DoNotOptimize(c);
    }
}
BENCHMARK(BM_SinCosTable);

}  // namespace
