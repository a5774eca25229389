#pragma once
// The Settings: every persistent choice of the converter, one root group and sixteen
// per-format groups, zero/empty at start. Loaded once at start-up and saved at exit by
// settings_store() (settings_store.h); everything else reads and edits them in memory.
#include <cstdint>
#include <string>

namespace tram {

// Longest path a registry text may hold (259 characters plus the terminator).
inline constexpr std::size_t kPathCapacity = 260;
// Longest text any option dialog stores (a comment of up to 511 characters): text fields
// are sized for it so that a long comment survives the next load.
inline constexpr std::size_t kTextCapacity = 512;

struct RootSettings {
    std::string installPath;
    std::string pathLaunch;
    std::string pathSave;
    uint32_t formatIn = 0;
    uint32_t formatOut = 0;
    uint32_t bip = 0;
    uint32_t askIfExists = 0;
    uint32_t defaultTiffCompression = 0;
    // Misc > Show preview. A hive written before the pane existed has no value: shown.
    uint32_t preview = 1;
    // Files a batch converts at once: 0 one per core, 1 one after another. Hives written
    // before the value existed lack it and read as 0.
    uint32_t jobs = 0;
    uint32_t keepFolders = 0;  // a tree selection keeps its folders in the target folder
    // Dots per inch at which PDF, PostScript and EPS pages become pictures. Hives written
    // before the value existed lack it and read as 150.
    uint32_t pageDpi = 150;
    // Seconds a conversion may read and write nothing before it is stopped as hung; 0 (and
    // hives without the value): one minute.
    uint32_t stallSeconds = 0;
    // Pictures are written as stored, not turned as the camera's orientation tag says.
    // Hives written before the value existed lack it and read as 0.
    uint32_t keepOrientation = 0;
    // The target last chosen in the image list and in the sound lists, by its row text, and
    // the target folder last used. When a text is stored it chooses the row, whatever its
    // position; without one, formatOut does as before.
    std::string lastImageTarget;
    std::string lastSoundTarget;
    std::string lastTargetFolder;
};

struct BmpSettings {
    uint32_t nbcolors = 0, compress = 0, width = 0, height = 0;
};
struct GifSettings {
    uint32_t type = 0, nbcolors = 0, interval = 0, loop = 0, transparency = 0, color = 0, interlace = 0, comment = 0;
    std::string commentTxt;
    // How many times an animation that does not repeat endlessly is played (the GIF's loop
    // count); 0 as 1: once.
    uint32_t loopCount = 0;
};
struct HpglSettings {
    uint32_t dpi = 0, rotation = 0;
};
struct IcoSettings {
    uint32_t nbcolors = 0, size = 0;
};
struct IffSettings {
    uint32_t nbcolors = 0, compress = 0;
};
struct JpegSettings {
    uint32_t interlace = 0, quality = 0, nbcolors = 0, colorspace = 0, comment = 0;
    std::string commentTxt;
};
struct LbmSettings {
    uint32_t nbcolors = 0, compress = 0;
};
struct MiffSettings {
    uint32_t compression = 0;
};
struct Mp3Settings {
    uint32_t disable_vbr = 0, high_quality = 0, stereo = 0, mono = 0;
    uint32_t samplesPerSec = 0;  // bits of a single-precision float (kHz)
    uint32_t bitsPerSample = 0;
};
struct MpegSettings {
    uint32_t format_video = 0, MPEG_1 = 0, aspect_ratio = 0, interlaced_video = 0, frame_rate_code = 0,
             color_primaries = 0, trans_characteristics = 0, matrix_coeff = 0, intra_dc_precision = 0, top_field = 0,
             profile_id = 0, level_id = 0;
};
struct MpegAviSettings {
    uint32_t audio_only = 0, video_only = 0, width = 0, height = 0, ignore_avi_errors = 0, taux = 0, layer = 0,
             vbv_buffer = 0, ignore_mmx = 0, audio_bitrate = 0, frame_rate = 0;
};
struct PdfSettings {
    uint32_t x = 0, y = 0, compression = 0, hauteur = 0, largeur = 0, centre = 0, epdf = 0;
    std::string formatPage;
};
struct PngSettings {
    uint32_t interlace = 0, zip = 0, comment = 0, compresscomment = 0, nbcolors = 0, quality = 0, transparency = 0,
             color = 0;
    std::string commentTxt;
};
struct TargaSettings {
    uint32_t type = 0, compression = 0, nbcolors = 0;
};
struct TiffSettings {
    uint32_t type = 0, nbcolors = 0, compression = 0, copyright = 0, comment = 0, author = 0;
    std::string copyrightTxt, authorTxt, commentTxt;
};
struct WavSettings {
    uint32_t stereo = 0, samplesPerSec = 0, bitsPerSample = 0;
};
// Today's picture formats; a stored 0 stands for the value a new installation starts with
// (80, 4 for WebP; 60, 6, 8 bits for HEIC and AVIF; 90, 7 for JPEG XL; 16 bits for camera raw).
struct WebpSettings {
    uint32_t quality = 0, effort = 0, lossless = 0, dropAlpha = 0;
};
struct HeifSettings {
    uint32_t quality = 0, speed = 0, depth = 0, lossless = 0, dropAlpha = 0;
};
struct JxlSettings {
    uint32_t quality = 0, effort = 0, lossless = 0;
};
struct CameraRawSettings {
    uint32_t depth = 0, daylight = 0;
};
// The compressed sound targets, each a key of its own.
struct FlacSettings {
    uint32_t level = 0, bits = 0;
};  // bits 0: the source's (24 above 16)
struct OpusSettings {
    uint32_t bitrate = 0, vbr = 0;
};  // kbit/s
struct VorbisSettings {
    uint32_t quality = 0;
};  // 0 to 10
struct AacSettings {
    uint32_t bitrate = 0;
};  // kbit/s

struct Settings {
    RootSettings root;
    BmpSettings bmp;
    GifSettings gif;
    HpglSettings hpgl;
    IcoSettings ico;
    IffSettings iff;
    JpegSettings jpeg;
    LbmSettings lbm;
    MiffSettings miff;
    Mp3Settings mp3;
    MpegSettings mpeg;
    MpegAviSettings mpegAvi;
    PdfSettings pdf;
    PngSettings png;
    TargaSettings targa;
    TiffSettings tiff;
    WavSettings wav;
    WebpSettings webp;
    HeifSettings heic, avif;
    JxlSettings jxl;
    CameraRawSettings cameraRaw;
    FlacSettings flac;
    OpusSettings opus;
    VorbisSettings vorbis;
    AacSettings aac;

    // Derived at load from root.installPath: the HTML help in the installation folder.
    std::string helpPath;
};

}  // namespace tram
