// Multi-track streams of the test writer as libavformat's own AIX demuxer reads them: the track
// count, each track's format, length and samples are those the kit's reader gives.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "datakit/adx_encoder.h"
#include "platform/cri/aix_format.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace {

// What libav reports for one stream, with one sample vector per channel.
struct AixTrackByLibav {
    int rate = 0;
    int channels = 0;
    int64_t duration = 0;  // the packets' samples together
    std::vector<std::vector<int16_t>> samples;
};

// Lets libavformat read a string as if it were a file. It holds only a pointer to the bytes, so
// the string and this object must both outlive the AVIOContext that uses them.
struct AixInput {
    const std::string* bytes;
    int64_t at = 0;
    static int Read(void* opaque, uint8_t* buf, int size) {
        auto* self = static_cast<AixInput*>(opaque);
        const int64_t n = std::min<int64_t>(size, int64_t(self->bytes->size()) - self->at);
        // The end has to be reported as AVERROR_EOF; a custom read callback should not return 0
        // for it.
        if (n <= 0) return AVERROR_EOF;
        std::memcpy(buf, self->bytes->data() + self->at, size_t(n));
        self->at += n;
        return int(n);
    }
    static int64_t Seek(void* opaque, int64_t offset, int whence) {
        auto* self = static_cast<AixInput*>(opaque);
        // AVSEEK_SIZE asks for the total length and must not move the position. AVSEEK_FORCE may
        // be set on top of whence, so it is masked off before each comparison.
        if ((whence & ~AVSEEK_FORCE) == AVSEEK_SIZE) return int64_t(self->bytes->size());
        const int64_t base = (whence & ~AVSEEK_FORCE) == SEEK_CUR ? self->at : (whence & ~AVSEEK_FORCE) == SEEK_END ? int64_t(self->bytes->size()) : 0;
        // A position equal to the size is allowed, and the next read there reports the end. A
        // refused seek leaves the position unchanged.
        if (base + offset < 0 || base + offset > int64_t(self->bytes->size())) return -1;
        return self->at = base + offset;
    }
};

// Probed, not named: the demuxer must recognise the bytes itself. Empty on failure, `format`
// tells which demuxer took them.
std::vector<AixTrackByLibav> ReadWithLibav(const std::string& aix, std::string* format) {
    AixInput input{&aix};
    AVIOContext* io = avio_alloc_context(static_cast<uint8_t*>(av_malloc(4096)), 4096, 0, &input, &AixInput::Read,
                                         nullptr, &AixInput::Seek);
    AVFormatContext* context = avformat_alloc_context();
    context->pb = io;
    // Tells libavformat that the caller owns pb, so closing the input leaves it to be freed below.
    context->flags |= AVFMT_FLAG_CUSTOM_IO;
    std::vector<AixTrackByLibav> tracks;
    std::vector<AVCodecContext*> codecs;
    // With neither a name nor a format given, the demuxer is chosen from the content alone. On
    // failure this call frees the context and nulls the pointer, which the close below accepts.
    if (avformat_open_input(&context, nullptr, nullptr, nullptr) == 0) {
        *format = context->iformat->name;
        for (unsigned i = 0; i < context->nb_streams; ++i) {
            const AVCodecParameters* par = context->streams[i]->codecpar;
            const AVCodec* codec = avcodec_find_decoder(par->codec_id);
            AVCodecContext* c = avcodec_alloc_context3(codec);
            avcodec_parameters_to_context(c, par);
            EXPECT_EQ(avcodec_open2(c, codec, nullptr), 0);
            // codecs and tracks are filled in step, so a packet's stream_index selects from both.
            codecs.push_back(c);
            AixTrackByLibav track;
            track.rate = par->sample_rate;
            track.channels = par->ch_layout.nb_channels;
            track.samples.resize(size_t(track.channels));
            tracks.push_back(track);
        }
        AVPacket* packet = av_packet_alloc();
        AVFrame* frame = av_frame_alloc();
        while (av_read_frame(context, packet) >= 0) {
            const auto s = size_t(packet->stream_index);
            // Streams are set up once, before reading, so a packet of any stream that appeared
            // later has no entry here.
            if (s < tracks.size() && packet->size > 0) {
                tracks[s].duration += packet->duration;
                if (avcodec_send_packet(codecs[s], packet) == 0) {
                    while (avcodec_receive_frame(codecs[s], frame) == 0) {
                        // Frames in another sample format add nothing, and the caller's length
                        // check then fails.
                        for (int ch = 0; ch < tracks[s].channels && frame->format == AV_SAMPLE_FMT_S16P; ++ch) {
                            const auto* plane = reinterpret_cast<const int16_t*>(frame->extended_data[ch]);
                            tracks[s].samples[size_t(ch)].insert(tracks[s].samples[size_t(ch)].end(), plane, plane + frame->nb_samples);
                        }
                        av_frame_unref(frame);
                    }
                }
            }
            // av_read_frame hands over a reference with each packet, which has to be dropped
            // before the packet is reused.
            av_packet_unref(packet);
        }
        av_frame_free(&frame);
        av_packet_free(&packet);
    }
    // Taken by reference because avcodec_free_context also nulls the pointer it is given.
    for (AVCodecContext*& c : codecs) avcodec_free_context(&c);
    // The demuxer is closed first, while its I/O context still exists. The buffer is then freed
    // through io, since libavformat may have replaced the one allocated above, and io itself goes
    // last.
    avformat_close_input(&context);
    av_freep(&io->buffer);
    avio_context_free(&io);
    return tracks;
}

// Encodes one ADX stream whose channels carry multiples of the base tone, such as 220 and 440 Hz,
// so that mixed-up channels show.
std::string Tone(uint32_t samples, uint32_t channels, double frequency, const testsupport::AdxEncodeOptions& options) {
    std::vector<std::vector<int16_t>> pcm;
    for (uint32_t c = 0; c < channels; ++c)
        pcm.push_back(testsupport::SineSamples(samples, frequency * (c + 1), options.sampleRate, 9000.0));
    return testsupport::EncodeAdx(pcm, options);
}

TEST(AixReferenceDemuxer, WrittenStreamsReadAsTheKitReadsThem) {
    testsupport::AdxEncodeOptions plain;
    plain.sampleRate = 32000;
    testsupport::AdxEncodeOptions looped = plain;
    looped.version = 4;
    looped.loop = true;
    // Loop points 64 and 4000 are block 2 and block 125, both inside the 5000 samples of the track
    // that uses these options.
    looped.loopStart = 64;
    looped.loopEnd = 4000;
    struct Case {
        const char* name;
        std::vector<std::string> tracks;
        // Blocks per chunk given to the writer. At one block a chunk, the 90-sample track needs
        // three blocks and runs out long before the 400-sample tracks, which need 13.
        uint32_t chunkBlocks;
    } cases[] = {
        {"one mono track", {Tone(3000, 1, 300.0, plain)}, 64},
        {"stereo and mono of other lengths", {Tone(5000, 2, 220.0, looped), Tone(1234, 1, 660.0, plain)}, 16},
        {"three tracks, one block a chunk", {Tone(400, 1, 500.0, plain), Tone(400, 2, 250.0, plain), Tone(90, 1, 900.0, plain)}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string aix = testsupport::BuildAix(c.tracks, c.chunkBlocks);
        std::vector<cri::AixTrack> ours;
        std::string error;
        ASSERT_TRUE(cri::ParseAixContainer(reinterpret_cast<const uint8_t*>(aix.data()), aix.size(), &ours, &error)) << error;
        std::string format;
        const std::vector<AixTrackByLibav> theirs = ReadWithLibav(aix, &format);
        EXPECT_EQ(format, "aix");
        // Asserted, not just expected, because the loop below indexes both lists with the same t.
        ASSERT_EQ(theirs.size(), ours.size());
        for (size_t t = 0; t < ours.size(); ++t) {
            SCOPED_TRACE(t);
            const cri::AdxHeader& header = ours[t].header;
            EXPECT_EQ(theirs[t].rate, int(header.sampleRate));
            EXPECT_EQ(theirs[t].channels, int(header.channels));
            // The packets' durations have to add up to the header's exact count, although the
            // decoded samples may run on to the end of the last block.
            EXPECT_EQ(theirs[t].duration, int64_t(header.samples));
            // libavcodec decodes whole blocks; the kit's reader gives the header's samples of them.
            const std::string stream(ours[t].stream.begin(), ours[t].stream.end());
            // Each demuxed track is a complete ADX stream with its own header, so the plain ADX
            // decoder takes it directly.
            std::vector<std::vector<int16_t>> decoded = testsupport::DecodeAdxForTest(stream);
            ASSERT_EQ(decoded.size(), theirs[t].samples.size());
            for (size_t ch = 0; ch < decoded.size(); ++ch) {
                std::vector<int16_t> reference = theirs[t].samples[ch];
                // Checked before the cut, since resize would fill a short reference with zeros.
                // For the 1234-sample track the library gives 39 * 32 = 1248 samples, and the last
                // 14 are dropped.
                ASSERT_GE(reference.size(), decoded[ch].size());
                reference.resize(decoded[ch].size());
                EXPECT_EQ(decoded[ch], reference) << "channel " << ch;
            }
        }
    }
}

}  // namespace
