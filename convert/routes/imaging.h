#pragma once
// The imaging-library conversion: builds the argument vector of the target format, reads
// every input it names, applies its options and writes the output through Tmgraph; MPEG
// targets run the MPEG encoding instead.
#include <string>
#include <vector>

#include "convert/batch/batch_host.h"
#include "convert/batch/batch_state.h"
#include "convert/routes/imaging_args.h"
#include "convert/routes/mpeg_param.h"
#include "settings/settings.h"
#include "tmgraph/tmgraph.h"

namespace tram {

// Results of imaging_convert.
inline constexpr int kImagingWritten = 1;
inline constexpr int kImagingNothing = 0;
inline constexpr int kImagingCancel = 255;  // the only input cannot be read; the user chose Cancel

// What imaging_convert reads and may change besides its three arguments.
struct ImagingRoute {
    BatchState& batch;
    const Settings& settings;
    BatchHost& host;                     // message boxes and the ProgressDialog
    std::string targetFolder;            // F
    MpegEncoder* encoder = nullptr;      // nullptr: Tmmpeg
    ColourNamer namer{};                 // empty: the imaging library's names
    std::string reason{};                // why nothing was written, when known
    std::string warning{};               // what a decoder warned about in a file it still read
    std::vector<std::string> dropped{};  // what the source held that the target does not ("exif" ...)
    // The user's file, named in questions and reasons where the library read a work file
    // made from it; empty: the paths as they are.
    std::string userSource{};
};

// 1 when the output was written, 0 when nothing was (unreadable input after the user's
// answer, a missing or malformed option value, a failed write, an MPEG target), 255 when
// the only input cannot be read and the user chose Cancel.
int imaging_convert(ImagingRoute& route, const std::string& sourcePath, const std::string& targetPath,
                    bool reportProgress);

// The interpretation of a built vector: reads every input, applies the options, writes
// the output (the last element). info is the image-info record the vector started with.
int run_imaging_vector(ImagingRoute& route, ArgVector& args, tmgraph::ImageInfo& info, const std::string& sourcePath,
                       bool reportProgress);

// The texts of the two unreadable-input messages.
std::string unreadable_single_text(const std::string& path);
// reason: the library's words, may be empty.
std::string unreadable_batch_text(const std::string& path, const std::string& reason = {});

}  // namespace tram
