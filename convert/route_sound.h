#pragma once
// The sound routes of the batch: sound formats through Tmsound (MOD to MIDI, the two-step
// camera sound), WAV to MP3 through Tmmp3, MPEG audio to WAV through Tmaudio. Each is
// made on a given companion seam: the tests give theirs, the dispatch table the real
// libraries.
#include "convert/route_sound_companions.h"
#include "convert/routes.h"

namespace tram {

RouteFn sound_route(SoundCompanions& companions);       // TargetRoute 8
RouteFn mpeg_audio_route(SoundCompanions& companions);  // TargetRoute 8 from SourceRoute 12
RouteFn mp3_route(SoundCompanions& companions);         // TargetRoute 13

// Puts the sound, MPEG-audio, MP3 and text routes on the real libraries into their rows.
void register_sound_routes(RouteTable& table);

}  // namespace tram
