#pragma once
// Which conversions of a huge JPEG, PNG or TIFF go band by band (tmgraph/strips.h): the
// targets whose settings the band writers honour in full. Anything else (a palette where
// only TGA and GIF make one, a resize, a progressive JPEG, a series) stays with the library.
#include <optional>
#include <string>
#include <vector>

#include "convert/batch/batch_state.h"
#include "settings/settings.h"
#include "tmgraph/strips.h"

namespace tram {

// The target record (its path still empty) for the batch's target and settings, nullopt
// when the band writers cannot do all that the settings ask.
std::optional<tmgraph::StripTarget> strip_target(const BatchState& batch, const Settings& settings);
// The same for several sources into one target of several pictures (TIFF, DCX), nullopt for
// any other batch.
std::optional<tmgraph::StripTarget> several_strip_target(const BatchState& batch, const Settings& settings);
// The sources of one target of several pictures (the selection, else sourcePath), each with
// the name the library reads it by; nullopt when one is a picture another step decoded in
// memory, which is the library route's.
std::optional<std::vector<tmgraph::StripSource>> band_sources(const BatchState& batch, const std::string& sourcePath);

}  // namespace tram
