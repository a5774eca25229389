#include "settings/setting_ranges.h"

#include <strings.h>

#include <bit>
#include <cstdio>

#include "settings/settings.h"

namespace tram {
namespace {

using A = SettingAllowed;

constexpr A flag(const char* g, const char* n) { return {g, n, Allow::Flag}; }
constexpr A any(const char* g, const char* n) { return {g, n, Allow::Any}; }
constexpr A text(const char* g, const char* n, uint32_t max) { return {g, n, Allow::Text, 0, max}; }
constexpr A range(const char* g, const char* n, uint32_t min, uint32_t max, const char* zero = nullptr) {
    return {g, n, Allow::Range, min, max, {}, {}, zero != nullptr, zero};
}
constexpr A list(const char* g, const char* n, std::span<const uint32_t> values, const char* zero = nullptr) {
    return {g, n, Allow::List, 0, 0, values, {}, zero != nullptr, zero};
}

constexpr uint32_t kTiffCompressionPositions[] = {0, 1, 2, 3, 4, 5, 6, 0xFFFFFFFFu};
constexpr uint32_t kGifTypes[] = {25, 26, 28, 29, 30, 31};
constexpr uint32_t kGifColours[] = {2, 16, 256};
constexpr uint32_t kHpglDpi[] = {75, 100, 150, 300, 600};
constexpr uint32_t kJpegSpaces[] = {100, 102, 110};
constexpr uint32_t kMiffCompressions[] = {0, 1, 4, 14};
constexpr float kMp3Rates[] = {16.0f, 22.05f, 24.0f, 32.0f, 44.1f, 48.0f};
constexpr uint32_t kMp3BitRates[] = {320, 256, 224, 192, 160, 128, 112, 96, 64, 56, 48, 40, 32};
constexpr uint32_t kMpegPrimaries[] = {1, 2, 4, 5, 6, 7};
constexpr uint32_t kMpegTransfers[] = {1, 2, 4, 5, 6, 7, 8};
constexpr uint32_t kMpegProfiles[] = {4, 5};
constexpr uint32_t kMpegLevels[] = {4, 6, 8, 10};
constexpr uint32_t kLayers[] = {1, 2};
constexpr uint32_t kAviAudioRates[] = {32,  48,  56,  64,  80,  96,  112, 128, 160, 192,
                                       224, 256, 288, 320, 352, 384, 416, 448};
constexpr uint32_t kPdfCompressions[] = {0, 1, 3, 4, 255};
constexpr uint32_t kTiffCompressions[] = {1, 3, 7, 10, 12, 13, 43};
constexpr uint32_t kWavRates[] = {32000, 44100, 48000};
constexpr uint32_t kWavBitRates[] = {320000, 256000, 224000, 192000, 160000, 128000, 112000};

constexpr uint32_t kPathChars = kPathCapacity - 1;
constexpr uint32_t kCommentChars = kTextCapacity - 1;
constexpr uint32_t kTiffTextChars = 80;
// The largest page (tabloid) is 1224 points high.
constexpr uint32_t kLargestPageSide = 1224;

const A kAllowed[] = {
    any("Tramorine", "formatIn"), any("Tramorine", "formatOut"), any("Tramorine", "bip"),
    flag("Tramorine", "askIfExists"), flag("Tramorine", "keepOrientation"),
    list("Tramorine", "defaultTiffCompression", kTiffCompressionPositions),
    text("Tramorine", "installPath", kPathChars), text("Tramorine", "pathSave", kPathChars),
    text("Tramorine", "pathLaunch", kPathChars),
    text("Tramorine", "lastImageTarget", kCommentChars), text("Tramorine", "lastSoundTarget", kCommentChars),
    text("Tramorine", "lastTargetFolder", kPathChars),

    list("BMP", "nbcolors", kColourCodes), flag("BMP", "compress"),
    range("BMP", "width", 1, 16384, "the picture's own size"),
    range("BMP", "height", 1, 16384, "the picture's own size"),

    list("GIF", "type", kGifTypes, "GIF 89a"), list("GIF", "nbcolors", kGifColours, "the picture's colours"),
    range("GIF", "interval", 0, 65535), flag("GIF", "loop"), flag("GIF", "transparency"),
    any("GIF", "color"), flag("GIF", "interlace"), flag("GIF", "comment"),
    text("GIF", "commentTxt", kCommentChars),

    list("HPGL", "dpi", kHpglDpi, "300"), range("HPGL", "rotation", 0, 360),

    list("ICO", "nbcolors", kGifColours), range("ICO", "size", 1, 256),

    list("IFF", "nbcolors", kColourCodes, "the picture's colours"), flag("IFF", "compress"),
    list("LBM", "nbcolors", kColourCodes, "the picture's colours"), flag("LBM", "compress"),

    flag("JPEG", "interlace"), range("JPEG", "quality", 1, 100), range("JPEG", "nbcolors", 0, 0),
    list("JPEG", "colorspace", kJpegSpaces, "the picture's own"), flag("JPEG", "comment"),
    text("JPEG", "commentTxt", kCommentChars),

    list("MIFF", "compression", kMiffCompressions),

    flag("MP3", "disable_vbr"), flag("MP3", "high_quality"), flag("MP3", "stereo"), flag("MP3", "mono"),
    {"MP3", "samplesPerSec", Allow::Real, 0, 0, {}, kMp3Rates},
    list("MP3", "bitsPerSample", kMp3BitRates),

    any("MPEG", "format_video"), flag("MPEG", "MPEG_1"), range("MPEG", "aspect_ratio", 1, 4),
    flag("MPEG", "interlaced_video"), range("MPEG", "frame_rate_code", 1, 7),
    list("MPEG", "color_primaries", kMpegPrimaries), list("MPEG", "trans_characteristics", kMpegTransfers),
    list("MPEG", "matrix_coeff", kMpegPrimaries), range("MPEG", "intra_dc_precision", 1, 4),
    flag("MPEG", "top_field"), list("MPEG", "profile_id", kMpegProfiles),
    list("MPEG", "level_id", kMpegLevels),

    flag("MPEG_AVI", "audio_only"), flag("MPEG_AVI", "video_only"),
    range("MPEG_AVI", "width", 16, 4095, "the AVI's own size"),
    range("MPEG_AVI", "height", 16, 4095, "the AVI's own size"), flag("MPEG_AVI", "ignore_avi_errors"),
    any("MPEG_AVI", "taux"), list("MPEG_AVI", "layer", kLayers),
    range("MPEG_AVI", "vbv_buffer", 1, 1023, "the encoder's own"), flag("MPEG_AVI", "ignore_mmx"),
    list("MPEG_AVI", "audio_bitrate", kAviAudioRates, "128"), range("MPEG_AVI", "frame_rate", 1, 5),

    range("PDF", "x", 0, kLargestPageSide), range("PDF", "y", 0, kLargestPageSide),
    list("PDF", "compression", kPdfCompressions),
    range("PDF", "hauteur", 1, 9600, "the picture's own resolution"),
    range("PDF", "largeur", 1, 9600, "the picture's own resolution"), flag("PDF", "centre"),
    flag("PDF", "epdf"), {"PDF", "formatPage", Allow::PageName},

    flag("PNG", "interlace"), any("PNG", "zip"), flag("PNG", "comment"), flag("PNG", "compresscomment"),
    list("PNG", "nbcolors", kPngColourCounts, "keep the colours"), range("PNG", "quality", 0, 100),
    flag("PNG", "transparency"), any("PNG", "color"), text("PNG", "commentTxt", kCommentChars),

    any("TARGA", "type"), flag("TARGA", "compression"),
    list("TARGA", "nbcolors", kColourCodes, "16 million colours"),

    any("TIFF", "type"), list("TIFF", "nbcolors", kColourCodes, "the picture's colours"),
    list("TIFF", "compression", kTiffCompressions, "the writer's choice"), flag("TIFF", "copyright"),
    flag("TIFF", "comment"), flag("TIFF", "author"), text("TIFF", "copyrightTxt", kTiffTextChars),
    text("TIFF", "authorTxt", kTiffTextChars), text("TIFF", "commentTxt", kTiffTextChars),

    flag("WAV", "stereo"), list("WAV", "samplesPerSec", kWavRates, "the source's rate"),
    list("WAV", "bitsPerSample", kWavBitRates, "192000"),
};

std::string real_text(float v) {
    char s[32];
    std::snprintf(s, sizeof s, "%g", static_cast<double>(v));
    return s;
}

std::string joined(std::span<const uint32_t> values) {
    std::string out;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i) out += i + 1 == values.size() ? " or " : ", ";
        out += values[i] == 0xFFFFFFFFu ? std::string("-1") : std::to_string(values[i]);
    }
    return out;
}

std::string zero_note(const SettingAllowed& row) {
    return row.zeroToo ? std::string(" (or 0: ") + row.zeroMeans + ")" : std::string();
}

}  // namespace

const SettingAllowed* setting_allowed(std::string_view group, std::string_view name) {
    auto same = [](std::string_view a, const char* b) {
        return a.size() == std::char_traits<char>::length(b) && strncasecmp(a.data(), b, a.size()) == 0;
    };
    for (const A& row : kAllowed)
        if (same(group, row.group) && same(name, row.name)) return &row;
    return nullptr;
}

std::string setting_refusal(const SettingAllowed& row, uint32_t number) {
    if (row.zeroToo && number == 0) return {};
    switch (row.kind) {
    case Allow::Flag:
        return number <= 1 ? std::string() : "takes 0 or 1";
    case Allow::Range:
        if (number >= row.min && number <= row.max) return {};
        return "takes " + std::to_string(row.min) + " to " + std::to_string(row.max) + zero_note(row);
    case Allow::List:
        if (position_of(row.values, number) >= 0) return {};
        return "takes " + joined(row.values) + zero_note(row);
    case Allow::Real: {
        std::string names;
        for (std::size_t i = 0; i < row.reals.size(); ++i) {
            if (std::bit_cast<uint32_t>(row.reals[i]) == number) return {};
            names += (i ? i + 1 == row.reals.size() ? " or " : ", " : "") + real_text(row.reals[i]);
        }
        return "takes " + names;
    }
    case Allow::Text:
    case Allow::PageName:
        return "takes a text";
    case Allow::Any:
        return {};
    }
    return {};
}

std::string setting_refusal(const SettingAllowed& row, const std::string& text) {
    if (row.kind == Allow::Text)
        return text.size() <= row.max ? std::string()
                                      : "takes at most " + std::to_string(row.max) + " characters";
    if (row.kind != Allow::PageName) return "takes a number";
    if (text.empty()) return {};
    std::string names;
    for (const PdfPage& page : kPdfPages) {
        if (strcasecmp(text.c_str(), page.name) == 0) return {};
        names += std::string(names.empty() ? "" : ", ") + page.name;
    }
    return "takes a page format: " + names + " (or nothing: the picture's size)";
}

}  // namespace tram
