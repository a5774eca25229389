#pragma once
// Today's picture formats (WebP, HEIC, AVIF, JPEG XL, camera raw): Tmmodern reads and writes
// them, the imaging library does everything in between. A source goes to the imaging
// library as a work file of its own format (every frame, the depth, alpha and profiles). A
// target is written by Tmmodern from the picture handed over in memory: a JPEG, PNG or TIFF
// as decoded by the band decoders, a source of these formats as Tmmodern reads it, anything
// else (or with operations to apply) as the imaging library's picture in its own format.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "convert/routes/routes.h"
#include "tmmodern/tmmodern.h"

namespace tram {

enum class ModernFormat { Webp, Heic, Avif, Jxl };

struct ModernTargetOptions {
    tmmodern::WebpOptions webp;
    tmmodern::HeifOptions heif;  // codec set from the format
    tmmodern::JxlOptions jxl;
};

// "dropped: exif, xmp" for the file's result line; "" when nothing was.
std::string dropped_text(const std::vector<std::string>& dropped);

// The current source written by Tmmodern as the target in that format, from the work file
// the route to an imaging-library target makes of it (with every pre-conversion and picture
// operation that route applies). The result's reason names what the target could not hold.
RouteOutcome write_modern_target(BatchState& state, Settings& settings, BatchHost& host, BatchFile& file,
                                 ModernFormat format, const ModernTargetOptions& options, const RouteTable& routes);

// A JPEG, PNG or TIFF among the imaging library's sources, going to format as stored (no
// operation asked): decoded into memory without the library, turned upright as its route
// turns pictures, into *picture. A picture the format cannot hold is refused before it is
// decoded. nullopt: the library's route is the one to take (another kind of source, several
// pages, a damaged file, whose questions and reasons are the library route's).
std::optional<RouteOutcome> modern_source_in_memory(const BatchState& state, const Settings& settings, BatchHost& host,
                                                    const BatchFile& file, ModernFormat format,
                                                    tmmodern::ReadResult* picture);

// What converting the file takes in memory where its picture goes the in-memory way to a
// target whose encoder needs less than the imaging library would; nullopt: the batch's own
// estimate holds.
std::optional<uint64_t> modern_target_memory(const BatchState& state, const Settings& settings, const BatchFile& file);

// How Tmmodern reads camera raw files, from the Settings.
tmmodern::ReadOptions modern_read_options(const Settings& settings);

// A source only Tmmodern reads whole, made the work file the imaging library reads in its
// place (in the batch's work folder); file.currentSource names it afterwards. The reason of
// a written outcome names what the work file could not take of the source.
// inMemory: the work file is handed to the imaging library in memory (tmgraph/memory_target.h)
// under that name, for a route whose only reader of it is the library; the caller forgets it.
RouteOutcome modern_source_as_work_file(BatchState& state, BatchFile& file, const tmmodern::ReadOptions& options,
                                        bool inMemory = false);

// Puts the routes into the dispatch table: first among them, so that a modern source's rows
// come before any row for every source.
void register_modern_routes(RouteTable& table);

}  // namespace tram
