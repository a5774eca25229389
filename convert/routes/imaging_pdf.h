#pragma once
// A PDF of a picture too big for the imaging library: read band by band into our PDF
// writer (tmgraph/pdf_target.h), with the PDF group's page, position, resolution and
// compression.
#include <functional>
#include <optional>
#include <string>

#include "convert/routes/imaging.h"

namespace tram {

// Whether a huge picture to this target holds a few bands at most (a PDF whose pictures no
// step changes: a JPEG's data copied, anything else read by bands), for the memory budget
// of the batch.
bool pdf_holds_bands(const BatchState& batch);

// kImagingWritten or kImagingNothing (route.reason set) when the band path took the file;
// nullopt when the library route is the one to take (small pictures, a JPEG whose data
// goes in as it is, operations to apply). Several pictures into one document go page by
// page, one picture held at a time, when one of them is too big for the library.
std::optional<int> pdf_by_bands(ImagingRoute& route, const std::string& sourcePath, const std::string& targetPath,
                                const std::function<void(int)>& progress);

}  // namespace tram
