#include "settings/setting_ranges.h"

#include <strings.h>

#include <bit>
#include <cctype>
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

// The row with its caption and the short name a user would guess from it.
constexpr A c(A row, const char* caption, const char* alias = "") {
    row.caption = caption;
    row.alias = alias;
    return row;
}

const A kAllowed[] = {
    c(any("Tramorine", "formatIn"), "Source type (position in the source list)", "source-type"),
    c(any("Tramorine", "formatOut"), "Target type (stored code of the target list)", "target-type"),
    c(flag("Tramorine", "bip"), "Bip after conversion", "bip-after-conversion"),
    c(flag("Tramorine", "askIfExists"), "Ask before writing over an existing file", "ask-if-exists"),
    c(list("Tramorine", "defaultTiffCompression", kTiffCompressionPositions),
      "Default TIFF compression (position in its list)", "tiff-compression"),
    c(text("Tramorine", "installPath", kPathChars), "Installation folder", "install-folder"),
    c(text("Tramorine", "pathSave", kPathChars), "Target folder", "target-folder"),
    c(text("Tramorine", "pathLaunch", kPathChars), "Program to launch", "launch"),
    c(flag("Tramorine", "preview"), "Show preview", "show-preview"),
    c(any("Tramorine", "jobs"), "Files converted at once (0: one per processor core)", "files-at-once"),
    c(flag("Tramorine", "keepFolders"), "Keep the folders of a folder tree", "keep-folders"),
    c(range("Tramorine", "pageDpi", 36, 1200), "Resolution of PDF and PostScript pages (dpi)", "page-dpi"),
    c(flag("Tramorine", "keepOrientation"), "Keep pictures as stored (not turned upright)", "keep-orientation"),
    c(text("Tramorine", "lastImageTarget", kCommentChars), "Last image target (its row text)", "last-image-target"),
    c(text("Tramorine", "lastSoundTarget", kCommentChars), "Last sound target (its row text)", "last-sound-target"),
    c(text("Tramorine", "lastTargetFolder", kPathChars), "Last target folder", "last-target-folder"),

    c(list("BMP", "nbcolors", kColourCodes), "RGB colors (255: 16 million)", "colors"),
    c(flag("BMP", "compress"), "Compression", "compression"),
    c(range("BMP", "width", 1, 16384, "the picture's own size"), "Width (pixels)"),
    c(range("BMP", "height", 1, 16384, "the picture's own size"), "Height (pixels)"),

    c(list("GIF", "type", kGifTypes, "GIF 89a"), "Version and interlacing (code)", "version"),
    c(list("GIF", "nbcolors", kGifColours, "the picture's colours"), "Maximum of colors to be used", "colors"),
    c(range("GIF", "interval", 0, 65535), "Delay between pictures (1/100 s)", "delay"),
    c(flag("GIF", "loop"), "Loop", ""),
    c(range("GIF", "loopCount", 1, 65535, "once"), "Times played, when not endlessly", "loop-count"),
    c(flag("GIF", "transparency"), "Transparency on color", "transparency"),
    c(any("GIF", "color"), "Transparent color (#RRGGBB, or the stored 0xBBGGRR)", "transparent-color"),
    c(flag("GIF", "interlace"), "Interlaced", "interlaced"),
    c(flag("GIF", "comment"), "Add a comment", "add-comment"),
    c(text("GIF", "commentTxt", kCommentChars), "Comment", "comment-text"),

    c(list("HPGL", "dpi", kHpglDpi, "300"), "DPI", ""),
    c(range("HPGL", "rotation", 0, 360), "Rotation angle (degrees)", "rotation-angle"),

    c(list("ICO", "nbcolors", kGifColours), "Colours", "colors"),
    c(range("ICO", "size", 1, 256), "Size (pixels)", ""),

    c(list("IFF", "nbcolors", kColourCodes, "the picture's colours"), "Number of colors (255: 16 million)", "colors"),
    c(flag("IFF", "compress"), "Compress (RLE)", "compression"),
    c(list("LBM", "nbcolors", kColourCodes, "the picture's colours"), "Number of colors (255: 16 million)", "colors"),
    c(flag("LBM", "compress"), "Compress (RLE)", "compression"),

    c(flag("JPEG", "interlace"), "Progressive display", "progressive"),
    c(range("JPEG", "quality", 1, 100), "Quality", ""),
    c(range("JPEG", "nbcolors", 0, 0), "Number of colors (unused)", ""),
    c(list("JPEG", "colorspace", kJpegSpaces, "the picture's own"), "Colorspace (code)", ""),
    c(flag("JPEG", "comment"), "Add a comment", "add-comment"),
    c(text("JPEG", "commentTxt", kCommentChars), "Comment", "comment-text"),

    c(list("MIFF", "compression", kMiffCompressions), "Compression (code)", ""),

    c(flag("MP3", "disable_vbr"), "Disable VBR tag", "disable-vbr-tag"),
    c(flag("MP3", "high_quality"), "High quality", "high-quality"),
    c(flag("MP3", "stereo"), "Stereo", ""),
    c(flag("MP3", "mono"), "Mono", ""),
    c({"MP3", "samplesPerSec", Allow::Real, 0, 0, {}, kMp3Rates}, "Samplerate (kHz)", "samplerate"),
    c(list("MP3", "bitsPerSample", kMp3BitRates), "Bitrate (kbit/s)", "bitrate"),

    c(any("MPEG", "format_video"), "Standard video (code)", "standard-video"),
    c(flag("MPEG", "MPEG_1"), "Format MPEG-1", "format-mpeg-1"),
    c(range("MPEG", "aspect_ratio", 1, 4), "Aspect ratio (code)", "aspect-ratio"),
    c(flag("MPEG", "interlaced_video"), "Interlaced video", "interlaced"),
    c(range("MPEG", "frame_rate_code", 1, 7), "Frame rate (code)", "frame-rate"),
    c(list("MPEG", "color_primaries", kMpegPrimaries), "Colour primaries (code)", "primaries"),
    c(list("MPEG", "trans_characteristics", kMpegTransfers), "Transfer characteristics (code)", "transfer"),
    c(list("MPEG", "matrix_coeff", kMpegPrimaries), "Matrix coefficients (code)", "matrix"),
    c(range("MPEG", "intra_dc_precision", 1, 4), "Intra DC precision (code)", "dc-precision"),
    c(flag("MPEG", "top_field"), "Top field first", "top-field-first"),
    c(list("MPEG", "profile_id", kMpegProfiles), "Profile (code)", "profile"),
    c(list("MPEG", "level_id", kMpegLevels), "Level (code)", "level"),

    c(flag("MPEG_AVI", "audio_only"), "Audio only (.wav)", "audio-only"),
    c(flag("MPEG_AVI", "video_only"), "Video only", "video-only"),
    c(range("MPEG_AVI", "width", 16, 4095, "the AVI's own size"), "Width (pixels)"),
    c(range("MPEG_AVI", "height", 16, 4095, "the AVI's own size"), "Height (pixels)"),
    c(flag("MPEG_AVI", "ignore_avi_errors"), "Ignore bad frames", "ignore-bad-frames"),
    c(any("MPEG_AVI", "taux"), "Rate (kbit/s)", "rate"),
    c(list("MPEG_AVI", "layer", kLayers), "Audio layer", "audio-layer"),
    c(range("MPEG_AVI", "vbv_buffer", 1, 1023, "the encoder's own"), "VBV buffer", "vbv-buffer"),
    c(flag("MPEG_AVI", "ignore_mmx"), "Do not use MMX set", "no-mmx"),
    c(list("MPEG_AVI", "audio_bitrate", kAviAudioRates, "128"), "Audio bitrate (kbit/s)", "audio-bitrate"),
    c(range("MPEG_AVI", "frame_rate", 1, 5), "Frame rate (code)", "frame-rate"),

    c(range("PDF", "x", 0, kLargestPageSide), "Image position from left side (points)", "from-left"),
    c(range("PDF", "y", 0, kLargestPageSide), "Image position from bottom side (points)", "from-bottom"),
    c(list("PDF", "compression", kPdfCompressions), "Compression type (code)", "compression-type"),
    c(range("PDF", "hauteur", 1, 9600, "the picture's own resolution"), "Image resolution, high (pixels per inch)",
      "resolution-high"),
    c(range("PDF", "largeur", 1, 9600, "the picture's own resolution"), "Image resolution, width (pixels per inch)",
      "resolution-width"),
    c(flag("PDF", "centre"), "Center image in the page", "center"),
    c(flag("PDF", "epdf"), "Save as EPDF (Encapsulated PDF)", "save-as-epdf"),
    c({"PDF", "formatPage", Allow::PageName}, "Page format", "page-format"),

    c(flag("PNG", "interlace"), "Interlaced", "interlaced"),
    c(any("PNG", "zip"), "Compression level (code)", "compression-level"),
    c(flag("PNG", "comment"), "Add a comment", "add-comment"),
    c(flag("PNG", "compresscomment"), "Compress the comment", "compress-comment"),
    c(list("PNG", "nbcolors", kPngColourCounts, "keep the colours"), "Reduce the number of colors to", "colors"),
    c(range("PNG", "quality", 0, 100), "Compression ratio", "compression-ratio"),
    c(flag("PNG", "transparency"), "Transparency on color", "transparency"),
    c(any("PNG", "color"), "Transparent color (#RRGGBB, or the stored 0xBBGGRR)", "transparent-color"),
    c(text("PNG", "commentTxt", kCommentChars), "Comment", "comment-text"),

    c(any("TARGA", "type"), "Type (code)", ""),
    c(flag("TARGA", "compression"), "Compress image (RLE)", "compress-image"),
    c(list("TARGA", "nbcolors", kColourCodes, "16 million colours"), "Number of colors (255: 16 million)", "colors"),

    c(any("TIFF", "type"), "Type (code)", ""),
    c(list("TIFF", "nbcolors", kColourCodes, "the picture's colours"), "Number of colors (255: 16 million)", "colors"),
    c(list("TIFF", "compression", kTiffCompressions, "the writer's choice"), "Compression type (code)",
      "compression-type"),
    c(flag("TIFF", "copyright"), "Add a copyright", "add-copyright"),
    c(flag("TIFF", "comment"), "Add a comment", "add-comment"),
    c(flag("TIFF", "author"), "Add an author", "add-author"),
    c(text("TIFF", "copyrightTxt", kTiffTextChars), "Copyright", "copyright-text"),
    c(text("TIFF", "authorTxt", kTiffTextChars), "Author", "author-text"),
    c(text("TIFF", "commentTxt", kTiffTextChars), "Comment", "comment-text"),

    c(flag("WAV", "stereo"), "Stereo", ""),
    c(list("WAV", "samplesPerSec", kWavRates, "the source's rate"), "Samples / second (Hz)", "samplerate"),
    c(list("WAV", "bitsPerSample", kWavBitRates, "192000"), "Bytes / second (bits per second)", "bitrate"),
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

namespace {

bool same(std::string_view a, const char* b) {
    return a.size() == std::char_traits<char>::length(b) && strncasecmp(a.data(), b, a.size()) == 0;
}

// Lower case letters and digits only: "Sample-Rate" and "samplerate" are one name.
std::string folded(std::string_view name) {
    std::string out;
    for (char ch : name)
        if (std::isalnum(static_cast<unsigned char>(ch))) out += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return out;
}

}  // namespace

std::span<const SettingAllowed> setting_rows() { return kAllowed; }

const SettingAllowed* setting_allowed(std::string_view group, std::string_view name) {
    for (const A& row : kAllowed)
        if (same(group, row.group) && same(name, row.name)) return &row;
    return nullptr;
}

const SettingAllowed* find_setting(std::string_view group, std::string_view name) {
    if (const A* row = setting_allowed(group, name)) return row;
    const std::string wanted = folded(name);
    if (wanted.empty()) return nullptr;
    for (const A& row : kAllowed)
        if (same(group, row.group) && *row.alias && folded(row.alias) == wanted) return &row;
    return nullptr;
}

std::string setting_type_word(const SettingAllowed& row) {
    switch (row.kind) {
    case Allow::Flag: return "flag";
    case Allow::Range: return "number";
    case Allow::List: return "choice";
    case Allow::Real: return "real";
    case Allow::Text: return "text";
    case Allow::PageName: return "page";
    case Allow::Any: return "code";
    }
    return "code";
}

std::string setting_range_text(const SettingAllowed& row) {
    switch (row.kind) {
    case Allow::Flag: return "0 or 1";
    case Allow::Range: return std::to_string(row.min) + " to " + std::to_string(row.max) + zero_note(row);
    case Allow::List: return joined(row.values) + zero_note(row);
    case Allow::Real: {
        std::string names;
        for (std::size_t i = 0; i < row.reals.size(); ++i)
            names += (i ? i + 1 == row.reals.size() ? " or " : ", " : "") + real_text(row.reals[i]);
        return names;
    }
    case Allow::Text: return "at most " + std::to_string(row.max) + " characters";
    case Allow::PageName: {
        std::string names;
        for (const PdfPage& page : kPdfPages) names += std::string(names.empty() ? "" : ", ") + page.name;
        return names + " (or nothing: the picture's size)";
    }
    case Allow::Any: return "any number";
    }
    return {};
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
    case Allow::Real:
        for (float real : row.reals)
            if (std::bit_cast<uint32_t>(real) == number) return {};
        return "takes " + setting_range_text(row);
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
    for (const PdfPage& page : kPdfPages)
        if (strcasecmp(text.c_str(), page.name) == 0) return {};
    return "takes a page format: " + setting_range_text(row);
}

std::string settings_conflict(const Settings& settings) {
    const MpegAviSettings& avi = settings.mpegAvi;
    // Layer II stops at 384 kbit/s; layer I (1) has no 48, 56, 80 or 112.
    if (avi.audio_bitrate != 0 && (avi.layer == 1 || avi.layer == 2)) {
        const auto& rates = avi.layer == 1 ? kLayer1Rates : kLayer2Rates;
        if (position_of(rates, avi.audio_bitrate) < 0) {
            std::string list;
            for (uint32_t r : rates) list += (list.empty() ? "" : ", ") + std::to_string(r);
            return "MPEG_AVI/audio_bitrate " + std::to_string(avi.audio_bitrate) + " is no bit rate of layer " +
                   (avi.layer == 1 ? "I" : "II") + " (MPEG_AVI/layer " + std::to_string(avi.layer) + "): it takes " +
                   list;
        }
    }
    return {};
}

}  // namespace tram
