#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/win32/msvc_rand.h"

TEST(MsvcRand, MatchesTheOriginalRuntimeSequence) {
    msvc::srand(1);
    std::vector<int32_t> first;
    for (int i = 0; i < 5; ++i) first.push_back(msvc::rand());
    EXPECT_EQ(first, (std::vector<int32_t>{41, 18467, 6334, 26500, 19169}));

    msvc::srand(12345);
    uint32_t x = 12345;
    for (int i = 0; i < 100; ++i) {
        x = x * 214013u + 2531011u;
        ASSERT_EQ(msvc::rand(), static_cast<int32_t>((x >> 16) & 0x7fff));
    }
}

TEST(MsvcRand, EachThreadStartsFromSeedOne) {
    msvc::srand(999);
    msvc::rand();
    int32_t inThread = 0;
    std::thread worker([&] { inThread = msvc::rand(); });
    worker.join();
    EXPECT_EQ(inThread, 41);
}
