#include "settings/option_schema.h"

#include <cstring>
#include <vector>

#include "settings/first_values.h"
#include "settings/setting_ranges.h"

namespace tram {
namespace {

// What a line allows, before it is given its field.
struct Allowed {
    Allow kind;
    uint32_t min = 0, max = 0;
    std::span<const uint32_t> values = {};
    std::span<const float> reals = {};
    const char* zeroMeans = nullptr;
};

constexpr Allowed flag() { return {Allow::Flag}; }
constexpr Allowed code() { return {Allow::Any}; }
constexpr Allowed colour() { return {Allow::Colour}; }
constexpr Allowed page() { return {Allow::PageName}; }
constexpr Allowed chars(uint32_t max) { return {Allow::Text, 0, max}; }
constexpr Allowed real(std::span<const float> reals) { return {Allow::Real, 0, 0, {}, reals}; }
constexpr Allowed range(uint32_t min, uint32_t max, const char* zero = nullptr) {
    return {Allow::Range, min, max, {}, {}, zero};
}
constexpr Allowed among(std::span<const uint32_t> values, const char* zero = nullptr) {
    return {Allow::List, 0, 0, values, {}, zero};
}

template <auto Group, auto Member>
uint32_t* number_of(Settings& s) {
    return &((s.*Group).*Member);
}
template <auto Group, auto Member>
std::string* text_of(Settings& s) {
    return &((s.*Group).*Member);
}

constexpr Option line(const char* group, const char* name, const Allowed& a, const char* caption, const char* alias) {
    Option o{group, name};
    o.kind = a.kind, o.min = a.min, o.max = a.max, o.values = a.values, o.reals = a.reals;
    o.zeroToo = a.zeroMeans != nullptr, o.zeroMeans = a.zeroMeans;
    o.caption = caption, o.alias = alias;
    return o;
}

// A number, a path (259 characters) or a text (kTextCapacity - 1) of the Settings.
template <auto Group, auto Member>
constexpr Option num(const char* group, const char* name, Allowed a, const char* caption, const char* alias = "") {
    Option o = line(group, name, a, caption, alias);
    o.number = &number_of<Group, Member>;
    o.capacity = 4;
    return o;
}
template <auto Group, auto Member>
constexpr Option path(const char* group, const char* name, Allowed a, const char* caption, const char* alias = "") {
    Option o = line(group, name, a, caption, alias);
    o.text = &text_of<Group, Member>;
    o.capacity = kPathCapacity;
    return o;
}
template <auto Group, auto Member>
constexpr Option str(const char* group, const char* name, Allowed a, const char* caption, const char* alias = "") {
    Option o = line(group, name, a, caption, alias);
    o.text = &text_of<Group, Member>;
    o.capacity = kTextCapacity;
    return o;
}
// A value of the installation that no field holds.
constexpr Option installation(const char* group, const char* name, FirstFrom from, int at) {
    return Option{group, name}.only(Stored::InstallOnly).first_value(from, at);
}

constexpr uint32_t kTiffCompressionPositions[] = {0, 1, 2, 3, 4, 5, 6, 0xFFFFFFFFu};
constexpr uint32_t kGifTypes[] = {25, 26, 28, 29, 30, 31};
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
constexpr uint32_t kAviAudioRates[] = {32,  48,  56,  64,  80,  96,  112, 128, 160,
                                       192, 224, 256, 288, 320, 352, 384, 416, 448};
constexpr uint32_t kPdfCompressions[] = {0, 1, 3, 4, 255};
constexpr uint32_t kTiffCompressions[] = {1, 3, 7, 10, 12, 13, 43};
constexpr uint32_t kWavRates[] = {32000, 44100, 48000};
constexpr uint32_t kFlacBits[] = {16, 24};
constexpr uint32_t kWavBitRates[] = {320000, 256000, 224000, 192000, 160000, 128000, 112000};
constexpr uint32_t kHeifDepths[] = {8, 10, 12};
constexpr uint32_t kCameraRawDepths[] = {8, 16};

constexpr uint32_t kPathChars = kPathCapacity - 1;
constexpr uint32_t kCommentChars = kTextCapacity - 1;
constexpr uint32_t kTiffTextChars = 80;
// The largest page (tabloid) is 1224 points high.
constexpr uint32_t kLargestPageSide = 1224;
constexpr uint32_t kNoColour = 0xFFFFFFFFu;  // no transparent colour

using S = Settings;
using R = RootSettings;
using B = BmpSettings;
using G = GifSettings;
using J = JpegSettings;
using M3 = Mp3Settings;
using MP = MpegSettings;
using MA = MpegAviSettings;
using P = PdfSettings;
using PN = PngSettings;
using T = TargaSettings;
using TI = TiffSettings;
using W = WavSettings;
using WB = WebpSettings;
using HF = HeifSettings;
using JX = JxlSettings;
using CR = CameraRawSettings;
using FL = FlacSettings;
using OP = OpusSettings;
using VO = VorbisSettings;
using AA = AacSettings;

// Lines in the order the store saves them; first_value(v, n): the installation writes v as
// the group's n-th value.
const Option kSchema[] = {
    // Not the installation folder: a first batch must not write among the program's files.
    path<&S::root, &R::pathSave>("Tramorine", "pathSave", chars(kPathChars), "Target folder", "target-folder")
        .first_value(FirstFrom::HomeFolder, 10, kFirstTargetFolderName),
    // The first folder browsed holds the user's pictures, not the program's files.
    path<&S::root, &R::pathLaunch>("Tramorine", "pathLaunch", chars(kPathChars), "Program to launch", "launch")
        .first_value(FirstFrom::PicturesFolder, 11),
    num<&S::root, &R::bip>("Tramorine", "bip", flag(), "Bip after conversion", "bip-after-conversion")
        .first_value(0u, 1),
    num<&S::root, &R::defaultTiffCompression>("Tramorine", "defaultTiffCompression", among(kTiffCompressionPositions),
                                              "Default TIFF compression (position in its list)", "tiff-compression")
        .first_value(0u, 6),
    // A batch asks before it writes over a file that was there.
    num<&S::root, &R::askIfExists>("Tramorine", "askIfExists", flag(), "Ask before writing over an existing file",
                                   "ask-if-exists")
        .first_value(1u, 9),
    num<&S::root, &R::keepFolders>("Tramorine", "keepFolders", flag(), "Keep the folders of a folder tree",
                                   "keep-folders"),
    // "All image files": a first folder shows its pictures.
    num<&S::root, &R::formatIn>("Tramorine", "formatIn", code(), "Source type (position in the source list)",
                                "source-type")
        .first_value(164u, 2),
    // Kept at PNG's position for whatever still reads the position.
    num<&S::root, &R::formatOut>("Tramorine", "formatOut", code(), "Target type (stored code of the target list)",
                                 "target-type")
        .first_value(49u, 3),
    num<&S::root, &R::preview>("Tramorine", "preview", flag(), "Show preview", "show-preview").first_value(1u, 7),
    num<&S::root, &R::jobs>("Tramorine", "jobs", code(), "Files converted at once (0: one per processor core)",
                            "files-at-once"),
    num<&S::root, &R::pageDpi>("Tramorine", "pageDpi", range(36, 1200), "Resolution of PDF and PostScript pages (dpi)",
                               "page-dpi")
        .first_value(150u, 8),
    num<&S::root, &R::stallSeconds>("Tramorine", "stallSeconds", code(),
                                    "Seconds without progress before a conversion is stopped (0: one minute)",
                                    "stall-seconds"),
    num<&S::root, &R::keepOrientation>("Tramorine", "keepOrientation", flag(),
                                       "Keep pictures as stored (not turned upright)", "keep-orientation"),
    // Everyday targets, by name: a picture becomes a PNG, a sound a WAV.
    str<&S::root, &R::lastImageTarget>("Tramorine", "lastImageTarget", chars(kCommentChars),
                                       "Last image target (its row text)", "last-image-target")
        .first_value("PNG - Portable Network Graphic", 4),
    str<&S::root, &R::lastSoundTarget>("Tramorine", "lastSoundTarget", chars(kCommentChars),
                                       "Last sound target (its row text)", "last-sound-target")
        .first_value("WAV - Windows PCM", 5),
    path<&S::root, &R::lastTargetFolder>("Tramorine", "lastTargetFolder", chars(kPathChars), "Last target folder",
                                         "last-target-folder"),
    // installPath belongs to the installer and is never written back.
    path<&S::root, &R::installPath>("Tramorine", "installPath", chars(kPathChars), "Installation folder",
                                    "install-folder")
        .only(Stored::ReadOnly)
        .first_value(FirstFrom::InstallFolder, 12),
    installation("Tramorine", "pdf", FirstFrom::FontFolder, 13),

    num<&S::bmp, &B::nbcolors>("BMP", "nbcolors", among(kColourCodes), "RGB colors (255: 16 million)", "colors")
        .first_value(255u, 1)
        .help_topic(720),
    num<&S::bmp, &B::compress>("BMP", "compress", flag(), "Compression", "compression")
        .first_value(1u, 2)
        .help_topic(721),
    // Read, never written: a size set for one run only.
    num<&S::bmp, &B::width>("BMP", "width", range(1, 16384, "the picture's own size"), "Width (pixels)")
        .only(Stored::ReadOnly),
    num<&S::bmp, &B::height>("BMP", "height", range(1, 16384, "the picture's own size"), "Height (pixels)")
        .only(Stored::ReadOnly),

    num<&S::gif, &G::transparency>("GIF", "transparency", flag(), "Transparency on color", "transparency")
        .help_topic(813),
    num<&S::gif, &G::color>("GIF", "color", colour(), "Transparent color (#RRGGBB, or the stored 0xBBGGRR)",
                            "transparent-color")
        .first_value(kNoColour, 1)
        .help_topic(814),
    num<&S::gif, &G::nbcolors>("GIF", "nbcolors", among(kGifColours, "the picture's colours"),
                               "Maximum of colors to be used", "colors")
        .help_topic(812),
    num<&S::gif, &G::interval>("GIF", "interval", range(0, 65535), "Delay between pictures (1/100 s)", "delay"),
    num<&S::gif, &G::interlace>("GIF", "interlace", flag(), "Interlaced", "interlaced"),
    num<&S::gif, &G::loop>("GIF", "loop", flag(), "Loop"),
    num<&S::gif, &G::type>("GIF", "type", among(kGifTypes, "GIF 89a"), "Version and interlacing (code)", "version")
        .help_topic(810),
    num<&S::gif, &G::comment>("GIF", "comment", flag(), "Add a comment", "add-comment").help_topic(816),
    str<&S::gif, &G::commentTxt>("GIF", "commentTxt", chars(kCommentChars), "Comment", "comment-text"),
    num<&S::gif, &G::loopCount>("GIF", "loopCount", range(1, 65535, "once"), "Times played, when not endlessly",
                                "loop-count"),

    num<&S::hpgl, &HpglSettings::dpi>("HPGL", "dpi", among(kHpglDpi, "300"), "DPI"),
    num<&S::hpgl, &HpglSettings::rotation>("HPGL", "rotation", range(0, 360), "Rotation angle (degrees)",
                                           "rotation-angle"),

    num<&S::ico, &IcoSettings::nbcolors>("ICO", "nbcolors", among(kGifColours), "Colours", "colors")
        .first_value(256u, 1),
    num<&S::ico, &IcoSettings::size>("ICO", "size", range(1, 256), "Size (pixels)"),

    num<&S::iff, &IffSettings::nbcolors>("IFF", "nbcolors", among(kColourCodes, "the picture's colours"),
                                         "Number of colors (255: 16 million)", "colors"),
    num<&S::iff, &IffSettings::compress>("IFF", "compress", flag(), "Compress (RLE)", "compression").first_value(1u, 1),

    str<&S::jpeg, &J::commentTxt>("JPEG", "commentTxt", chars(kCommentChars), "Comment", "comment-text")
        .help_topic(801),
    num<&S::jpeg, &J::colorspace>("JPEG", "colorspace", among(kJpegSpaces, "the picture's own"), "Colorspace (code)")
        .help_topic(804),
    num<&S::jpeg, &J::interlace>("JPEG", "interlace", flag(), "Progressive display", "progressive").help_topic(802),
    num<&S::jpeg, &J::comment>("JPEG", "comment", flag(), "Add a comment", "add-comment").help_topic(800),
    num<&S::jpeg, &J::nbcolors>("JPEG", "nbcolors", range(0, 0), "Number of colors (unused)"),
    num<&S::jpeg, &J::quality>("JPEG", "quality", range(1, 100), "Quality").first_value(75u, 1).help_topic(803),

    num<&S::lbm, &LbmSettings::nbcolors>("LBM", "nbcolors", among(kColourCodes, "the picture's colours"),
                                         "Number of colors (255: 16 million)", "colors"),
    num<&S::lbm, &LbmSettings::compress>("LBM", "compress", flag(), "Compress (RLE)", "compression").first_value(1u, 1),

    num<&S::miff, &MiffSettings::compression>("MIFF", "compression", among(kMiffCompressions), "Compression (code)"),

    // What the MP3 dialog opens on: 44.1 kHz (the bits of the float), 128 kbit/s, stereo.
    num<&S::mp3, &M3::bitsPerSample>("MP3", "bitsPerSample", among(kMp3BitRates), "Bitrate (kbit/s)", "bitrate")
        .first_value(128u, 2),
    num<&S::mp3, &M3::disable_vbr>("MP3", "disable_vbr", flag(), "Disable VBR tag", "disable-vbr-tag"),
    num<&S::mp3, &M3::high_quality>("MP3", "high_quality", flag(), "High quality", "high-quality"),
    num<&S::mp3, &M3::stereo>("MP3", "stereo", flag(), "Stereo").first_value(1u, 3),
    num<&S::mp3, &M3::mono>("MP3", "mono", flag(), "Mono"),
    num<&S::mp3, &M3::samplesPerSec>("MP3", "samplesPerSec", real(kMp3Rates), "Samplerate (kHz)", "samplerate")
        .first_value(0x42306666u, 1),

    num<&S::mpeg, &MP::format_video>("MPEG", "format_video", code(), "Standard video (code)", "standard-video")
        .first_value(1u, 1),
    num<&S::mpeg, &MP::MPEG_1>("MPEG", "MPEG_1", flag(), "Format MPEG-1", "format-mpeg-1").first_value(0u, 2),
    // Square pixels: every picture plays in its own shape until a display aspect is chosen.
    num<&S::mpeg, &MP::aspect_ratio>("MPEG", "aspect_ratio", range(1, 4), "Aspect ratio (code)", "aspect-ratio")
        .first_value(1u, 3),
    num<&S::mpeg, &MP::interlaced_video>("MPEG", "interlaced_video", flag(), "Interlaced video", "interlaced")
        .first_value(0u, 4),
    num<&S::mpeg, &MP::frame_rate_code>("MPEG", "frame_rate_code", range(1, 7), "Frame rate (code)", "frame-rate")
        .first_value(3u, 5),
    num<&S::mpeg, &MP::color_primaries>("MPEG", "color_primaries", among(kMpegPrimaries), "Colour primaries (code)",
                                        "primaries")
        .first_value(2u, 6),
    num<&S::mpeg, &MP::trans_characteristics>("MPEG", "trans_characteristics", among(kMpegTransfers),
                                              "Transfer characteristics (code)", "transfer")
        .first_value(2u, 7),
    num<&S::mpeg, &MP::matrix_coeff>("MPEG", "matrix_coeff", among(kMpegPrimaries), "Matrix coefficients (code)",
                                     "matrix")
        .first_value(2u, 8),
    num<&S::mpeg, &MP::intra_dc_precision>("MPEG", "intra_dc_precision", range(1, 4), "Intra DC precision (code)",
                                           "dc-precision")
        .first_value(2u, 9),
    num<&S::mpeg, &MP::top_field>("MPEG", "top_field", flag(), "Top field first", "top-field-first")
        .first_value(0u, 10),
    num<&S::mpeg, &MP::profile_id>("MPEG", "profile_id", among(kMpegProfiles), "Profile (code)", "profile")
        .first_value(4u, 11),
    num<&S::mpeg, &MP::level_id>("MPEG", "level_id", among(kMpegLevels), "Level (code)", "level").first_value(4u, 12),

    // A film keeps its sound; the rest as the MPEG-from-AVI dialog opens.
    num<&S::mpegAvi, &MA::audio_bitrate>("MPEG_AVI", "audio_bitrate", among(kAviAudioRates, "128"),
                                         "Audio bitrate (kbit/s)", "audio-bitrate")
        .first_value(128u, 5),
    num<&S::mpegAvi, &MA::audio_only>("MPEG_AVI", "audio_only", flag(), "Audio only (.wav)", "audio-only"),
    num<&S::mpegAvi, &MA::video_only>("MPEG_AVI", "video_only", flag(), "Video only", "video-only").first_value(0u, 1),
    num<&S::mpegAvi, &MA::ignore_avi_errors>("MPEG_AVI", "ignore_avi_errors", flag(), "Ignore bad frames",
                                             "ignore-bad-frames")
        .first_value(1u, 2),
    num<&S::mpegAvi, &MA::width>("MPEG_AVI", "width", range(16, 4095, "the AVI's own size"), "Width (pixels)"),
    num<&S::mpegAvi, &MA::height>("MPEG_AVI", "height", range(16, 4095, "the AVI's own size"), "Height (pixels)"),
    // Written, never read: it starts at 0 in every run.
    num<&S::mpegAvi, &MA::frame_rate>("MPEG_AVI", "frame_rate", range(1, 5), "Frame rate (code)", "frame-rate")
        .only(Stored::WriteOnly),
    num<&S::mpegAvi, &MA::taux>("MPEG_AVI", "taux", code(), "Rate (kbit/s)", "rate"),
    num<&S::mpegAvi, &MA::layer>("MPEG_AVI", "layer", among(kLayers), "Audio layer", "audio-layer").first_value(2u, 3),
    num<&S::mpegAvi, &MA::vbv_buffer>("MPEG_AVI", "vbv_buffer", range(1, 1023, "the encoder's own"), "VBV buffer",
                                      "vbv-buffer")
        .first_value(20u, 4),
    num<&S::mpegAvi, &MA::ignore_mmx>("MPEG_AVI", "ignore_mmx", flag(), "Do not use MMX set", "no-mmx"),

    // An A4 page, turned with each picture; pictures compressed (Flate, JPEG photos as JPEG),
    // centred on the page at the picture's own resolution (hauteur and largeur 0).
    str<&S::pdf, &P::formatPage>("PDF", "formatPage", page(), "Page format", "page-format").first_value("A4", 1),
    num<&S::pdf, &P::x>("PDF", "x", range(0, kLargestPageSide), "Image position from left side (points)", "from-left"),
    num<&S::pdf, &P::y>("PDF", "y", range(0, kLargestPageSide), "Image position from bottom side (points)",
                        "from-bottom"),
    num<&S::pdf, &P::compression>("PDF", "compression", among(kPdfCompressions), "Compression type (code)",
                                  "compression-type")
        .first_value(1u, 2),
    num<&S::pdf, &P::hauteur>("PDF", "hauteur", range(1, 9600, "the picture's own resolution"),
                              "Image resolution, high (pixels per inch)", "resolution-high"),
    num<&S::pdf, &P::largeur>("PDF", "largeur", range(1, 9600, "the picture's own resolution"),
                              "Image resolution, width (pixels per inch)", "resolution-width"),
    num<&S::pdf, &P::centre>("PDF", "centre", flag(), "Center image in the page", "center").first_value(1u, 3),
    num<&S::pdf, &P::epdf>("PDF", "epdf", flag(), "Save as EPDF (Encapsulated PDF)", "save-as-epdf"),

    str<&S::png, &PN::commentTxt>("PNG", "commentTxt", chars(kCommentChars), "Comment", "comment-text"),
    num<&S::png, &PN::interlace>("PNG", "interlace", flag(), "Interlaced", "interlaced")
        .first_value(1u, 1)
        .help_topic(706),
    num<&S::png, &PN::zip>("PNG", "zip", code(), "Compression level (code)", "compression-level"),
    num<&S::png, &PN::compresscomment>("PNG", "compresscomment", flag(), "Compress the comment", "compress-comment")
        .help_topic(706),
    num<&S::png, &PN::comment>("PNG", "comment", flag(), "Add a comment", "add-comment").help_topic(706),
    num<&S::png, &PN::nbcolors>("PNG", "nbcolors", among(kPngColourCounts, "keep the colours"),
                                "Reduce the number of colors to", "colors")
        .help_topic(706),
    num<&S::png, &PN::quality>("PNG", "quality", range(0, 100), "Compression ratio", "compression-ratio"),
    num<&S::png, &PN::color>("PNG", "color", colour(), "Transparent color (#RRGGBB, or the stored 0xBBGGRR)",
                             "transparent-color")
        .first_value(kNoColour, 2)
        .help_topic(706),
    num<&S::png, &PN::transparency>("PNG", "transparency", flag(), "Transparency on color", "transparency")
        .help_topic(706),

    num<&S::targa, &T::nbcolors>("TARGA", "nbcolors", among(kColourCodes, "16 million colours"),
                                 "Number of colors (255: 16 million)", "colors"),
    num<&S::targa, &T::compression>("TARGA", "compression", flag(), "Compress image (RLE)", "compress-image"),
    num<&S::targa, &T::type>("TARGA", "type", code(), "Type (code)"),

    // What the TIFF dialog opens on: "No compression" (defaultTiffCompression 0), true colour.
    str<&S::tiff, &TI::authorTxt>("TIFF", "authorTxt", chars(kTiffTextChars), "Author", "author-text"),
    str<&S::tiff, &TI::copyrightTxt>("TIFF", "copyrightTxt", chars(kTiffTextChars), "Copyright", "copyright-text"),
    str<&S::tiff, &TI::commentTxt>("TIFF", "commentTxt", chars(kTiffTextChars), "Comment", "comment-text"),
    num<&S::tiff, &TI::author>("TIFF", "author", flag(), "Add an author", "add-author"),
    num<&S::tiff, &TI::copyright>("TIFF", "copyright", flag(), "Add a copyright", "add-copyright"),
    num<&S::tiff, &TI::comment>("TIFF", "comment", flag(), "Add a comment", "add-comment"),
    num<&S::tiff, &TI::compression>("TIFF", "compression", among(kTiffCompressions, "the writer's choice"),
                                    "Compression type (code)", "compression-type")
        .first_value(7u, 1),
    num<&S::tiff, &TI::nbcolors>("TIFF", "nbcolors", among(kColourCodes, "the picture's colours"),
                                 "Number of colors (255: 16 million)", "colors")
        .first_value(255u, 2),
    num<&S::tiff, &TI::type>("TIFF", "type", code(), "Type (code)"),

    num<&S::wav, &W::bitsPerSample>("WAV", "bitsPerSample", among(kWavBitRates, "192000"),
                                    "Bytes / second (bits per second)", "bitrate"),
    num<&S::wav, &W::stereo>("WAV", "stereo", flag(), "Stereo"),
    num<&S::wav, &W::samplesPerSec>("WAV", "samplesPerSec", among(kWavRates, "the source's rate"),
                                    "Samples / second (Hz)", "samplerate"),
    // Today's picture formats: a stored 0 is the value a new installation starts with.
    num<&S::webp, &WB::quality>("WEBP", "quality", range(1, 100, "80"), "Quality").first_value(80u, 1).help_topic(2401),
    num<&S::webp, &WB::effort>("WEBP", "effort", range(1, 6, "4"), "Effort").first_value(4u, 2).help_topic(2403),
    num<&S::webp, &WB::lossless>("WEBP", "lossless", flag(), "Lossless").first_value(0u, 3).help_topic(2402),
    num<&S::webp, &WB::dropAlpha>("WEBP", "dropAlpha", flag(), "Write without transparency", "no-alpha")
        .first_value(0u, 4)
        .help_topic(2404),
    num<&S::heic, &HF::quality>("HEIC", "quality", range(1, 100, "60"), "Quality").first_value(60u, 1).help_topic(2411),
    num<&S::heic, &HF::speed>("HEIC", "speed", range(1, 9, "6"), "Speed").first_value(6u, 2).help_topic(2413),
    num<&S::heic, &HF::depth>("HEIC", "depth", among(kHeifDepths, "8"), "Bits per colour", "bits")
        .first_value(8u, 3)
        .help_topic(2414),
    num<&S::heic, &HF::lossless>("HEIC", "lossless", flag(), "Lossless").first_value(0u, 4).help_topic(2412),
    num<&S::heic, &HF::dropAlpha>("HEIC", "dropAlpha", flag(), "Write without transparency", "no-alpha")
        .first_value(0u, 5)
        .help_topic(2415),
    num<&S::avif, &HF::quality>("AVIF", "quality", range(1, 100, "60"), "Quality").first_value(60u, 1).help_topic(2411),
    num<&S::avif, &HF::speed>("AVIF", "speed", range(1, 9, "6"), "Speed").first_value(6u, 2).help_topic(2413),
    num<&S::avif, &HF::depth>("AVIF", "depth", among(kHeifDepths, "8"), "Bits per colour", "bits")
        .first_value(8u, 3)
        .help_topic(2414),
    num<&S::avif, &HF::lossless>("AVIF", "lossless", flag(), "Lossless").first_value(0u, 4).help_topic(2412),
    num<&S::avif, &HF::dropAlpha>("AVIF", "dropAlpha", flag(), "Write without transparency", "no-alpha")
        .first_value(0u, 5)
        .help_topic(2415),
    num<&S::jxl, &JX::quality>("JXL", "quality", range(1, 100, "90"), "Quality").first_value(90u, 1).help_topic(2421),
    num<&S::jxl, &JX::effort>("JXL", "effort", range(1, 9, "7"), "Effort").first_value(7u, 2).help_topic(2422),
    num<&S::jxl, &JX::lossless>("JXL", "lossless", flag(), "Lossless").first_value(0u, 3).help_topic(2423),
    num<&S::cameraRaw, &CR::depth>("RAW", "depth", among(kCameraRawDepths, "16"), "Bits per colour", "bits")
        .first_value(16u, 1)
        .help_topic(2431),
    num<&S::cameraRaw, &CR::daylight>("RAW", "daylight", flag(), "Daylight white balance (not as shot)", "daylight")
        .first_value(0u, 2)
        .help_topic(2432),

    // The compressed sound targets: the settings their reference encoders start on.
    num<&S::flac, &FL::level>("FLAC", "level", range(0, 12), "Compression level (0 fastest, 12 smallest)", "level")
        .first_value(5u, 1),
    num<&S::flac, &FL::bits>("FLAC", "bits", among(kFlacBits, "the source's"), "Bits per sample", "bits"),
    num<&S::opus, &OP::bitrate>("OPUS", "bitrate", range(6, 510), "Bitrate (kbit/s)", "bitrate").first_value(128u, 1),
    num<&S::opus, &OP::vbr>("OPUS", "vbr", flag(), "Variable bitrate", "vbr").first_value(1u, 2),
    num<&S::vorbis, &VO::quality>("VORBIS", "quality", range(0, 10), "Quality (0 smallest, 10 best)", "quality")
        .first_value(5u, 1),
    num<&S::aac, &AA::bitrate>("AAC", "bitrate", range(16, 512), "Bitrate (kbit/s)", "bitrate").first_value(192u, 1),
};

}  // namespace

std::span<const Option> option_schema() { return kSchema; }

std::span<const char* const> option_groups() {
    static const std::vector<const char*> groups = [] {
        std::vector<const char*> out;
        for (const Option& o : kSchema)
            if (out.empty() || std::strcmp(out.back(), o.group) != 0) out.push_back(o.group);
        return out;
    }();
    return groups;
}

}  // namespace tram
