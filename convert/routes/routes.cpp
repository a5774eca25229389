#include "convert/routes/routes.h"

#include "convert/routes/route_bitmap.h"
#include "convert/routes/route_chain.h"
#include "convert/routes/route_misc.h"
#include "convert/routes/route_modern.h"
#include "convert/routes/route_sound.h"
#include "convert/routes/route_video.h"

namespace tram {

void RouteTable::set(TargetRoute target, std::optional<SourceRoute> source, const char* name, RouteFn run) {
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
        if (row.target == target && (row.source == kAnySourceRoute || row.source == source)) return &row;
    }
    return nullptr;
}

namespace {

// The dispatch of the batch: each route unit adds its own rows. SourceRoutes 0 and 7 have
// no reading route for imaging-library targets and so no row there: such files yield no target.
RouteTable build_default_routes() {
    RouteTable table;
    register_modern_routes(table);
    register_sound_routes(table);
    register_bitmap_routes(table);
    register_chain_routes(table);
    register_video_routes(table);
    register_misc_routes(table);
    return table;
}

}  // namespace

bool runs_alone(const BatchState& state, const BatchFile& file) {
    if (state.singleTarget || state.extractAll || state.targetCode == target_code(FormatId::Mpg)) return true;
    if (file.sourceCode == source_code(FormatId::Fax) || file.sourceCode == source_code(FormatId::Pdf)) return true;
    return file.sourceRoute == SourceRoute::Hdf || file.sourceRoute == SourceRoute::MpegVideo ||
           file.targetRoute == TargetRoute::Hdf;
}

const RouteTable& default_routes() {
    static const RouteTable table = build_default_routes();
    return table;
}

}  // namespace tram
