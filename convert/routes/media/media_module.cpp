// libtm_media.so: the sound and film companions' operations as one table, for the converter
// to load when it first needs one (see convert/routes/media_companions.h).
#include "convert/routes/media_companions.h"
#include "tmavi/tmavi.h"
#include "tmmp3/tmmp3.h"
#include "tmmpegd/tmmpegd.h"
#include "tmsound/tmsound.h"
#include "tmlevel/tmlevel.h"
#ifdef TM_HAVE_TMMPEG
#include "tmmpeg/tmmpeg.h"
#endif

extern "C" __attribute__((visibility("default"))) const tram::MediaCompanions* tram_media_companions() {
    static const tram::MediaCompanions table{
        sizeof(tram::MediaCompanions),
        {tmsound::convert_sound, tmsound::mod_to_midi, tmsound::j6s_to_ul, tmsound::encode_sound, tmsound::carry_tags},
        {tmmp3::encode},
        {tmmpegd::mpeg_to_frames},
        {tmavi::avi_to_mpeg, tmavi::soundtrack_to_wav},
#ifdef TM_HAVE_TMMPEG
        {tmmpeg::encode_from_parameters},
#else
        {nullptr},
#endif
        {tmdib::capture, tmdib::write_bmp, tmdib::read_cursor_file, tmdib::read_animated_cursor_file,
         tmdib::film_to_bmp_frames},
        {tmlevel::process, tmlevel::album_loudness},
    };
    return &table;
}
