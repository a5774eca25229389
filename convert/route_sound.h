#pragma once
// The sound routes of the batch: sound formats through Tmsound (MOD to MIDI, the two-step
// camera sound), WAV to MP3 through Tmmp3, MPEG audio to WAV through Tmaudio. Each comes
// as a route on a given companion seam (for tests) and as the route on the real libraries
// that the dispatch table holds.
#include "convert/route_sound_companions.h"
#include "convert/routes.h"

namespace tram {

inline constexpr FormatCode kModSourceCode = 9;
inline constexpr FormatCode kJ6sSourceCode = 198;

RouteFn sound_route(SoundCompanions& companions);       // TargetRoute 8
RouteFn mpeg_audio_route(SoundCompanions& companions);  // TargetRoute 8 from SourceRoute 12
RouteFn mp3_route(SoundCompanions& companions);         // TargetRoute 13

RouteOutcome route_sound(BatchState&, Settings&, BatchHost&, BatchFile&);
RouteOutcome route_mpeg_audio(BatchState&, Settings&, BatchHost&, BatchFile&);
RouteOutcome route_mp3(BatchState&, Settings&, BatchHost&, BatchFile&);

// Puts the sound, MPEG-audio, MP3 and text routes on the real libraries into their rows.
void register_sound_routes(RouteTable& table);

}  // namespace tram
