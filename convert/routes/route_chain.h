#pragma once
// The picture chains through the legacy-format companions: sources that Tmgraphc or Tmhpgl
// first turn into a netpbm picture (or a BMP), and the targets that Tmgraphc (TargetRoute
// 3), Tmrle (4) and Tmhdf (5) write from an intermediate that the imaging library makes;
// HDF sources through Tmhdf. Each comes as a route on a given companion seam (for tests)
// and as the route on the real libraries that the dispatch table holds.
#include <string>

#include "convert/routes/route_chain_companions.h"
#include "convert/routes/routes.h"

namespace tram {

// The intermediate a pre-conversion makes of a source, by source FormatCode and the
// TargetRoute of the chain (1, 3, 4 and 5 have their own groups; any other chain, such as
// the bitmap library's, takes the groups as they stand before those differences).
enum class PreGroup { None, Pbm, Pgm, Ppm, Bmp, Hpgl };
PreGroup pre_group(FormatCode source, TargetRoute chain);

// Pre-conversions 1 and 2: the current source becomes work file C (".PBM", ".PGM", ".PPM"
// or ".BMP" after work file A's name) and file.currentSource names it. A source outside
// every group is left as it is. Failed only when the companion wrote nothing.
// inMemory (for a caller whose next step is the imaging route): Tmgraphc's picture is
// handed to that route under work file C's name, and no work file is written; the plotter's
// picture stays a file.
RouteOutcome legacy_preconvert(ChainCompanions& c, BatchState& state, Settings& settings, BatchFile& file,
                               TargetRoute chain, bool inMemory);

RouteFn legacy_source_route(ChainCompanions& c);    // TargetRoute 1 from SourceRoute 3
RouteFn hdf_source_route(ChainCompanions& c);       // TargetRoute 1 from SourceRoute 5
RouteFn tmgraphc_target_route(ChainCompanions& c);  // TargetRoute 3
RouteFn rle_target_route(ChainCompanions& c);       // TargetRoute 4
RouteFn hdf_target_route(ChainCompanions& c);       // TargetRoute 5

// The name pattern Tmhdf writes an HDF source's pictures to: "<target folder>/<base>#.jpg".
std::string hdf_picture_pattern(const BatchState& state, const BatchFile& file);

// Puts the chains on the real libraries into their rows of the dispatch table.
void register_chain_routes(RouteTable& table);

}  // namespace tram
