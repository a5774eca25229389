#pragma once
// Several sources into one TIFF, DCX or GIF when one of them is too big for the imaging library:
// a directory or page each, one picture at a time, the big ones band by band (tmgraph/strips.h).
#include <functional>
#include <optional>
#include <string>

#include "convert/routes/imaging.h"

namespace tram {

// kImagingWritten or kImagingNothing (route.reason set) when the band path took the
// target; nullopt when the library route is the one to take (no big picture among the
// sources, a source the band decoders do not read, a setting they do not honour).
std::optional<int> several_by_bands(ImagingRoute& route, const std::string& sourcePath, const std::string& targetPath,
                                    const std::function<void(int)>& progress);

}  // namespace tram
