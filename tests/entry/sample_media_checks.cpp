/*
 * Opens a movie or an ADX stream with libavformat and libavcodec and again with the project's own
 * reader, and turns the first disagreement into a failed assertion that names the file. Demuxed
 * holds the libav side: a check opens the input into it, reads the stream information, calls
 * OpenCodecs and then DecodeAll, which relies on one decoder per stream in stream order. The movie
 * check sets the decoded totals against what the movie decoder's Info reports. The ADX check, fed
 * from memory through MemoryInput, goes on to compare the first channel sample by sample.
 */
#include "sample_media_checks.h"

#include <cstring>
#include <memory>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include "platform/cri/adx_format.h"
#include "platform/cri_movie/movie_decoder.h"
#include "platform/cri_movie/movie_source.h"

namespace {

// Borrows the string, which must stay alive and unchanged while libavformat reads; `at` is the
// offset of the next byte to hand out.
struct MemoryInput {
    const std::string* bytes;
    int64_t at = 0;
    static int Read(void* opaque, uint8_t* buf, int size) {
        auto* self = static_cast<MemoryInput*>(opaque);
        const int64_t left = int64_t(self->bytes->size()) - self->at;
        // The end has to be reported as AVERROR_EOF, since libavformat does not take 0 as the end
        // of the data. With 5000 bytes and a size of 4096 the calls return 4096, then 904, then
        // AVERROR_EOF.
        if (left <= 0) return AVERROR_EOF;
        const int n = int(std::min<int64_t>(left, size));
        std::memcpy(buf, self->bytes->data() + self->at, size_t(n));
        self->at += n;
        return n;
    }
};

// An opened input and the decoders of its streams; everything freed at the end.
struct Demuxed {
    AVFormatContext* format = nullptr;
    // Set only when the caller supplies its own reader. For an input opened by path it stays null,
    // and avformat_close_input closes the file itself.
    AVIOContext* io = nullptr;
    // Indexed by stream index; an entry is null when libavcodec has no decoder for that stream.
    std::vector<AVCodecContext*> codecs;
    ~Demuxed() {
        for (AVCodecContext*& c : codecs) avcodec_free_context(&c);
        // The format context goes before the I/O context it reads through. With custom I/O,
        // closing the input leaves that context alone, so it is freed below.
        avformat_close_input(&format);
        if (io != nullptr) {
            // The buffer is freed through the context because libavformat may have replaced the
            // one first passed in; avio_context_free does not free it.
            av_freep(&io->buffer);
            avio_context_free(&io);
        }
    }
    bool OpenCodecs() {
        for (unsigned i = 0; i < format->nb_streams; ++i) {
            const AVCodec* codec = avcodec_find_decoder(format->streams[i]->codecpar->codec_id);
            AVCodecContext* c = codec != nullptr ? avcodec_alloc_context3(codec) : nullptr;
            // Stored before the checks, so that the destructor frees a context whose setup fails
            // halfway.
            codecs.push_back(c);
            if (c == nullptr || avcodec_parameters_to_context(c, format->streams[i]->codecpar) < 0 ||
                avcodec_open2(c, codec, nullptr) < 0)
                return false;
        }
        return true;
    }
    // Decodes every packet; per stream the frames (pictures, or samples per channel) and, for
    // planar 16-bit audio, the first channel's samples.
    void DecodeAll(std::vector<int64_t>* frames, std::vector<std::vector<int16_t>>* firstChannel) {
        frames->assign(codecs.size(), 0);
        firstChannel->assign(codecs.size(), {});
        AVPacket* packet = av_packet_alloc();
        AVFrame* frame = av_frame_alloc();
        auto drain = [&](size_t s) {
            // One packet may yield no frame or several, so frames are taken until the decoder
            // wants more input or has ended. Emptying it each time also leaves it ready for the
            // next packet.
            while (avcodec_receive_frame(codecs[s], frame) == 0) {
                const bool audio = codecs[s]->codec_type == AVMEDIA_TYPE_AUDIO;
                (*frames)[s] += audio ? frame->nb_samples : 1;
                // Audio in another sample format is still counted, but its entry in firstChannel
                // stays empty.
                if (audio && frame->format == AV_SAMPLE_FMT_S16P) {
                    const auto* samples = reinterpret_cast<const int16_t*>(frame->data[0]);
                    (*firstChannel)[s].insert((*firstChannel)[s].end(), samples, samples + frame->nb_samples);
                }
                av_frame_unref(frame);
            }
        };
        while (av_read_frame(format, packet) >= 0) {
            const auto s = size_t(packet->stream_index);
            // A stream that turns up only while reading has an index past the opened decoders, and
            // its packets are skipped. A packet the decoder rejects is dropped and reading goes
            // on.
            if (s < codecs.size() && avcodec_send_packet(codecs[s], packet) >= 0) drain(s);
            av_packet_unref(packet);
        }
        for (size_t s = 0; s < codecs.size(); ++s) {
            // A null packet tells the decoder that the input is over, which releases the frames it
            // still holds back, such as pictures waiting to be reordered. Without it the picture
            // count could fall short.
            avcodec_send_packet(codecs[s], nullptr);
            drain(s);
        }
        av_frame_free(&frame);
        av_packet_free(&packet);
    }
};

}  // namespace

testing::AssertionResult MovieReadsAsLibavformatReadsIt(const std::string& path) {
    Demuxed d;
    if (avformat_open_input(&d.format, path.c_str(), nullptr, nullptr) < 0)
        return testing::AssertionFailure() << path << ": libavformat can't open it";
    if (std::strcmp(d.format->iformat->name, "mpeg") != 0)
        return testing::AssertionFailure() << path << ": probed as " << d.format->iformat->name;
    if (avformat_find_stream_info(d.format, nullptr) < 0 || !d.OpenCodecs())
        return testing::AssertionFailure() << path << ": no stream information";
    // The first stream of each kind is the one compared in detail; the counts cover them all. A
    // movie without audio passes on to the comparison, one without video does not.
    int video = -1, audio = -1, videoTracks = 0, audioTracks = 0;
    for (unsigned i = 0; i < d.format->nb_streams; ++i) {
        const AVCodecParameters* par = d.format->streams[i]->codecpar;
        if (par->codec_type == AVMEDIA_TYPE_VIDEO) {
            if (par->codec_id != AV_CODEC_ID_MPEG1VIDEO && par->codec_id != AV_CODEC_ID_MPEG2VIDEO)
                return testing::AssertionFailure() << path << ": video in " << avcodec_get_name(par->codec_id);
            video = video < 0 ? int(i) : video;
            ++videoTracks;
        } else if (par->codec_type == AVMEDIA_TYPE_AUDIO) {
            if (par->codec_id != AV_CODEC_ID_ADPCM_ADX)
                return testing::AssertionFailure() << path << ": audio in " << avcodec_get_name(par->codec_id);
            audio = audio < 0 ? int(i) : audio;
            ++audioTracks;
        }
    }
    if (video < 0) return testing::AssertionFailure() << path << ": no video stream";
    const AVCodecParameters* vp = d.format->streams[video]->codecpar;
    const AVRational rate = d.format->streams[video]->avg_frame_rate;
    std::vector<int64_t> frames;
    std::vector<std::vector<int16_t>> unused;
    d.DecodeAll(&frames, &unused);

    std::string why;
    auto ours = crimovie::MovieDecoder::Open(crimovie::OpenFileSource(path.c_str()), 0, 0, &why);
    if (ours == nullptr) return testing::AssertionFailure() << path << ": the movie decoder refuses it: " << why;
    const crimovie::SfdInfo& info = ours->Info();
    testing::AssertionResult result = testing::AssertionSuccess();
    // Only the first difference is kept, because later calls leave a failed result as it is.
    auto differ = [&](const char* what, int64_t theirs, int64_t mine) {
        if (theirs != mine && result)
            result = testing::AssertionFailure() << path << ": " << what << " " << theirs << " by libavformat, " << mine
                                                 << " by the movie decoder";
    };
    differ("width", vp->width, info.width);
    differ("height", vp->height, info.height);
    // Rounded to the nearest thousandth: 30000/1001 pictures a second gives 29970. An unknown rate
    // with a zero denominator counts as 0 instead of being divided.
    differ("frame rate x 1000", rate.den > 0 ? int64_t(av_q2d(rate) * 1000.0 + 0.5) : 0, info.frameRate1000);
    differ("pictures", frames[size_t(video)], info.frameCount);
    differ("video tracks", videoTracks, info.videoTracks);
    differ("audio tracks", audioTracks, info.audioTracks);
    if (audio >= 0) {
        differ("audio rate", d.format->streams[audio]->codecpar->sample_rate, info.audioRate);
        differ("audio channels", d.format->streams[audio]->codecpar->ch_layout.nb_channels, info.audioChannels);
        // The sound lasts as long as the pictures, to a block of samples.
        const int64_t wanted = int64_t(info.frameCount) * info.audioRate * 1000 / std::max(1, info.frameRate1000);
        if (std::llabs(frames[size_t(audio)] - wanted) >= int64_t(cri::kAdxBlockSamples) && result)
            result = testing::AssertionFailure() << path << ": " << frames[size_t(audio)] << " audio samples for "
                                                 << info.frameCount << " pictures";
    }
    // The stream's own length, as libavformat estimates it, agrees with the picture count.
    const double seconds = d.format->duration / double(AV_TIME_BASE);
    if (info.frameRate1000 > 0 && std::abs(seconds - info.frameCount * 1000.0 / info.frameRate1000) > 0.1 && result)
        result = testing::AssertionFailure() << path << ": lasts " << seconds << " s by libavformat";
    return result;
}

testing::AssertionResult AdxReadsAsLibavformatReadsIt(const std::string& name, const std::string& bytes) {
    Demuxed d;
    MemoryInput input{&bytes};
    constexpr int kBuffer = 4096;
    // Allocated with av_malloc because libavformat may free or replace the buffer with its own
    // allocator.
    auto* buffer = static_cast<uint8_t*>(av_malloc(kBuffer));
    // The 0 makes the context read-only, and without a seek callback the stream can only be read
    // forwards.
    d.io = avio_alloc_context(buffer, kBuffer, 0, &input, &MemoryInput::Read, nullptr, nullptr);
    d.format = avformat_alloc_context();
    // The reader has to be in place before the open call, which gets no file name and so takes its
    // data from here.
    d.format->pb = d.io;
    d.format->flags |= AVFMT_FLAG_CUSTOM_IO;
    if (avformat_open_input(&d.format, nullptr, nullptr, nullptr) < 0)
        return testing::AssertionFailure() << name << ": libavformat can't open it";
    if (std::strcmp(d.format->iformat->name, "adx") != 0)
        return testing::AssertionFailure() << name << ": probed as " << d.format->iformat->name;
    // Exactly one stream is required, so index 0 stands for the whole input from here on.
    if (avformat_find_stream_info(d.format, nullptr) < 0 || d.format->nb_streams != 1 || !d.OpenCodecs())
        return testing::AssertionFailure() << name << ": no stream information";
    std::vector<int64_t> frames;
    std::vector<std::vector<int16_t>> decoded;
    d.DecodeAll(&frames, &decoded);

    cri::AdxHeader header{};
    std::string why;
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    if (!cri::ParseAdxHeader(data, bytes.size(), &header, &why))
        return testing::AssertionFailure() << name << ": the kit refuses it: " << why;
    const AVCodecParameters* par = d.format->streams[0]->codecpar;
    if (uint32_t(par->sample_rate) != header.sampleRate || uint32_t(par->ch_layout.nb_channels) != header.channels)
        return testing::AssertionFailure() << name << ": " << par->sample_rate << " Hz, " << par->ch_layout.nb_channels
                                           << " channels by libavformat; " << header.sampleRate << " Hz, "
                                           << header.channels << " by the kit";
    // Rounded up to whole blocks, since libavcodec's output is expected to include the padding of
    // the last one: one sample beyond a full block adds another block. The widening to 64 bits
    // keeps the sum from wrapping.
    const uint64_t blocks = (uint64_t{header.samples} + cri::kAdxBlockSamples - 1) / cri::kAdxBlockSamples;
    if (uint64_t(frames[0]) != blocks * cri::kAdxBlockSamples)
        return testing::AssertionFailure() << name << ": " << frames[0] << " samples by libavcodec for "
                                           << header.samples << " in the header";
    // One history is passed through all blocks in order, because ADX predicts each sample from the
    // two before it, across block borders too. Only the first channel is decoded, the one
    // DecodeAll keeps.
    cri::AdxHistory history;
    int16_t block[cri::kAdxBlockSamples];
    for (uint64_t b = 0; b < blocks; ++b) {
        cri::DecodeAdxBlock(data + cri::AdxBlockOffset(header, b, 0), header.coef1, header.coef2, &history, block);
        for (uint32_t i = 0; i < cri::kAdxBlockSamples; ++i)
            if (decoded[0][b * cri::kAdxBlockSamples + i] != block[i])
                return testing::AssertionFailure() << name << ": sample " << b * cri::kAdxBlockSamples + i
                                                   << " differs from libavcodec's";
    }
    return testing::AssertionSuccess();
}
