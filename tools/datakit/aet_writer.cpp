/*
 * Builds AET scene files and the set database as byte images for tests. Everything goes through
 * AetImageBuilder, which reserves zeroed records at the end of a string and fills them in by
 * offset, so records can refer to each other before their contents exist. A scene places its
 * tables and layers first and fills the layers in a second pass. BuildAetBin can then patch chosen
 * fields of the finished image to make it malformed, and returns the places of its offset fields
 * along with the bytes.
 */
#include "datakit/aet_writer.h"

#include <cstring>

#include "datakit/farc_writer.h"

namespace testsupport {
namespace {

// A growing little-endian image whose records are placed first and filled in afterwards.
class AetImageBuilder {
public:
    // Pads to a multiple of 4 first, so an image of 5 bytes gets its next record at 8. It returns
    // an offset, not a pointer, because the string may move when it grows.
    uint32_t Alloc(size_t bytes) {
        while (m_Bytes.size() % 4 != 0) m_Bytes.push_back('\0');
        const auto at = static_cast<uint32_t>(m_Bytes.size());
        m_Bytes.append(bytes, '\0');
        return at;
    }
    void U32(uint32_t at, uint32_t value) {
        for (int i = 0; i < 4; ++i) m_Bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    }
    uint32_t GetU32(uint32_t at) const {
        uint32_t value = 0;
        // The cast to uint8_t keeps bytes from 0x80 up from being sign-extended into the higher
        // bits.
        for (int i = 0; i < 4; ++i) value |= static_cast<uint32_t>(static_cast<uint8_t>(m_Bytes[at + i])) << (8 * i);
        return value;
    }
    void F32(uint32_t at, float value) {
        uint32_t bits;
        std::memcpy(&bits, &value, 4);
        U32(at, bits);
    }
    void U8(uint32_t at, uint8_t value) { m_Bytes[at] = static_cast<char>(value); }
    void U16(uint32_t at, uint16_t value) { U8(at, value & 0xFF), U8(at + 1, static_cast<uint8_t>(value >> 8)); }
    // An offset field: listed for the relocation checks when it points somewhere.
    void Offset(uint32_t at, uint32_t target) {
        U32(at, target);
        if (target != 0) m_Fields.push_back(at);
    }
    uint32_t String(const std::string& text) {
        const uint32_t at = Alloc(text.size() + 1);
        std::memcpy(&m_Bytes[at], text.data(), text.size());
        return at;
    }
    // Fills a count and a data offset at `at`. An empty curve leaves both zero; a value without
    // frames becomes count 1 and a bare float.
    void Curve(uint32_t at, const AetCurveSpec& curve) {
        if (curve.frames.empty() && curve.values.empty()) return;
        if (curve.frames.empty()) {
            U32(at, 1);
            const uint32_t data = Alloc(4);
            F32(data, curve.values[0]);
            Offset(at + 4, data);
            return;
        }
        const auto n = static_cast<uint32_t>(curve.frames.size());
        U32(at, n);
        // Frames come first, then a value and slope pair per key: with two keys the frames are at
        // 0 and 4 and the pairs at 8 and 16, 24 bytes in all. Missing values and slopes become 0.
        const uint32_t data = Alloc(12 * size_t{n});
        for (uint32_t i = 0; i < n; ++i) {
            F32(data + 4 * i, curve.frames[i]);
            F32(data + 4 * n + 8 * i, i < curve.values.size() ? curve.values[i] : 0.0f);
            F32(data + 4 * n + 8 * i + 4, i < curve.slopes.size() ? curve.slopes[i] : 0.0f);
        }
        Offset(at + 4, data);
    }

    std::string& Bytes() { return m_Bytes; }
    std::vector<uint32_t>& Fields() { return m_Fields; }

private:
    std::string m_Bytes;
    // Positions of the nonzero offset fields in the order they were written; later patches through
    // U32 do not change the list.
    std::vector<uint32_t> m_Fields;
};

// Where a scene and its layers were placed, kept for parent links and later patches; layers[c][l]
// is the offset of layer l in composition c.
struct AetWrittenScene {
    uint32_t at = 0;
    std::vector<std::vector<uint32_t>> layers;  // per composition
};

void WriteTransform(AetImageBuilder* b, uint32_t layerAt, const AetTransformSpec& t) {
    // 72 bytes: 4 for the modes, eight curves of 8 bytes, and at 68 the offset of the 3D block,
    // zero without one. The array order is the file order, so opacity, the eighth curve, sits at 4
    // + 8 * 7 = 60, where BuildAetBin patches its key count.
    const uint32_t at = b->Alloc(72);
    b->U8(at, t.blendMode);
    b->U8(at + 2, t.maskMode);
    const AetCurveSpec* curves[8] = {&t.anchorX, &t.anchorY, &t.positionX, &t.positionY,
                                     &t.rotation, &t.scaleX,  &t.scaleY,    &t.opacity};
    for (int i = 0; i < 8; ++i) b->Curve(at + 4 + 8 * i, *curves[i]);
    if (t.with3D) {
        const uint32_t block = b->Alloc(64);
        const AetCurveSpec* curves3[8] = {&t.anchorZ,    &t.positionZ, &t.directionX, &t.directionY,
                                          &t.directionZ, &t.rotationX, &t.rotationY,  &t.scaleZ};
        for (int i = 0; i < 8; ++i) b->Curve(block + 8 * i, *curves3[i]);
        b->Offset(at + 68, block);
    }
    b->Offset(layerAt + 44, at);
}

AetWrittenScene WriteScene(AetImageBuilder* b, const AetSceneSpec& spec, std::vector<uint32_t>* tails) {
    AetWrittenScene written;
    const uint32_t at = b->Alloc(52);
    written.at = at;
    b->F32(at, spec.startFrame);
    b->F32(at + 4, spec.endFrame);
    b->F32(at + 8, spec.frameRate);
    b->U32(at + 16, spec.width);
    b->U32(at + 20, spec.height);
    // Room for 13 curves of 8 bytes, of which only the first gets a value.
    const uint32_t curves = b->Alloc(104);
    b->Curve(curves, Const(0.5f));
    b->Offset(at + 24, curves);
    const auto compositionCount = static_cast<uint32_t>(spec.compositions.size());
    const auto videoCount = static_cast<uint32_t>(spec.videos.size());
    const uint32_t compositions = compositionCount != 0 ? b->Alloc(8 * size_t{compositionCount}) : 0;
    const uint32_t videos = videoCount != 0 ? b->Alloc(20 * size_t{videoCount}) : 0;
    b->U32(at + 28, compositionCount);
    b->Offset(at + 32, compositions);
    b->U32(at + 36, videoCount);
    b->Offset(at + 40, videos);
    for (uint32_t v = 0; v < videoCount; ++v) {
        const AetVideoSpec& video = spec.videos[v];
        const uint32_t vAt = videos + 20 * v;
        for (int c = 0; c < 3; ++c) b->U8(vAt + c, video.colour[c]);
        b->U16(vAt + 4, video.width);
        b->U16(vAt + 6, video.height);
        b->F32(vAt + 8, video.sourceRate);
        const auto count = static_cast<uint32_t>(video.sprites.size());
        b->U32(vAt + 12, count);
        const uint32_t sources = count != 0 ? b->Alloc(20 * size_t{count}) : 0;
        for (uint32_t s = 0; s < count; ++s) {
            b->U32(sources + 20 * s, video.sprites[s]);
            // Bytes that look like offsets but are not to be relocated.
            for (uint32_t w = 0; w < 4; ++w) b->U32(sources + 20 * s + 4 + 4 * w, 0x40 + w);
            // Notes where the four look-alike words start, so a test can check that relocation
            // left them unchanged.
            tails->push_back(sources + 20 * s + 4);
        }
        b->Offset(vAt + 16, sources);
    }
    for (uint32_t c = 0; c < compositionCount; ++c) {
        const auto& layers = spec.compositions[c].layers;
        const auto count = static_cast<uint32_t>(layers.size());
        // The layers of all compositions are placed before any is filled, since a layer may name a
        // parent in a later composition.
        const uint32_t first = count != 0 ? b->Alloc(52 * size_t{count}) : 0;
        b->U32(compositions + 8 * c, count);
        b->Offset(compositions + 8 * c + 4, first);
        written.layers.emplace_back();
        for (uint32_t l = 0; l < count; ++l) written.layers.back().push_back(first + 52 * l);
    }
    for (uint32_t c = 0; c < compositionCount; ++c) {
        for (size_t l = 0; l < spec.compositions[c].layers.size(); ++l) {
            const AetLayerSpec& layer = spec.compositions[c].layers[l];
            const uint32_t lAt = written.layers[c][l];
            b->Offset(lAt, b->String(layer.name));
            b->U32(lAt + 4, layer.id);
            b->F32(lAt + 8, layer.startFrame);
            b->F32(lAt + 12, layer.endFrame);
            b->F32(lAt + 16, layer.offsetFrame);
            b->F32(lAt + 20, layer.rate);
            b->U8(lAt + 24, layer.flags);
            b->U8(lAt + 26, layer.quality);
            b->U8(lAt + 27, layer.type);
            // A negative source leaves the field zero. Type 3 counts in 8 byte composition records
            // and other types in 20 byte video records, so source 2 lies 16 or 40 bytes into its
            // table. The index is not checked, so the spec must name an existing record.
            if (layer.source >= 0) {
                b->Offset(lAt + 28, layer.type == 3 ? compositions + 8 * static_cast<uint32_t>(layer.source)
                                                    : videos + 20 * static_cast<uint32_t>(layer.source));
            }
            if (layer.parent.composition >= 0) {
                b->Offset(lAt + 32, written.layers[static_cast<size_t>(layer.parent.composition)]
                                                  [static_cast<size_t>(layer.parent.layer)]);
            }
            const auto markerCount = static_cast<uint32_t>(layer.markers.size());
            const uint32_t markers = markerCount != 0 ? b->Alloc(12 * size_t{markerCount}) : 0;
            for (uint32_t m = 0; m < markerCount; ++m) {
                b->F32(markers + 12 * m, layer.markers[m].frame);
                b->Offset(markers + 12 * m + 4, b->String(layer.markers[m].name));
                b->U32(markers + 12 * m + 8, layer.markers[m].id);
            }
            b->U32(lAt + 36, markerCount);
            b->Offset(lAt + 40, markers);
            if (layer.withTransform) WriteTransform(b, lAt, layer.transform);
            // Holds four curves: the second goes from 1 to 2 over frames 0 to 10, and the other
            // three stay empty.
            const uint32_t four = b->Alloc(32);
            b->Curve(four + 8, Keys({0, 10}, {1, 2}, {0, 0}));
            b->Offset(lAt + 48, four);
        }
    }
    b->Offset(at + 48, b->Alloc(16));
    return written;
}

}  // namespace

AetBinImage BuildAetBin(const std::vector<AetSceneSpec>& scenes, const AetBinOptions& options) {
    AetImageBuilder b;
    AetBinImage image;
    const uint32_t header = b.Alloc(8);
    const auto count = static_cast<uint32_t>(scenes.size());
    const uint32_t entries = count + (options.repeatFirstScene ? 1 : 0);
    const uint32_t table = entries != 0 ? b.Alloc(4 * size_t{entries}) : 0;
    // The override changes just the stored number; the table keeps its real length.
    b.U32(header, options.sceneCountOverride.value_or(entries));
    b.Offset(header + 4, table);
    std::vector<AetWrittenScene> written;
    for (uint32_t i = 0; i < count; ++i) {
        written.push_back(WriteScene(&b, scenes[i], &image.sourceTails));
        b.Offset(table + 4 * i, written.back().at);
    }
    // The extra entry points at the first scene's existing record, so two table entries share one
    // offset.
    if (options.repeatFirstScene && count != 0) b.Offset(table + 4 * count, written[0].at);
    // These patches need a layer in the first composition of the first scene and are skipped
    // without one.
    if (!written.empty() && !written[0].layers.empty() && !written[0].layers[0].empty()) {
        const auto& layers = written[0].layers[0];
        const uint32_t compositions = b.GetU32(written[0].at + 32);
        // Copies the offset, so both layers point at one transform. This runs before the
        // misalignment below, so the second layer keeps the aligned offset.
        if (options.shareTransform && layers.size() >= 2) b.U32(layers[1] + 44, b.GetU32(layers[0] + 44));
        if (options.firstLayerCountOverride) b.U32(compositions, *options.firstLayerCountOverride);
        if (options.firstSourceOverride) b.U32(layers[0] + 28, *options.firstSourceOverride);
        const uint32_t transform = b.GetU32(layers[0] + 44);
        if (options.firstOpacityKeysOverride && transform != 0) b.U32(transform + 60, *options.firstOpacityKeysOverride);
        if (options.misalignFirstTransform && transform != 0) b.U32(layers[0] + 44, transform + 2);
    }
    if (options.unterminatedLastName && !written.empty() && !written.back().layers.empty() &&
        !written.back().layers.back().empty()) {
        // Appended last and without a closing zero, so the name of the last layer runs to the very
        // end of the image.
        const uint32_t at = static_cast<uint32_t>(b.Bytes().size());
        b.Bytes().append("TAIL");
        b.U32(written.back().layers.back().back(), at);
    }
    image.bytes = std::move(b.Bytes());
    image.offsetFields = std::move(b.Fields());
    return image;
}

std::string BuildAetSetArchive(const std::string& aetBin) {
    return BuildFarc({{"aet.bin", aetBin}});
}

std::string BuildAetDatabase(const std::vector<AetDbSet>& sets, const AetDbOptions& options) {
    AetImageBuilder b;
    const uint32_t header = b.Alloc(8);
    const auto count = static_cast<uint32_t>(sets.size());
    // 20 bytes per set: id, offsets of two names, a value, and the offset of a scene list, which
    // is itself a count and an offset to 8 byte entries. Offsets go in through U32, so they are
    // not listed as fields.
    const uint32_t table = count != 0 ? b.Alloc(20 * size_t{count}) : 0;
    b.U32(header, options.setCountOverride.value_or(count));
    b.U32(header + 4, table);
    for (uint32_t d = 0; d < count; ++d) {
        const AetDbSet& set = sets[d];
        const uint32_t at = table + 20 * d;
        b.U32(at, set.setId);
        b.U32(at + 4, b.String(set.name));
        b.U32(at + 8, b.String(set.fileName));
        b.U32(at + 12, set.value);
        const uint32_t list = b.Alloc(8);
        const auto scenes = static_cast<uint32_t>(set.scenes.size());
        const uint32_t entries = scenes != 0 ? b.Alloc(8 * size_t{scenes}) : 0;
        // Only the first set's count can be overridden; its entries stay as they are.
        b.U32(list, d == 0 ? options.firstSceneCountOverride.value_or(scenes) : scenes);
        b.U32(list + 4, entries);
        for (uint32_t j = 0; j < scenes; ++j) {
            b.U32(entries + 8 * j, set.scenes[j].sceneId);
            b.U32(entries + 8 * j + 4, b.String(set.scenes[j].name));
        }
        b.U32(at + 16, list);
    }
    // Has to follow the loop, which would otherwise write the real name offset over it.
    if (options.firstSetNameOffsetOverride && count != 0) b.U32(table + 4, *options.firstSetNameOffsetOverride);
    // With dropFinalNul the loop below strips every zero byte at the end, not just one, so a name
    // that closes the image loses its terminator.
    std::string bytes = std::move(b.Bytes());
    while (!bytes.empty() && bytes.back() == '\0' && options.dropFinalNul) bytes.pop_back();
    return bytes;
}

}  // namespace testsupport
