#pragma once
// The video routes of the batch: MPEG video decoded by Tmmpegd into frames that the
// imaging library converts (one target per frame, or one target from all frames in
// single-target mode), and AVI sources through Tmavi (MPEG, or the soundtrack as WAV when
// MPEG_AVI/audio_only is set). Each is made on a given companion seam: the tests give
// theirs, the dispatch table the real libraries.
#include "convert/routes/route_video_companions.h"
#include "convert/routes/routes.h"

namespace tram {

RouteFn mpeg_video_route(VideoCompanions& companions);  // TargetRoute 1 from SourceRoute 9
RouteFn avi_route(VideoCompanions& companions);         // TargetRoute 7

// Puts the two video routes into their rows of the dispatch table.
void register_video_routes(RouteTable& table);

}  // namespace tram
