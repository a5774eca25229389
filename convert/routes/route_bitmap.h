#pragma once
// The bitmap-library conversion and the routes built on it: the targets the bitmap library
// writes (TargetRoute 2) and the sources it reads on their way to the imaging library
// (TargetRoute 1 from SourceRoute 2).
#include <string>

#include "convert/routes/routes.h"
#include "tmgraphb/tmgraphb.h"

namespace tram {

// The side of the icon written for ICO/size: 1 to 256, else the icon writer's 32.
inline uint32_t icon_size(uint32_t size) { return size >= 1 && size <= 256 ? size : 32; }

// The output name with its options as the conversion hands it to the library: IFF and LBM
// targets become "<folder>/<base>.iff,compress=1 " (or ".lbm,", "compress=0 "), others
// stay as given.

std::string bitmap_output_spec(FormatCode targetCode, const Settings& settings, const std::string& output);

// The bitmap-library conversion of input to output for the current target FormatCode.
// 1 when written, 0 when not (*reason says why when given). A failed write leaves no file
// and an existing output as it was.
int bitmap_convert(FormatCode targetCode, const Settings& settings, const std::string& input, const std::string& output,
                   std::string* reason = nullptr);

// The picture of file.currentSource, read by the bitmap library, handed to the imaging
// route in memory under work file A's name, which file.currentSource then names (no file is
// written). False with *reason when it cannot be read.
bool bitmap_to_memory(const BatchState& state, BatchFile& file, std::string* reason);

// The bitmap library's colour reduction from input to output; true when the
// output exists afterwards.
bool bitmap_command(tmgraphb::ColourMode mode, const std::string& input, const std::string& output);

// TargetRoute 2 (BGA, IAX, ICO, IFF, IMG, KPS, LBM, VGA, VID) from any source.
RouteOutcome route_bitmap_target(BatchState&, Settings&, BatchHost&, BatchFile&);
// TargetRoute 1 from SourceRoute 2: bitmap library to work file A, then the imaging library.
RouteOutcome route_bitmap_source(BatchState&, Settings&, BatchHost&, BatchFile&);

// Puts the two routes into their rows of the dispatch table.
void register_bitmap_routes(RouteTable& table);

}  // namespace tram
