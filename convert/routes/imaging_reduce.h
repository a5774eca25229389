#pragma once
// A picture too big for the imaging library with operations whose first step makes it
// smaller (a resize to a box, a crop to a box): decoded by bands and reduced on the way
// (tmgraph/band_reduce.h), then handed to the imaging route in memory, so that every
// operation and target treats it as a picture the library read itself.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "convert/routes/imaging.h"

namespace tram {

// The name the imaging route reads the source under, which the reduced picture stands for.
std::string reduced_picture_name(const std::string& sourcePath);

// nullopt: go on with the imaging route (the reduced picture now stands under reduced_picture_name,
// or the picture is not one for this path); else the route's result, with route.reason
// saying why nothing was written.
std::optional<int> reduce_by_bands(ImagingRoute& route, const std::string& sourcePath,
                                   const std::function<void(int)>& progress);

// What a conversion of source by reduce_by_bands holds beside the band decoder's own
// memory (the reduced picture and what the operations make of it), nullopt when source is
// no picture for it.
std::optional<uint64_t> reduced_picture_memory(const BatchState& state, const Settings& settings,
                                               const std::string& source);

}  // namespace tram
