#pragma once
// The text route: a text source to the Macintosh, MS-DOS or Unix line endings through
// Tmtext, which writes "<target folder>/<base name>.txt" itself.
#include "convert/routes/route_sound_companions.h"
#include "convert/routes/routes.h"

namespace tram {

RouteFn text_route(SoundCompanions& companions);  // TargetRoute 11 from SourceRoute 11

}  // namespace tram
