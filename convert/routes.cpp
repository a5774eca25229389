#include "convert/routes.h"

#include "convert/imaging.h"
#include "convert/route_bitmap.h"
#include "convert/route_chain.h"
#include "convert/route_misc.h"
#include "convert/route_sound.h"
#include "convert/route_video.h"

namespace tram {

void RouteTable::set(TargetRoute target, int source, const char* name, RouteFn run) {
    for (auto& row : rows_) {
        if (row.target == target && row.source == source) {
            row.name = name;
            row.run = std::move(run);
            return;
        }
    }
    rows_.push_back({target, source, name, std::move(run)});
}

const RouteRow* RouteTable::find(TargetRoute target, SourceRoute source) const {
    for (const auto& row : rows_) {
        if (row.target == target && (row.source == kAnySourceRoute || row.source == source))
            return &row;
    }
    return nullptr;
}

namespace {

// TargetRoute 1 from SourceRoute 1: the imaging library reads the source and writes the
// target, reporting progress.
RouteOutcome route_imaging(BatchState& state, Settings& settings, BatchHost& host, BatchFile& file) {
    ImagingRoute route{state, settings, host, file.targetFolder, nullptr, {}, {}};
    const int rc = imaging_convert(route, file.currentSource, file.target, true);
    if (rc == kImagingWritten) return {RouteStatus::Written, route.warning};
    if (!route.reason.empty()) return RouteOutcome::failed(route.reason);
    return RouteOutcome::failed(rc == kImagingCancel ? "it cannot be read" : "the imaging library wrote nothing");
}

// The dispatch of the batch, one row per route. SourceRoutes 0 and 7 have no reading
// route for imaging-library targets and so no row there: such files yield no target.
RouteTable build_default_routes() {
    RouteTable table({
        {1, 1, "the imaging library", route_imaging},
        {1, 2, "the bitmap library, then the imaging library", {}},
        {1, 3, "a Tmgraphc or Tmhpgl pre-conversion, then the imaging library", {}},
        {1, 5, "HDF to pictures", {}},
        {1, 6, "a Tmmisc, Tmdib or metafile pre-conversion, then the imaging library", {}},
        {1, 9, "MPEG video decoding", {}},
        {2, kAnySourceRoute, "the bitmap library", {}},
        {3, kAnySourceRoute, "Tmgraphc", {}},
        {4, kAnySourceRoute, "Tmrle", {}},
        {5, kAnySourceRoute, "Tmhdf", {}},
        {6, kAnySourceRoute, "Tmmisc", {}},
        {7, kAnySourceRoute, "Tmavi", {}},
        {8, 12, "MPEG audio decoding", {}},
        {8, kAnySourceRoute, "Tmsound", {}},
        {11, 11, "Tmtext", {}},
        {13, kAnySourceRoute, "Tmmp3", {}},
        {14, kAnySourceRoute, "the cursor writer", {}},
    });
    // Each route unit fills in its own rows.
    register_sound_routes(table);
    register_bitmap_routes(table);
    register_chain_routes(table);
    register_video_routes(table);
    register_misc_routes(table);
    return table;
}

}  // namespace

bool runs_alone(const BatchState& state, const BatchFile& file) {
    constexpr SourceRoute kHdfSource = 5, kMpegVideoSource = 9;
    constexpr TargetRoute kHdfTarget = 5;
    if (state.singleTarget || state.extractAll || state.targetCode == kMpegTargetCode) return true;
    if (file.sourceCode == kFaxCode || file.sourceCode == kPdfSourceCode) return true;
    return file.sourceRoute == kHdfSource || file.sourceRoute == kMpegVideoSource || file.targetRoute == kHdfTarget;
}

const RouteTable& default_routes() {
    static const RouteTable table = build_default_routes();
    return table;
}

}  // namespace tram
