#pragma once
// The sound routes of the batch: sound formats through Tmsound (MOD to MIDI, the two-step
// camera sound), WAV to MP3 through Tmmp3, MPEG audio to WAV through Tmaudio. Each is
// made on a given companion seam: the tests give theirs, the dispatch table the real
// libraries.
#include "convert/routes/route_sound_companions.h"
#include "convert/routes/routes.h"

namespace tram {

RouteFn sound_route(SoundCompanions& companions);       // TargetRoute 8
RouteFn mpeg_audio_route(SoundCompanions& companions);  // TargetRoute 8 from SourceRoute 12
RouteFn mp3_route(SoundCompanions& companions);         // TargetRoute 13
// FLAC, Opus, Ogg Vorbis and AAC in M4A through FFmpeg's encoders, from every sound source.
RouteFn encoded_sound_route(SoundCompanions& companions);  // TargetRoute SoundCodec

// Puts the sound, MPEG-audio, MP3 and text routes on the real libraries into their rows.
void register_sound_routes(RouteTable& table);

}  // namespace tram
