#include "convert/mpeg_param.h"

#include <cstdio>
#include <fstream>

#include "convert/paths.h"
#include "convert/work_files.h"
#include "tmgraph/tmgraph.h"

namespace tram {
namespace {

unsigned even(unsigned n) { return n + (n & 1u); }

}  // namespace

std::string frames_folder(const BatchState& batch) {
    return batch.tempFolder.empty() ? system_temp_folder() : batch.tempFolder;
}

std::string mpeg_frame_pattern(const std::string& tempFolder) {
    return paths::join(tempFolder, "Tramorine%04d.ppm");
}

std::string mpeg_frame_name(const std::string& tempFolder, unsigned number) {
    char name[32];
    std::snprintf(name, sizeof name, "Tramorine%04u.ppm", number);
    return paths::join(tempFolder, name);
}

std::string mpeg_parameter_path(const std::string& targetPath) {
    return paths::join(paths::folder_of(targetPath), "ZIroro.par");
}

std::string mpeg_parameter_text(const MpegSettings& mpeg, const std::string& framePattern,
                                unsigned frames, unsigned width, unsigned height) {
    const bool one = mpeg.MPEG_1 != 0;
    const unsigned w = even(width), h = even(height);
    std::string out;
    auto line = [&out](const std::string& text) { out += text + "\n"; };
    auto num = [&line](long long v) { line(std::to_string(v)); };
    auto triple = [&line](int a, int b, int c) {
        line(std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(c));
    };
    line("MPEG: converted by Tramorine");                 // 1 title
    line(framePattern);                                    // 2 source frames
    line("-");                                             // 3 reconstructed frames
    line("-");                                             // 4 intra quantiser matrix
    line("-");                                             // 5 non-intra quantiser matrix
    line("");                                              // 6 statistics file
    num(2);                                                // 7 input format: PPM
    num(frames);                                           // 8 number of frames
    num(0);                                                // 9 first frame
    line("00:00:00:00");                                   // 10 time code
    num(one ? 12 : 15);                                    // 11 GOP size
    num(3);                                                // 12 I/P distance
    num(static_cast<int>(mpeg.MPEG_1));                    // 13 MPEG-1 stream
    num(0);                                                // 14 frame pictures
    num(w);                                                // 15 horizontal size
    num(h);                                                // 16 vertical size
    num(one ? 14 : static_cast<int>(mpeg.aspect_ratio));   // 17 aspect ratio code
    num(static_cast<int>(mpeg.frame_rate_code));           // 18 frame rate code
    line(one ? "1152000.0" : "5000000.0");                 // 19 bit rate
    num(one ? 20 : 112);                                   // 20 VBV buffer size
    num(0);                                                // 21 low delay
    num(one ? 1 : 0);                                      // 22 constrained parameters
    num(4);                                                // 23 profile
    num(8);                                                // 24 level
    num(mpeg.interlaced_video != 0 ? 1 : 0);               // 25 progressive sequence
    num(1);                                                // 26 chroma format
    num(one ? 1 : 2);                                      // 27 video format
    num(5);                                                // 28 colour primaries
    num(5);                                                // 29 transfer characteristics
    num(one ? 5 : 4);                                      // 30 matrix coefficients
    num(w);                                                // 31 display horizontal size
    num(h);                                                // 32 display vertical size
    num(0);                                                // 33 intra DC precision
    num(one ? 0 : 1);                                      // 34 top field first
    one ? triple(1, 1, 1) : triple(0, 0, 0);               // 35 frame-predictive DCT
    line("0 0 0");                                         // 36 concealment vectors
    one ? triple(0, 0, 0) : triple(1, 1, 1);               // 37 quantiser scale type
    one ? triple(0, 0, 0) : triple(1, 0, 0);               // 38 intra VLC format
    line("0 0 0");                                         // 39 alternate scan
    num(0);                                                // 40 repeat first field
    num(one ? 1 : 0);                                      // 41 progressive frame
    num(0);                                                // 42 intra slice refresh
    for (int i = 43; i <= 50; ++i) num(0);                 // 43-50 rate control
    line("2 2 11 11");                                     // 51 P forward
    line("1 1 3 3");                                       // 52 B1 forward
    line("1 1 7 7");                                       // 53 B1 backward
    line("1 1 7 7");                                       // 54 B2 forward
    line("1 1 3 3");                                       // 55 B2 backward
    return out;
}

int mpeg_encode(const Settings& settings, const BatchState& batch, const std::string& targetPath,
                unsigned frames, MpegEncoder& encoder) {
    if (batch.selection.paths.empty()) return 0;
    tmgraph::ImageInfo info;
    tmgraph::GetImageInfo(&info);
    info.filename = batch.selection.paths.front();
    tmgraph::Image* first = tmgraph::ReadImage(&info);
    if (first == nullptr) return 0;
    const auto width = static_cast<unsigned>(tmgraph::ImageColumns(first));
    const auto height = static_cast<unsigned>(tmgraph::ImageRows(first));
    tmgraph::DestroyImage(first);

    const std::string parameterFile = mpeg_parameter_path(targetPath);
    {
        std::ofstream out(parameterFile, std::ios::binary | std::ios::trunc);
        if (!out) return 0;
        out << mpeg_parameter_text(settings.mpeg, mpeg_frame_pattern(frames_folder(batch)), frames,
                                   width, height);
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
