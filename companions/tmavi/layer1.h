#pragma once
// An MPEG-1 Audio Layer I encoder (libavcodec decodes Layer I but has no encoder).
//
// Analysis: the synthesis filters of the standard's polyphase filter bank are measured
// once from libavcodec's own Layer I decoder (the response to one subband sample in each
// band); since the bank is nearly paraunitary, projecting the signal onto those responses
// gives subband samples that any conforming decoder turns back into the signal.
// Quantisation: per frame of 384 samples a scale factor per band, and a greedy bit
// allocation that always refines the band whose quantisation noise is loudest.
#include <cstdint>
#include <string>
#include <vector>

namespace tmavi {

class Layer1Encoder {
public:
    static constexpr int kFrameSamples = 384;

    // rate 32000, 44100 or 48000; channels 1 or 2; bitRate one of the Layer I rates
    // (32 to 448 kbit/s), in bit/s.
    bool open(int rate, int channels, int bitRate, std::string& error);

    // Appends samples (planar, one array per channel, nominally -1 to 1).
    void push(const float* const* planes, int count);
    // No more input: the last frame is completed with silence.
    void finish();
    // Takes the next finished frame, false when none is ready.
    bool pop(std::vector<uint8_t>& frame);

private:
    bool frame_ready() const;
    void encode_frame(std::vector<uint8_t>& out);

    int rate_ = 0, channels_ = 0, bitRate_ = 0;
    int bitRateIndex_ = 0, rateIndex_ = 0;
    int64_t padRest_ = 0;
    std::vector<std::vector<float>> input_;  // per channel, from the next frame's start
    int64_t pushed_ = 0, framed_ = 0;        // samples pushed, frames taken
    bool finished_ = false;
};

}  // namespace tmavi
