#include "convert/routes/imaging_several.h"

#include <vector>

#include "common/imaging_name.h"
#include "convert/batch/size_target_imaging.h"
#include "convert/routes/imaging_args.h"
#include "convert/routes/imaging_strips.h"
#include "convert/routes/picture_pipeline.h"

namespace tram {

std::optional<int> several_by_bands(ImagingRoute& route, const std::string& sourcePath, const std::string& targetPath,
                                    const std::function<void(int)>& progress) {
    const BatchState& batch = route.batch;
    std::optional<tmgraph::StripTarget> target = several_strip_target(batch, route.settings);
    // Bands are written once: a size target needs the picture whole.
    if (!target || size_target_for(batch, targetPath)) return std::nullopt;
    std::vector<tmgraph::StripSource> sources;
    bool big = false;
    for (const std::string& path :
         batch.selection.paths.empty() ? std::vector<std::string>{sourcePath} : batch.selection.paths) {
        const std::string spec = imaging_source_spec(path);
        // A picture another step decoded in memory is the library route's.
        if (handed_picture(imaging_file_of(spec)) != nullptr) return std::nullopt;
        big = big || tmgraph::WantsStrips(path);
        sources.push_back({path, spec});
    }
    if (!big) return std::nullopt;
    target->path = targetPath;
    target->upright = !route.settings.root.keepOrientation;
    switch (tmgraph::ConvertSeveralByStrips(sources, *target, progress)) {
        case tmgraph::StripResult::NotApplicable:
            return std::nullopt;
        case tmgraph::StripResult::Failed:
            route.reason = tmgraph::LastError();
            return kImagingNothing;
        case tmgraph::StripResult::Written:
            break;
    }
    if (!tmgraph::LastWarning().empty()) route.warning = tmgraph::LastWarning();
    route.dropped = tmgraph::LastSeveralDropped();
    route.batch.multiFrameCount = 1;
    return kImagingWritten;
}

}  // namespace tram
