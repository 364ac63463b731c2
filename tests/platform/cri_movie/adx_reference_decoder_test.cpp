// The kit's ADX decoder against the codec library's, which this test program links: streams of
// the test encoder decode to the same samples in both.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/cri/adx_format.h"
#include "datakit/adx_encoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace {

using testsupport::AdxEncodeOptions;

// Per channel, the first `samples` samples the codec library decodes; empty with a failure.
std::vector<std::vector<int16_t>> DecodeWithCodecLibrary(const std::string& adx) {
    // The kit's own parser supplies the header length, channel count and sample count that are
    // needed to split the stream for the library.
    cri::AdxHeader header{};
    std::string error;
    const auto* bytes = reinterpret_cast<const uint8_t*>(adx.data());
    if (!cri::ParseAdxHeader(bytes, adx.size(), &header, &error)) {
        ADD_FAILURE() << error;
        return {};
    }
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_ADPCM_ADX);
    if (codec == nullptr) {
        ADD_FAILURE() << "the codec library has no ADX decoder";
        return {};
    }
    AVCodecContext* context = avcodec_alloc_context3(codec);
    // The header travels as extradata; the packet holds the blocks only.
    context->extradata = static_cast<uint8_t*>(av_mallocz(header.dataOffset + AV_INPUT_BUFFER_PADDING_SIZE));
    // The size leaves out the zeroed padding, which libavcodec requires behind extradata because
    // its readers may run past the end. The buffer comes from av_mallocz because
    // avcodec_free_context releases it.
    context->extradata_size = int(header.dataOffset);
    std::memcpy(context->extradata, bytes, header.dataOffset);
    std::vector<std::vector<int16_t>> out(header.channels);
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    // A block holds 32 samples of one channel, and a partial one still takes its full size: 3001
    // samples give (3001 + 31) / 32 = 94 blocks per channel.
    const uint64_t blockBytes = (uint64_t(header.samples) + 31) / 32 * cri::kAdxBlockBytes * header.channels;
    if (avcodec_open2(context, codec, nullptr) == 0 && av_new_packet(packet, int(blockBytes)) == 0) {
        std::memcpy(packet->data, bytes + header.dataOffset, blockBytes);
        EXPECT_EQ(avcodec_send_packet(context, packet), 0);
        // A null packet starts draining, so the loop below receives whatever the decoder still
        // holds and then ends.
        avcodec_send_packet(context, nullptr);
        while (avcodec_receive_frame(context, frame) == 0) {
            EXPECT_EQ(frame->format, AV_SAMPLE_FMT_S16P);
            for (uint32_t c = 0; c < header.channels; ++c) {
                // The planar format keeps each channel in a plane of its own, so no deinterleaving
                // is needed.
                const auto* plane = reinterpret_cast<const int16_t*>(frame->extended_data[c]);
                out[c].insert(out[c].end(), plane, plane + frame->nb_samples);
            }
            av_frame_unref(frame);
        }
    } else {
        ADD_FAILURE() << "the codec library refused the stream";
    }
    // The library returns whole blocks, here 94 * 32 = 3008 samples, and the excess over the
    // header's 3001 is cut. A shorter channel is left as it is, so an early end stays visible to
    // the caller.
    for (auto& channel : out)
        if (channel.size() > header.samples) channel.resize(header.samples);
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&context);
    return out;
}

TEST(AdxReferenceDecoder, EncoderOutputDecodesSampleForSampleAsTheCodecLibraryDecodesIt) {
    // 93 full blocks hold 2976 samples, which leaves 25 for the last one.
    const uint32_t samples = 3001;  // a partial last block
    for (uint32_t rate : {48000u, 44100u, 22050u}) {
        for (uint32_t channels : {1u, 2u}) {
            for (bool loop : {false, true}) {
                SCOPED_TRACE(testing::Message() << rate << " Hz, " << channels << " ch" << (loop ? ", looping" : ""));
                AdxEncodeOptions options;
                options.sampleRate = rate;
                // Looping streams use version 3 for mono and 4 for stereo, the others 5 and 3, so
                // version 3 is decoded both with and without a loop.
                options.version = loop ? (channels == 1 ? 3 : 4) : (channels == 1 ? 5 : 3);
                options.loop = loop;
                // 320 is ten blocks of 32, so the loop starts on a block boundary. The loop is not
                // played out: the decoded length is still expected to be the plain sample count.
                options.loopStart = loop ? 320 : 0;
                std::vector<std::vector<int16_t>> pcm;
                // The channels get different tones, 330 and 580 Hz, so swapped channels would not
                // compare equal.
                for (uint32_t c = 0; c < channels; ++c)
                    pcm.push_back(testsupport::SineSamples(samples, 330.0 + 250.0 * c, rate, 14000.0));
                const std::string adx = testsupport::EncodeAdx(pcm, options);
                const auto ours = testsupport::DecodeAdxForTest(adx);
                const auto reference = DecodeWithCodecLibrary(adx);
                ASSERT_EQ(ours.size(), channels);
                ASSERT_EQ(reference.size(), channels);
                for (uint32_t c = 0; c < channels; ++c) {
                    ASSERT_EQ(reference[c].size(), samples);
                    size_t differing = 0;
                    // Counting the mismatches reports one number per channel instead of a failure
                    // for each sample.
                    for (size_t i = 0; i < samples; ++i) differing += ours[c][i] != reference[c][i];
                    EXPECT_EQ(differing, 0u) << "channel " << c;
                }
            }
        }
    }
}

// A block whose scale has its top bit set ends the stream: both decoders stop before it, in every
// channel, wherever it sits.
TEST(AdxReferenceDecoder, AnEndMarkerBlockEndsTheStreamAsTheCodecLibraryEndsIt) {
    // The last row puts the marker in the second channel, which must end the first channel as
    // well.
    struct Case {
        uint32_t channels, markerBlock, markerChannel;
    } cases[] = {{1, 10, 0}, {2, 20, 0}, {2, 33, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.channels << " ch, marker at block " << c.markerBlock << " channel "
                                        << c.markerChannel);
        std::vector<std::vector<int16_t>> pcm;
        // 3200 samples make 100 blocks per channel, so each marker falls well inside the stream.
        for (uint32_t ch = 0; ch < c.channels; ++ch) pcm.push_back(testsupport::SineSamples(3200, 440.0 + 100 * ch, 48000, 9000.0));
        std::string adx = testsupport::EncodeAdx(pcm, {});
        cri::AdxHeader header{};
        ASSERT_TRUE(cri::ParseAdxHeader(reinterpret_cast<const uint8_t*>(adx.data()), adx.size(), &header, nullptr));
        const uint64_t at = cri::AdxBlockOffset(header, c.markerBlock, c.markerChannel);
        // The scale's high byte comes first in the block, so setting bit 0x80 there marks the end
        // and leaves the other bits as they were.
        adx[at] = static_cast<char>(adx[at] | 0x80);
        const auto ours = testsupport::DecodeAdxForTest(adx);
        const auto reference = DecodeWithCodecLibrary(adx);
        ASSERT_EQ(ours.size(), c.channels);
        ASSERT_EQ(reference.size(), c.channels);
        for (uint32_t ch = 0; ch < c.channels; ++ch) {
            // Blocks before the marker count in full: a marker at block 33 leaves 33 * 32 = 1056
            // samples, also in a channel whose own block 33 is intact.
            EXPECT_EQ(reference[ch].size(), c.markerBlock * 32u) << "channel " << ch;
            EXPECT_EQ(ours[ch], reference[ch]) << "channel " << ch;
        }
    }
}

}  // namespace
