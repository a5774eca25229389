#include "cli_session.h"

#include <strings.h>

#include <cerrno>
#include <cstdlib>

namespace tram::cli {

namespace {

// An ID3 version 1 field holds 30 bytes, the terminator included.
constexpr std::size_t kTagChars = 29;
// From MPEG-1's constrained 1.15 Mbit/s region up to the High level's 80 Mbit/s.
constexpr long kMinBitRate = 100000, kMaxBitRate = 80000000;

bool same(const std::string& a, const char* b) { return strcasecmp(a.c_str(), b) == 0; }

std::string take_tag(std::string& into, const std::string& item, const std::string& value) {
    if (value.size() > kTagChars) return "--set " + item + ": an MP3 tag holds at most 29 characters";
    into = value;
    return {};
}

// WAV/channels: stereo and source are the saved WAV/stereo; mono, left and right the
// dialog's choices for the run.
std::string take_channels(SessionChoices& out, const std::string& value) {
    SessionOptions& s = out.session;
    s.wavMono = s.wavLeftOnly = s.wavRightOnly = false;
    if (same(value, "stereo"))
        out.settings.push_back("WAV/stereo=1");
    else if (same(value, "source"))
        out.settings.push_back("WAV/stereo=0");
    else if (same(value, "mono"))
        s.wavMono = true;
    else if (same(value, "left"))
        s.wavLeftOnly = true;
    else if (same(value, "right"))
        s.wavRightOnly = true;
    else
        return "--set WAV/channels takes source, stereo, mono, left or right, not \"" + value + "\"";
    if (s.wavMono || s.wavLeftOnly || s.wavRightOnly) out.settings.push_back("WAV/stereo=0");
    return {};
}

std::string take_bit_rate(SessionOptions& s, const std::string& value) {
    errno = 0;
    char* end = nullptr;
    const long rate = std::strtol(value.c_str(), &end, 10);
    if (value.empty() || errno || *end || rate < kMinBitRate || rate > kMaxBitRate)
        return "--set MPEG/bitrate takes bits per second from " + std::to_string(kMinBitRate) + " to " +
               std::to_string(kMaxBitRate) + ", not \"" + value + "\"";
    s.mpegBitRate = static_cast<float>(rate);
    return {};
}

}  // namespace

SessionChoices take_session_choices(const std::vector<std::string>& sets) {
    SessionChoices out;
    for (const std::string& item : sets) {
        const auto eq = item.find('=');
        const std::string name = item.substr(0, eq), value = item.substr(eq + 1);
        std::string error;
        if (same(name, "MP3/title"))
            error = take_tag(out.session.mp3Title, name, value);
        else if (same(name, "MP3/artist"))
            error = take_tag(out.session.mp3Artist, name, value);
        else if (same(name, "MP3/album"))
            error = take_tag(out.session.mp3Album, name, value);
        else if (same(name, "MP3/comment"))
            error = take_tag(out.session.mp3Comment, name, value);
        else if (same(name, "WAV/channels"))
            error = take_channels(out, value);
        else if (same(name, "MPEG/bitrate"))
            error = take_bit_rate(out.session, value);
        else
            out.settings.push_back(item);
        if (!error.empty()) {
            out.error = error;
            return out;
        }
    }
    return out;
}

const char* session_choices_help() {
    return R"(  Session choices (the dialogs keep them for the run only; never saved):
    --set MP3/title=TEXT, MP3/artist=, MP3/album=, MP3/comment=
                      the ID3 tags of MP3 targets, at most 29 characters each
    --set WAV/channels=source|stereo|mono|left|right
                      the channels of WAV decoded from MP3 (first value: source)
    --set MPEG/bitrate=BITS
                      the video bit rate of MPEG films made from pictures, in bits per
                      second (first value: 5000000, or 1152000 for MPEG-1)
)";
}

}  // namespace tram::cli
