#include "convert/routes/route_text.h"

#include "convert/engine/paths.h"

namespace tram {

RouteFn text_route(SoundCompanions& c) {
    return [&c](BatchState&, Settings&, BatchHost&, BatchFile& file) {
        // The code (1 CR, 2 CR LF, 3 LF) comes from the text naming rule, apart from the
        // marker 191 that says the TargetList holds the text targets.
        if (file.textCode < 1 || file.textCode > 3) return RouteOutcome::failed("no text format is selected");
        const WriteResult r =
            c.convertText(file.displaySource, file.targetFolder, static_cast<tmtext::LineEnding>(file.textCode));
        if (r.ok && paths::is_file(file.target)) return RouteOutcome::written();
        return RouteOutcome::failed(r.error.empty() ? "Tmtext could not convert it" : r.error);
    };
}

}  // namespace tram
