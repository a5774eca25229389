// The requests of the sound routes, as data.
#include <gtest/gtest.h>

#include <bit>

#include "convert/routes/route_sound_args.h"

namespace tram {
namespace {

using Items = std::vector<std::string>;

uint32_t khz(float value) { return std::bit_cast<uint32_t>(value); }

TEST(Mp3Request, CarriesEverySettingAndTypedTag) {
    Mp3Settings mp3;
    mp3.disable_vbr = mp3.high_quality = mp3.mono = 1;
    mp3.bitsPerSample = 192;
    mp3.samplesPerSec = khz(44.1f);
    SessionOptions session;
    session.mp3Title = "Song";
    session.mp3Artist = "Band";
    session.mp3Album = "Record";
    session.mp3Comment = "Live";
    const tmmp3::Mp3Request r = mp3_encode_request(mp3, session, "/in/a.wav", "/out/a.mp3");
    EXPECT_EQ((Items{r.source, r.target, r.title, r.artist, r.album, r.comment}),
              (Items{"/in/a.wav", "/out/a.mp3", "Song", "Band", "Record", "Live"}));
    EXPECT_TRUE(r.disableTag && r.highQuality && r.mono && r.id3v1);
    EXPECT_EQ(r.bitrate, 192);
    EXPECT_DOUBLE_EQ(r.outRateKhz, 44.1);
}

TEST(Mp3Request, SwitchesThatAreOffStayOffAndTheRateLosesTheFloatsRounding) {
    Mp3Settings mp3;
    mp3.bitsPerSample = 128;
    mp3.samplesPerSec = 0x41B06666;  // 22.05 as the dialog stores it
    const tmmp3::Mp3Request r = mp3_encode_request(mp3, SessionOptions{}, "s.wav", "t.mp3");
    EXPECT_FALSE(r.disableTag || r.highQuality || r.mono);
    EXPECT_EQ(r.title + r.artist + r.album + r.comment, "");
    EXPECT_EQ(r.bitrate, 128);
    EXPECT_DOUBLE_EQ(r.outRateKhz, 22.05);
}

TEST(Mp3Args, RatesWithoutTrailingZeros) {
    const std::pair<uint32_t, const char*> cases[] = {
        {khz(16.0f), "16"}, {0x41B06666, "22.05"}, {khz(24.0f), "24"},
        {khz(32.0f), "32"}, {0x42306666, "44.1"},  {khz(48.0f), "48"},
        {0, "0"},           {khz(-5.0f), "0"},     {0x7FC00000, "0"},
    };
    for (auto [bits, text] : cases) EXPECT_EQ(mp3_rate_text(bits), text) << std::hex << bits;
}

TEST(WavRequest, OneChannelWinsOverStereoAndNoneChosenKeepsTheSource) {
    using tmaudio::Channels;
    struct Case {
        bool stereo, mono, left, right;
        Channels expected;
    };
    const Case cases[] = {
        {false, false, false, false, Channels::Source}, {true, false, false, false, Channels::Stereo},
        {false, true, false, false, Channels::Mix},     {true, true, false, false, Channels::Stereo},
        {false, false, false, true, Channels::Right},   {true, false, true, true, Channels::Left},
        {true, true, false, true, Channels::Right},
    };
    for (const Case& c : cases) {
        SessionOptions session;
        session.wavMono = c.mono;
        session.wavLeftOnly = c.left;
        session.wavRightOnly = c.right;
        const tmaudio::WavRequest r =
            wav_decode_request(WavSettings{c.stereo ? 1u : 0u, 44100, 192000}, session, "/o/a.wav", "/i/a.mp3");
        EXPECT_EQ(r.channels, c.expected) << c.stereo << c.mono << c.left << c.right;
        EXPECT_EQ(r.source, "/i/a.mp3");
        EXPECT_EQ(r.wav, "/o/a.wav");
        EXPECT_EQ(r.rate, 44100);
    }
}

}  // namespace
}  // namespace tram
