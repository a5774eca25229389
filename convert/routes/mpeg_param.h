#pragma once
// The MPEG encoder parameter file ("ZIroro.par", 55 lines in the MPEG-2 encoder's text
// format) written next to an MPEG target, and the encoding step that writes it, runs the
// encoder on the numbered PPM frames and removes it again.
#include <string>

#include "convert/batch/batch_state.h"
#include "settings/settings.h"

namespace tram {

// The temporary folder of the batch's frame series (the system's when the batch has none).
std::string frames_folder(const BatchState& batch);
// The frame series in the batch's temporary folder: "<folder>/Tramorine%04d.ppm".
std::string mpeg_frame_pattern(const std::string& tempFolder);
// A frame of that series by number.
std::string mpeg_frame_name(const std::string& tempFolder, unsigned number);
// "<folder of target>/ZIroro.par".
std::string mpeg_parameter_path(const std::string& targetPath);

// The 55 lines, each ended by "\n". Odd frame sizes are rounded up to even. bitRate is
// the video bit rate in bits per second, 0 for the format's usual one (MPEG-1 1152000,
// MPEG-2 5000000).
std::string mpeg_parameter_text(const MpegSettings& mpeg, const std::string& framePattern, unsigned frames,
                                unsigned width, unsigned height, float bitRate = 0);

// Runs the encoder on a parameter file; the seam between the route and Tmmpeg.
class MpegEncoder {
public:
    virtual ~MpegEncoder() = default;
    virtual int encode(const std::string& parameterFile, const std::string& targetPath) = 0;
};
// The encoder of libTmmpeg.so.
MpegEncoder& tmmpeg_encoder();

// The encoding step: reads the first SelectionList entry for the frame size, writes the
// parameter file, runs the encoder, deletes the file. 1 when the encoder ran, 0 when the
// first frame cannot be read or the file cannot be created.
int mpeg_encode(const Settings& settings, const BatchState& batch, const std::string& targetPath, unsigned frames,
                MpegEncoder& encoder);

}  // namespace tram
