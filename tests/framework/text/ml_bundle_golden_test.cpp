// Message bundles laid out by hand, byte by byte: entries in any order, at odd offsets, with and
// without terminators, and the fixture writer's bundle against the same bytes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "datakit/mbun_writer.h"
#include "framework/text/ml_bundle.h"
#include "framework/text/ml_text.h"
#include "support/scenegfx/recording_text_font.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Three entries none of which ends in a 0 unit, stored as entry 1, a stray byte, entry 0, entry 2.
Bytes UnterminatedBundle() {
    return {
        'M',  'B',  'U',  'N',                           // 0: magic
        0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA,  // 4: not read
        0xAA, 0xAA, 0xAA, 0xAA,                          //
        0x03, 0x00, 0x00, 0x00,                          // 16: count 3
        0x07, 0x00, 0x00, 0x00,                          // 20: entry 0 at 32 + 7
        0x00, 0x00, 0x00, 0x00,                          // 24: entry 1 at 32 + 0
        0x0B, 0x00, 0x00, 0x00,                          // 28: entry 2 at 32 + 11
        0xFF, 0xFE, 'B',  0x00, 'e',  0x00,              // 32: entry 1 "Be"
        0x41,                                            // 38: half a unit, before entry 0
        0xFF, 0xFE, 'A',  0x00,                          // 39: entry 0 "A"
        0xFF, 0xFE, 'x',  0x00, 'y',  0x00, 'z',  0x00,  // 43: entry 2 "xyz", to the end
    };
}

// Two terminated entries sharing one string, then a third after two bytes of padding.
Bytes TerminatedBundle() {
    return {
        'M',  'B',  'U',  'N',                                      // 0: magic
        0,    0,    0,    0,    0,    0,    0,   0,    0, 0, 0, 0,  // 4: not read
        0x03, 0x00, 0x00, 0x00,                                     // 16: count 3
        0x00, 0x00, 0x00, 0x00,                                     // 20: entry 0 at 32
        0x0A, 0x00, 0x00, 0x00,                                     // 24: entry 1 at 32 + 10
        0x00, 0x00, 0x00, 0x00,                                     // 28: entry 2 at 32, as entry 0
        0xFF, 0xFE, '@',  0x00, 'C',  0x00, '2', 0x00,              // 32: "@C2"
        0x00, 0x00,                                                 // 40: terminator
        0xFF, 0xFE, 0x42, 0x30, 0x00, 0x00,                         // 42: entry 1 U+3042
        0x00, 0x00,                                                 // 48: padding
    };
}

TEST(MlBundleGolden, EntriesWithoutTerminatorsAreReadEntryByEntry) {
    const Bytes bundle = UnterminatedBundle();
    ASSERT_TRUE(MlBundleCheck(bundle.data(), bundle.size()));
    EXPECT_EQ(MlBundleCount(bundle.data()), 3);
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(MlBundleEntry(bundle.data(), 0)), bundle.data() + 39);
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(MlBundleEntry(bundle.data(), 1)), bundle.data() + 32);
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(MlBundleEntry(bundle.data(), 2)), bundle.data() + 43);
    // Entry 1 ends before the stray byte, which makes no whole unit; entry 2 at the bundle's end.
    EXPECT_EQ(MlBundleEntryText(bundle.data(), bundle.size(), 0), u"\uFEFFA");
    EXPECT_EQ(MlBundleEntryText(bundle.data(), bundle.size(), 1), u"\uFEFFBe");
    EXPECT_EQ(MlBundleEntryText(bundle.data(), bundle.size(), 2), u"\uFEFFxyz");
    EXPECT_EQ(MlBundleEntryText(bundle.data(), bundle.size(), 3), u"");
    EXPECT_EQ(MlBundleEntryText(bundle.data(), bundle.size(), -1), u"");

    testsupport::RecordingTextFont font;
    MlText grid(8, 1, &font);
    const std::u16string first = MlBundleEntryText(bundle.data(), bundle.size(), 2);
    grid.SetString(first.c_str());
    EXPECT_EQ(grid.CellAt(0, 0)->code, 'x');
    EXPECT_EQ(grid.CellAt(1, 0)->code, 'y');
    EXPECT_EQ(grid.CellAt(2, 0)->code, 'z');
    EXPECT_EQ(grid.CellAt(3, 0)->code, 0) << "nothing past the entry's end";
}

TEST(MlBundleGolden, TerminatedAndSharedEntriesStopAtTheirTerminator) {
    const Bytes bundle = TerminatedBundle();
    ASSERT_TRUE(MlBundleCheck(bundle.data(), bundle.size()));
    EXPECT_EQ(MlBundleCount(bundle.data()), 3);
    EXPECT_EQ(MlBundleEntryText(bundle.data(), bundle.size(), 0), u"\uFEFF@C2");
    EXPECT_EQ(MlBundleEntryText(bundle.data(), bundle.size(), 1), u"\uFEFF\u3042");
    EXPECT_EQ(MlBundleEntryText(bundle.data(), bundle.size(), 2), u"\uFEFF@C2");
    EXPECT_EQ(MlBundleEntry(bundle.data(), 2), MlBundleEntry(bundle.data(), 0));
}

TEST(MlBundleGolden, HeadersThatAreReadAndOnesThatAreRefused) {
    struct Case {
        const char* what;
        Bytes bytes;
        bool accepted;
        int32_t count;
    };
    const Case cases[] = {
        {"no entries", {'M', 'B', 'U', 'N', 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 0, 0, 0, 0}, true, 0},
        {"magic in lower case",
         {'m', 'b', 'u', 'n', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
         false,
         0},
        {"one entry that is only the mark",
         {'M', 'B', 'U', 'N', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFE},
         true,
         1},
        {"an entry whose mark is cut",
         {'M', 'B', 'U', 'N', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0xFF},
         false,
         1},
        {"an entry in big-endian order",
         {'M', 'B', 'U', 'N', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0xFE, 0xFF},
         false,
         1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MlBundleCheck(c.bytes.data(), c.bytes.size()), c.accepted) << c.what;
        EXPECT_EQ(MlBundleCount(c.bytes.data()), c.count) << c.what;
    }
    const Bytes& markOnly = cases[2].bytes;
    EXPECT_EQ(MlBundleEntryText(markOnly.data(), markOnly.size(), 0), u"\uFEFF");
}

TEST(MlBundleGolden, TheWriterLaysOutTheHandLaidBytes) {
    const Bytes golden = {
        'M',  'B',  'U',  'N',                                      // 0: magic
        0,    0,    0,    0,    0,   0,    0,    0,    0, 0, 0, 0,  // 4: not read
        0x02, 0x00, 0x00, 0x00,                                     // 16: count 2
        0x01, 0x00, 0x00, 0x00,                                     // 20: entry 0 at 28 + 1
        0x0A, 0x00, 0x00, 0x00,                                     // 24: entry 1 at 28 + 10
        0xCD,                                                       // 28: gap
        0xFF, 0xFE, 'H',  0x00, 'i', 0x00, 0x00, 0x00,              // 29: "Hi"
        0xCD,                                                       // 37: gap
        0xFF, 0xFE, 'o',  0x00, 'k', 0x00, 0x00, 0x00,              // 38: "ok"
    };
    EXPECT_EQ(testsupport::MakeMbun({u"Hi", u"ok"}, 1), golden);
}

}  // namespace
