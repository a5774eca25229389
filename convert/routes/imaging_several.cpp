#include "convert/routes/imaging_several.h"

#include <algorithm>
#include <vector>

#include "convert/batch/size_target_imaging.h"
#include "convert/routes/imaging_strips.h"

namespace tram {

std::optional<int> several_by_bands(ImagingRoute& route, const std::string& sourcePath, const std::string& targetPath,
                                    const std::function<void(int)>& progress) {
    const BatchState& batch = route.batch;
    std::optional<tmgraph::StripTarget> target = several_strip_target(batch, route.settings);
    // Bands are written once: a size target needs the picture whole.
    if (!target || size_target_for(batch, targetPath)) return std::nullopt;
    const std::optional<std::vector<tmgraph::StripSource>> sources = band_sources(batch, sourcePath);
    if (!sources || std::none_of(sources->begin(), sources->end(),
                                 [](const tmgraph::StripSource& s) { return tmgraph::WantsStrips(s.path); }))
        return std::nullopt;
    target->path = targetPath;
    target->upright = !route.settings.root.keepOrientation;
    switch (tmgraph::ConvertSeveralByStrips(*sources, *target, progress)) {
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
