#include "datakit/subtitle_table.h"

#include "datakit/bank_writer.h"
#include "datakit/mbun_writer.h"
#include "datakit/font_writer.h"

namespace testsupport {

std::vector<uint8_t> SubtitleTable(const std::vector<std::u16string>& strings) {
    const auto glyph = MakeGlyph(16, 16, 8, [](int32_t x, int32_t y) { return (x + y) & 15; });
    const HashedSource source = MakeHashedSource(16, 16, 8, 4, {{u'A', glyph}, {u'B', glyph}});
    BankImage image({{MakeChunk("GLHD", source.header), MakeChunk("GLDT", source.table),
                      MakeChunk("MBUN", MakeMbun(strings))}});
    return image.bytes();
}

}  // namespace testsupport
