#include "convert/routes/mpeg_param.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>

#include "common/imaging_name.h"
#include "convert/engine/paths.h"
#include "convert/engine/work_files.h"
#include "tmgraph/tmgraph.h"

namespace tram {
namespace {

unsigned even(unsigned n) { return n + (n & 1u); }

// MPEG/frame_rate_code holds the position of the dialog's entry plus one; each entry
// writes the rate it names (the sequence header's frame_rate_code) and the drop-frame
// entry a drop-frame time code.
struct FrameRate {
    int code;
    bool dropFrame;
};
constexpr FrameRate kFrameRates[] = {
    {1, false},  // "NTSC encapsulated film": 24000/1001
    {4, false},  // "NTSC video": 30000/1001
    {2, false},  // "Standard cinéma": 24
    {3, false},  // "PAL video (625/50)": 25
    {6, false},  // "progressive PAL": 50
    {7, false},  // "NTSC double frame": 60000/1001
    {4, true},   // "NTSC drop frame video": 30000/1001, drop-frame time code
};

FrameRate frame_rate_of(uint32_t stored) {
    return stored >= 1 && stored <= std::size(kFrameRates) ? kFrameRates[stored - 1] : FrameRate{3, false};
}

// MPEG-1 pel aspect ratios (pixel height over width) by aspect_ratio_information code.
constexpr double kMpeg1PelAspect[] = {0,      1.0,    0.6735, 0.7031, 0.7615, 0.8055, 0.8437, 0.8935,
                                      0.9157, 0.9815, 1.0255, 1.0695, 1.0950, 1.1575, 1.2015};
// Display aspects of MPEG/aspect_ratio 2 to 4 (1 is square pixels).
constexpr double kDisplayAspect[] = {0, 0, 4.0 / 3.0, 16.0 / 9.0, 2.21};

// MPEG-1 tags the shape of a pixel, not of the picture: the code whose pel aspect comes
// nearest to showing the picture at the chosen display aspect.
int mpeg1_aspect_code(uint32_t aspect, unsigned width, unsigned height) {
    if (aspect < 2 || aspect > 4 || width == 0 || height == 0) return 1;
    const double pel = width / (kDisplayAspect[aspect] * height);
    int best = 1;
    for (int code = 1; code < static_cast<int>(std::size(kMpeg1PelAspect)); ++code)
        if (std::fabs(kMpeg1PelAspect[code] - pel) < std::fabs(kMpeg1PelAspect[best] - pel)) best = code;
    return best;
}

// The VBV buffer (units of 16 kbit) grows with a chosen bit rate from the usual one's
// (MPEG-1 20 for 1152000, MPEG-2 112 for up to 15 Mbit/s), within the field's 1023.
int vbv_size(bool mpeg1, float bitRate) {
    const double usual = mpeg1 ? 20 : 112, usualRate = mpeg1 ? 1152000.0 : 15000000.0;
    return static_cast<int>(std::min(1023.0, std::max(usual, std::ceil(usual * bitRate / usualRate))));
}

// A stored code of one of the MPEG-2 lists, else "unspecified" (2).
int colour_code(uint32_t stored) { return stored >= 1 && stored <= 8 && stored != 3 ? static_cast<int>(stored) : 2; }

}  // namespace

std::string frames_folder(const BatchState& batch) {
    return batch.tempFolder.empty() ? system_temp_folder() : batch.tempFolder;
}

std::string mpeg_frame_pattern(const std::string& tempFolder) { return paths::join(tempFolder, "Tramorine%04d.ppm"); }

std::string mpeg_frame_name(const std::string& tempFolder, unsigned number) {
    char name[32];
    std::snprintf(name, sizeof name, "Tramorine%04u.ppm", number);
    return paths::join(tempFolder, name);
}

std::string mpeg_parameter_path(const std::string& targetPath) {
    return paths::join(paths::folder_of(targetPath), "ZIroro.par");
}

std::string mpeg_parameter_text(const MpegSettings& mpeg, const std::string& framePattern, unsigned frames,
                                unsigned width, unsigned height, float bitRate) {
    const bool one = mpeg.MPEG_1 != 0;
    const unsigned w = even(width), h = even(height);
    const FrameRate rate = frame_rate_of(mpeg.frame_rate_code);
    // Simple profile has no B pictures.
    const bool simple = !one && mpeg.profile_id == 5;
    const int level =
        mpeg.level_id == 4 || mpeg.level_id == 6 || mpeg.level_id == 8 ? static_cast<int>(mpeg.level_id) : 10;
    char rateText[32];
    std::snprintf(rateText, sizeof rateText, "%.1f",
                  bitRate > 0 ? static_cast<double>(bitRate)
                  : one       ? 1152000.0
                              : 5000000.0);
    std::string out;
    auto line = [&out](const std::string& text) { out += text + "\n"; };
    auto num = [&line](long long v) { line(std::to_string(v)); };
    auto triple = [&line](int a, int b, int c) {
        line(std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(c));
    };
    line("MPEG: converted by Tramorine");                  // 1 title
    line(framePattern);                                    // 2 source frames
    line("-");                                             // 3 reconstructed frames
    line("-");                                             // 4 intra quantiser matrix
    line("-");                                             // 5 non-intra quantiser matrix
    line("");                                              // 6 statistics file
    num(2);                                                // 7 input format: PPM
    num(frames);                                           // 8 number of frames
    num(0);                                                // 9 first frame
    line(rate.dropFrame ? "00:00:00;00" : "00:00:00:00");  // 10 time code
    num(one ? 12 : 15);                                    // 11 GOP size
    num(simple ? 1 : 3);                                   // 12 I/P distance
    num(static_cast<int>(mpeg.MPEG_1));                    // 13 MPEG-1 stream
    num(0);                                                // 14 frame pictures
    num(w);                                                // 15 horizontal size
    num(h);                                                // 16 vertical size
    num(one ? mpeg1_aspect_code(mpeg.aspect_ratio, w, h)   // 17 aspect ratio code
        : mpeg.aspect_ratio >= 1 && mpeg.aspect_ratio <= 4 ? static_cast<int>(mpeg.aspect_ratio)
                                                           : 1);
    num(rate.code);                                // 18 frame rate code
    line(rateText);                                // 19 bit rate
    num(vbv_size(one, bitRate));                   // 20 VBV buffer size
    num(0);                                        // 21 low delay
    num(one ? 1 : 0);                              // 22 constrained parameters
    num(mpeg.profile_id == 5 ? 5 : 4);             // 23 profile
    num(level);                                    // 24 level
    num(mpeg.interlaced_video != 0 ? 1 : 0);       // 25 progressive sequence
    num(1);                                        // 26 chroma format
    num(one ? 1 : 2);                              // 27 video format
    num(colour_code(mpeg.color_primaries));        // 28 colour primaries
    num(colour_code(mpeg.trans_characteristics));  // 29 transfer characteristics
    num(colour_code(mpeg.matrix_coeff));           // 30 matrix coefficients
    num(w);                                        // 31 display horizontal size
    num(h);                                        // 32 display vertical size
    num(one || mpeg.intra_dc_precision < 1 ? 0     // 33 intra DC precision (bits - 8)
                                           : std::min<int>(static_cast<int>(mpeg.intra_dc_precision) - 1, 3));
    num(!one && mpeg.top_field ? 1 : 0);      // 34 top field first
    one ? triple(1, 1, 1) : triple(0, 0, 0);  // 35 frame-predictive DCT
    line("0 0 0");                            // 36 concealment vectors
    one ? triple(0, 0, 0) : triple(1, 1, 1);  // 37 quantiser scale type
    one ? triple(0, 0, 0) : triple(1, 0, 0);  // 38 intra VLC format
    line("0 0 0");                            // 39 alternate scan
    num(0);                                   // 40 repeat first field
    num(one ? 1 : 0);                         // 41 progressive frame
    num(0);                                   // 42 intra slice refresh
    for (int i = 43; i <= 50; ++i) num(0);    // 43-50 rate control
    line("2 2 11 11");                        // 51 P forward
    line("1 1 3 3");                          // 52 B1 forward
    line("1 1 7 7");                          // 53 B1 backward
    line("1 1 7 7");                          // 54 B2 forward
    line("1 1 3 3");                          // 55 B2 backward
    return out;
}

int mpeg_encode(const Settings& settings, const BatchState& batch, const std::string& targetPath, unsigned frames,
                MpegEncoder& encoder) {
    if (batch.selection.paths.empty()) return 0;
    tmgraph::ImageInfo info;
    tmgraph::GetImageInfo(&info);
    info.filename = imaging_name("", batch.selection.paths.front());
    tmgraph::Image* first = tmgraph::ReadImage(&info);
    if (first == nullptr) return 0;
    const auto width = static_cast<unsigned>(tmgraph::ImageColumns(first));
    const auto height = static_cast<unsigned>(tmgraph::ImageRows(first));
    tmgraph::DestroyImage(first);

    const std::string parameterFile = mpeg_parameter_path(targetPath);
    {
        std::ofstream out(parameterFile, std::ios::binary | std::ios::trunc);
        if (!out) return 0;
        const float bitRate = batch.session ? batch.session->mpegBitRate : 0.0f;
        out << mpeg_parameter_text(settings.mpeg, mpeg_frame_pattern(frames_folder(batch)), frames, width, height,
                                   bitRate);
        if (!out.flush()) {
            std::remove(parameterFile.c_str());
            return 0;
        }
    }
    encoder.encode(parameterFile, targetPath);
    std::remove(parameterFile.c_str());
    return 1;
}

}  // namespace tram
