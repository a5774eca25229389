#pragma once
// The size target at the imaging library's write: the picture, decoded and prepared once,
// is encoded at the qualities (and sizes) the search asks for.
#include <string>

#include "convert/routes/imaging.h"
#include "convert/batch/size_target.h"

namespace tram {

// The row of the size target that applies to writing output in this batch, or nullptr:
// the run has a size target and output is the file's target (not a work file) in a format
// that takes a quality.
const QualityOption* size_target_for(const BatchState& batch, const std::string& output);

// The quality the arguments ask for ("-quality N", the last one), else 0.
int asked_quality(const ArgVector& args);

// Writes the one picture *images to output within the batch's size target; notes the
// choice in route.batch. True when a file was written (even one still over the target).
bool write_within_size(ImagingRoute& route, tmgraph::ImageInfo& info, tmgraph::Image** images,
                       const std::string& output, int startQuality, const QualityOption& row);

}  // namespace tram
