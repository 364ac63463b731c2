// The quick test of a chunk array's entry words several at a time, for the checked relocation:
// a group whose words and chunks all pass is shifted at once, anything else goes to the
// per-entry test.
#pragma once

#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "framework/chunk/vo_chunk.h"
#include "framework/chunk/vo_chunk_bytes.h"

namespace vochunk {

#if defined(__SSE2__)
// The quick test of four entry words at once (eight on a processor with AVX2), in 32-bit lanes,
// for an image whose data ends below 2^30: a word in the chunk area and two sizes below 2^30 then
// add up without wrapping, so the lanes decide exactly as the per-entry test does. Unsigned
// compares are signed compares of values with the top bit flipped.
class EntryGroups {
public:
    static constexpr uint64_t kDataEndLimit = uint64_t{1} << 30;

    EntryGroups(uint64_t lo, uint64_t hi, uint64_t dataEnd, uint32_t delta)
        : m_Lo(Flipped(lo)), m_Hi(Flipped(hi)), m_DataEnd(Flipped(dataEnd)),
          m_Delta(_mm_set1_epi32(static_cast<int>(delta))) {}

    // Shifts the four words at `words` when each names a plain chunk that passes the quick test;
    // false, with nothing written, when any of them needs the per-entry test.
    bool Relocate(const uint8_t* c, uint8_t* words) const {
        const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(words));
        const __m128i flipped = Flip(w);
        // 4-aligned and in [lo, hi]; lo is above 0, so an empty entry goes to the per-entry test.
        const __m128i outside = _mm_or_si128(_mm_cmpgt_epi32(m_Lo, flipped), _mm_cmpgt_epi32(flipped, m_Hi));
        const __m128i aligned = _mm_cmpeq_epi32(_mm_and_si128(w, _mm_set1_epi32(3)), _mm_setzero_si128());
        if (_mm_movemask_epi8(_mm_andnot_si128(outside, aligned)) != 0xFFFF) return false;
        // Every chunk header now lies inside the chunk area: read the four and transpose them.
        const __m128i h0 = LoadHeader(c, Load32(words, 0));
        const __m128i h1 = LoadHeader(c, Load32(words, 4));
        const __m128i h2 = LoadHeader(c, Load32(words, 8));
        const __m128i h3 = LoadHeader(c, Load32(words, 12));
        const __m128i low01 = _mm_unpacklo_epi32(h0, h1), low23 = _mm_unpacklo_epi32(h2, h3);
        const __m128i tags = _mm_unpacklo_epi64(low01, low23);
        const __m128i dataSizes = _mm_unpackhi_epi64(low01, low23);
        const __m128i headerSizes = _mm_unpacklo_epi64(_mm_unpackhi_epi32(h0, h1), _mm_unpackhi_epi32(h2, h3));
        const __m128i bothSizes = _mm_or_si128(headerSizes, dataSizes);
        const __m128i small = _mm_cmpeq_epi32(_mm_srli_epi32(bothSizes, 30), _mm_setzero_si128());
        const __m128i ends = _mm_add_epi32(_mm_add_epi32(w, headerSizes), dataSizes);
        __m128i fits = _mm_andnot_si128(_mm_cmpgt_epi32(Flip(ends), m_DataEnd), small);
        fits = _mm_and_si128(fits, _mm_cmpgt_epi32(headerSizes, _mm_set1_epi32(15)));
        fits = _mm_andnot_si128(_mm_cmpeq_epi32(tags, _mm_set1_epi32(static_cast<int>(VO_CHUNK_TAG_VOCA))), fits);
        if (_mm_movemask_epi8(fits) != 0xFFFF) return false;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(words), _mm_add_epi32(w, m_Delta));
        return true;
    }

    // Relocates the groups (of eight where the processor allows, then of four) from entry `i` on
    // while they pass; the first entry not done. Out of line, so that the per-entry test's
    // registers stay out of this loop.
    [[gnu::noinline]] uint64_t RelocateGroups(const uint8_t* c, uint8_t* words, uint64_t i, uint64_t total) const {
#if defined(__x86_64__)
        if (HasAvx2()) i = RelocateGroupsOfEight(c, words, i, total);
#endif
        while (i + 4 <= total && Relocate(c, words + i * 4)) i += 4;
        return i;
    }

private:
#if defined(__x86_64__)
    static bool HasAvx2() {
        static const bool has = __builtin_cpu_supports("avx2");
        return has;
    }

    // The quick test of eight entries at once: the four-entry test in both halves of 256-bit
    // registers, the low half holding entries 0-3 and the high half entries 4-7. With half the
    // four-entry test's instructions per entry the pass waits on its reads rather than on its
    // instructions, so load from other processes slows it about as much as a copy of the bytes.
    [[gnu::target("avx2")]] uint64_t RelocateGroupsOfEight(const uint8_t* c, uint8_t* words, uint64_t i,
                                                           uint64_t total) const {
        const __m256i lo = _mm256_broadcastsi128_si256(m_Lo), hi = _mm256_broadcastsi128_si256(m_Hi);
        const __m256i dataEnd = _mm256_broadcastsi128_si256(m_DataEnd);
        const __m256i delta = _mm256_broadcastsi128_si256(m_Delta);
        const __m256i top = _mm256_set1_epi32(static_cast<int>(0x80000000u));
        const __m256i voca = _mm256_set1_epi32(static_cast<int>(VO_CHUNK_TAG_VOCA));
        for (; i + 8 <= total; i += 8) {
            uint8_t* at = words + i * 4;
            const __m256i w = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
            const __m256i flipped = _mm256_xor_si256(w, top);
            const __m256i outside = _mm256_or_si256(_mm256_cmpgt_epi32(lo, flipped), _mm256_cmpgt_epi32(flipped, hi));
            const __m256i misaligned = _mm256_and_si256(w, _mm256_set1_epi32(3));
            const __m256i refused = _mm256_or_si256(outside, misaligned);
            if (!_mm256_testz_si256(refused, refused)) break;
            // Every chunk header lies inside the chunk area: entries k and k + 4 share a register.
            const __m256i h0 = PairOfHeaders(c, Load32(at, 0), Load32(at, 16));
            const __m256i h1 = PairOfHeaders(c, Load32(at, 4), Load32(at, 20));
            const __m256i h2 = PairOfHeaders(c, Load32(at, 8), Load32(at, 24));
            const __m256i h3 = PairOfHeaders(c, Load32(at, 12), Load32(at, 28));
            const __m256i low01 = _mm256_unpacklo_epi32(h0, h1), low23 = _mm256_unpacklo_epi32(h2, h3);
            const __m256i tags = _mm256_unpacklo_epi64(low01, low23);
            const __m256i dataSizes = _mm256_unpackhi_epi64(low01, low23);
            const __m256i headerSizes =
                _mm256_unpacklo_epi64(_mm256_unpackhi_epi32(h0, h1), _mm256_unpackhi_epi32(h2, h3));
            const __m256i bothSizes = _mm256_or_si256(headerSizes, dataSizes);
            const __m256i large = _mm256_srli_epi32(bothSizes, 30);
            const __m256i ends = _mm256_add_epi32(_mm256_add_epi32(w, headerSizes), dataSizes);
            __m256i bad = _mm256_or_si256(_mm256_cmpgt_epi32(_mm256_xor_si256(ends, top), dataEnd),
                                          _mm256_cmpgt_epi32(_mm256_set1_epi32(16), headerSizes));
            bad = _mm256_or_si256(bad, _mm256_or_si256(large, _mm256_cmpeq_epi32(tags, voca)));
            if (!_mm256_testz_si256(bad, bad)) break;
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(at), _mm256_add_epi32(w, delta));
        }
        return i;
    }
    [[gnu::target("avx2")]] static __m256i PairOfHeaders(const uint8_t* c, uint32_t low, uint32_t high) {
        return _mm256_inserti128_si256(_mm256_castsi128_si256(LoadHeader(c, low)), LoadHeader(c, high), 1);
    }
#endif

    static __m128i Flipped(uint64_t v) {
        return _mm_set1_epi32(static_cast<int>(static_cast<uint32_t>(v) ^ 0x80000000u));
    }
    static __m128i Flip(__m128i v) { return _mm_xor_si128(v, _mm_set1_epi32(static_cast<int>(0x80000000u))); }
    static __m128i LoadHeader(const uint8_t* c, uint32_t at) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(c + at));
    }

    __m128i m_Lo, m_Hi, m_DataEnd, m_Delta;
};
#endif

}  // namespace vochunk
