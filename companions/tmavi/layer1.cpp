#include "tmavi/layer1.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <mutex>

#include "tmmpeg/avkit.h"

namespace tmavi {
namespace {

constexpr int kBands = 32;
constexpr int kSlots = 12;          // subband samples per band and frame
constexpr int kMeasuredFrames = 4;  // output frames captured per filter response
constexpr int kMaxBits = 15;        // sample bits of allocation code 14

// Layer I bit rates in kbit/s by bitrate_index, and the sampling_frequency codes.
constexpr int kBitRates[] = {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448};
struct RateCode {
    int rate, code;
};
constexpr RateCode kRates[] = {{44100, 0}, {48000, 1}, {32000, 2}};

class BitWriter {
public:
    explicit BitWriter(std::vector<uint8_t>& out) : out_(out) {}
    void put(uint32_t value, int bits) {
        for (int i = bits - 1; i >= 0; --i) {
            if (used_ % 8 == 0) out_.push_back(0);
            if ((value >> i) & 1) out_.back() |= static_cast<uint8_t>(0x80 >> (used_ % 8));
            ++used_;
        }
    }
    size_t bits() const { return used_; }

private:
    std::vector<uint8_t>& out_;
    size_t used_ = 0;
};

void put_header(BitWriter& w, int bitRateIndex, int rateCode, int padding, bool mono) {
    w.put(0xFFF, 12);  // sync
    w.put(1, 1);       // MPEG-1
    w.put(3, 2);       // Layer I
    w.put(1, 1);       // no CRC
    w.put(static_cast<uint32_t>(bitRateIndex), 4);
    w.put(static_cast<uint32_t>(rateCode), 2);
    w.put(static_cast<uint32_t>(padding), 1);
    w.put(0, 1);             // private
    w.put(mono ? 3 : 0, 2);  // single channel or stereo
    w.put(0, 2);             // mode extension
    w.put(0, 1);             // copyright
    w.put(1, 1);             // original
    w.put(0, 2);             // no emphasis
}

// Code of quantised value m (from -2^(nb-1)) in nb bits: the most significant bit inverted.
uint32_t sample_code(int m, int nb) { return static_cast<uint32_t>(m + (1 << (nb - 1))); }

double scalefactor(int index) { return 2.0 * std::pow(2.0, -index / 3.0); }

// The response of the decoder's synthesis bank to one unit subband sample in each band,
// trimmed to where it is not zero.
struct Responses {
    std::array<std::vector<float>, kBands> taps;
    std::array<int, kBands> first{};
    std::array<double, kBands> energy{};
    int end = 0;  // one past the last tap of any band
    bool ok = false;
};

// A mono 48 kHz frame at 448 kbit/s: band `band` (or none when -1) carries one 4-bit
// sample of value 16/15 in slot 0, every other sample is zero.
std::vector<uint8_t> impulse_frame(int band) {
    std::vector<uint8_t> out;
    BitWriter w(out);
    put_header(w, 14, 1, 0, true);
    for (int sb = 0; sb < kBands; ++sb) w.put(sb == band ? 3 : 0, 4);  // nb = 4
    if (band >= 0) {
        w.put(0, 6);  // scale factor 2.0
        for (int s = 0; s < kSlots; ++s) w.put(sample_code(s == 0 ? 3 : -1, 4), 4);
    }
    out.resize(12 * 448000 / 48000 * 4, 0);
    return out;
}

bool measure(Responses& r) {
    // The floating-point decoder: the fixed-point one rounds the responses to 16 bits.
    const AVCodec* codec = avcodec_find_decoder_by_name("mp1float");
    if (!codec) codec = avcodec_find_decoder(AV_CODEC_ID_MP1);
    if (!codec) return false;
    const double amplitude = 2.0 * 16.0 / 15.0 * (3.0 / 8.0 + 1.0 / 8.0);
    for (int band = 0; band < kBands; ++band) {
        avkit::CodecPtr dec(avcodec_alloc_context3(codec));
        if (!dec) return false;
        dec->request_sample_fmt = AV_SAMPLE_FMT_FLT;
        if (avcodec_open2(dec.get(), codec, nullptr) < 0) return false;
        avkit::PacketPtr pkt(av_packet_alloc());
        avkit::FramePtr frame(av_frame_alloc());
        std::vector<float> out;
        for (int f = 0; f < kMeasuredFrames; ++f) {
            std::vector<uint8_t> bytes = impulse_frame(f == 0 ? band : -1);
            if (av_new_packet(pkt.get(), static_cast<int>(bytes.size())) < 0) return false;
            std::copy(bytes.begin(), bytes.end(), pkt->data);
            if (avcodec_send_packet(dec.get(), pkt.get()) < 0) return false;
            av_packet_unref(pkt.get());
            while (avcodec_receive_frame(dec.get(), frame.get()) >= 0) {
                // Mono, so planar and packed samples lie alike.
                bool isFloat = frame->format == AV_SAMPLE_FMT_FLT || frame->format == AV_SAMPLE_FMT_FLTP;
                for (int i = 0; i < frame->nb_samples; ++i) {
                    double v;
                    if (isFloat)
                        v = reinterpret_cast<const float*>(frame->extended_data[0])[i];
                    else
                        v = reinterpret_cast<const int16_t*>(frame->extended_data[0])[i] / 32768.0;
                    out.push_back(static_cast<float>(v / amplitude));
                }
                av_frame_unref(frame.get());
            }
        }
        int first = 0, last = static_cast<int>(out.size()) - 1;
        while (first <= last && std::fabs(out[static_cast<size_t>(first)]) < 1e-7f) ++first;
        while (last >= first && std::fabs(out[static_cast<size_t>(last)]) < 1e-7f) --last;
        if (first > last) return false;
        r.first[static_cast<size_t>(band)] = first;
        auto& taps = r.taps[static_cast<size_t>(band)];
        taps.assign(out.begin() + first, out.begin() + last + 1);
        double e = 0;
        for (float t : taps) e += double{t} * t;
        r.energy[static_cast<size_t>(band)] = e;
        r.end = std::max(r.end, last + 1);
    }
    return true;
}

const Responses& responses() {
    static Responses r;
    static std::once_flag once;
    std::call_once(once, [] { r.ok = measure(r); });
    return r;
}

}  // namespace

bool Layer1Encoder::open(int rate, int channels, int bitRate, std::string& error) {
    auto rc = std::find_if(std::begin(kRates), std::end(kRates), [rate](RateCode c) { return c.rate == rate; });
    auto br = std::find(std::begin(kBitRates) + 1, std::end(kBitRates), bitRate / 1000);
    if (rc == std::end(kRates) || br == std::end(kBitRates) || bitRate % 1000 != 0 || channels < 1 || channels > 2) {
        error = "no Layer I stream of that rate, bit rate or channel count";
        return false;
    }
    if (!responses().ok) {
        error = "the Layer I filter bank could not be set up";
        return false;
    }
    rate_ = rate;
    channels_ = channels;
    bitRate_ = bitRate;
    rateIndex_ = rc->code;
    bitRateIndex_ = static_cast<int>(br - std::begin(kBitRates));
    input_.assign(static_cast<size_t>(channels), {});
    return true;
}

void Layer1Encoder::push(const float* const* planes, int count) {
    for (int ch = 0; ch < channels_; ++ch)
        input_[static_cast<size_t>(ch)].insert(input_[static_cast<size_t>(ch)].end(), planes[ch], planes[ch] + count);
    pushed_ += count;
}

void Layer1Encoder::finish() { finished_ = true; }

bool Layer1Encoder::frame_ready() const {
    // A frame needs the samples its last slot's filters reach.
    size_t need = static_cast<size_t>(32 * (kSlots - 1) + responses().end);
    if (input_.empty()) return false;
    if (input_[0].size() >= need) return true;
    return finished_ && framed_ * kFrameSamples < pushed_;
}

bool Layer1Encoder::pop(std::vector<uint8_t>& frame) {
    if (!frame_ready()) return false;
    frame.clear();
    encode_frame(frame);
    for (auto& in : input_) in.erase(in.begin(), in.begin() + std::min<size_t>(kFrameSamples, in.size()));
    ++framed_;
    return true;
}

void Layer1Encoder::encode_frame(std::vector<uint8_t>& out) {
    const Responses& r = responses();
    // Subband samples by projection on the synthesis responses.
    float sub[2][kBands][kSlots] = {};
    for (int ch = 0; ch < channels_; ++ch) {
        const std::vector<float>& x = input_[static_cast<size_t>(ch)];
        for (int sb = 0; sb < kBands; ++sb) {
            const auto& taps = r.taps[static_cast<size_t>(sb)];
            const size_t first = static_cast<size_t>(r.first[static_cast<size_t>(sb)]);
            for (int t = 0; t < kSlots; ++t) {
                size_t start = static_cast<size_t>(32 * t) + first;
                double acc = 0;
                size_t n = start < x.size() ? std::min(taps.size(), x.size() - start) : 0;
                for (size_t i = 0; i < n; ++i) acc += double{taps[i]} * x[start + i];
                sub[ch][sb][t] = static_cast<float>(acc / r.energy[static_cast<size_t>(sb)]);
            }
        }
    }

    // Frame size and the bits left for scale factors and samples.
    int64_t numerator = int64_t{12} * bitRate_;
    int slots = static_cast<int>(numerator / rate_);
    padRest_ += numerator % rate_;
    int padding = 0;
    if (padRest_ >= rate_) {
        padRest_ -= rate_;
        padding = 1;
    }
    const int frameBits = (slots + padding) * 32;
    int bitsLeft = frameBits - 32 - 4 * kBands * channels_;

    int sf[2][kBands] = {};
    int nb[2][kBands] = {};
    double level[2][kBands] = {};
    for (int ch = 0; ch < channels_; ++ch)
        for (int sb = 0; sb < kBands; ++sb) {
            float peak = 0;
            for (int t = 0; t < kSlots; ++t) peak = std::max(peak, std::fabs(sub[ch][sb][t]));
            int i = 62;
            while (i > 0 && scalefactor(i) < peak) --i;
            sf[ch][sb] = i;
            level[ch][sb] = peak > 0 ? 20 * std::log10(peak) : -1000;
        }
    // Refine the loudest noise first; noise under -100 dB of full scale is inaudible.
    for (;;) {
        int bestCh = -1, bestSb = -1;
        double bestNoise = -100;
        for (int ch = 0; ch < channels_; ++ch)
            for (int sb = 0; sb < kBands; ++sb) {
                int bits = nb[ch][sb];
                if (bits >= kMaxBits) continue;
                int cost = bits == 0 ? 6 + kSlots * 2 : kSlots;
                if (cost > bitsLeft) continue;
                double noise = level[ch][sb] - 6.02 * bits;
                if (noise > bestNoise) {
                    bestNoise = noise;
                    bestCh = ch;
                    bestSb = sb;
                }
            }
        if (bestCh < 0) break;
        int& bits = nb[bestCh][bestSb];
        bitsLeft -= bits == 0 ? 6 + kSlots * 2 : kSlots;
        bits = bits == 0 ? 2 : bits + 1;
    }

    BitWriter w(out);
    put_header(w, bitRateIndex_, rateIndex_, padding, channels_ == 1);
    for (int sb = 0; sb < kBands; ++sb)
        for (int ch = 0; ch < channels_; ++ch) w.put(nb[ch][sb] ? static_cast<uint32_t>(nb[ch][sb] - 1) : 0, 4);
    for (int sb = 0; sb < kBands; ++sb)
        for (int ch = 0; ch < channels_; ++ch)
            if (nb[ch][sb]) w.put(static_cast<uint32_t>(sf[ch][sb]), 6);
    for (int t = 0; t < kSlots; ++t)
        for (int sb = 0; sb < kBands; ++sb)
            for (int ch = 0; ch < channels_; ++ch) {
                int bits = nb[ch][sb];
                if (!bits) continue;
                double a = 1.0 - std::ldexp(1.0, -bits), b = -std::ldexp(1.0, -bits);
                double x = std::clamp(sub[ch][sb][t] / scalefactor(sf[ch][sb]), -1.0, 1.0 - 1e-9);
                int m = static_cast<int>(std::floor((a * x + b) * std::ldexp(1.0, bits - 1)));
                m = std::clamp(m, -(1 << (bits - 1)), (1 << (bits - 1)) - 2);
                w.put(sample_code(m, bits), bits);
            }
    out.resize(static_cast<size_t>(frameBits / 8), 0);  // the rest is ancillary, zero
}

}  // namespace tmavi
