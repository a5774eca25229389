// libtm_media.so: the sound and film companions' operations as one table, for the converter
// to load when it first needs one (see convert/media_companions.h).
#include "convert/media_companions.h"
#include "tmavi/tmavi.h"
#include "tmmp3/tmmp3.h"
#include "tmmpegd/tmmpegd.h"
#include "tmsound/tmsound.h"
#ifdef TM_HAVE_TMMPEG
#include "tmmpeg/tmmpeg.h"
#endif

extern "C" __attribute__((visibility("default"))) const tram::MediaCompanions* tram_media_companions() {
    static const tram::MediaCompanions table{
        sizeof(tram::MediaCompanions),
        {tmsound::op1, tmsound::op2, tmsound::op4, tmsound::last_error, tmsound::last_warning, tmsound::last_dropped,
         tmsound::encode_sound, tmsound::carry_tags},
        {tmmp3::op1, tmmp3::last_error, tmmp3::last_warning, tmmp3::last_dropped},
        {tmmpegd::op1, tmmpegd::last_error},
        {tmavi::op1, tmavi::op2, tmavi::last_error},
#ifdef TM_HAVE_TMMPEG
        {tmmpeg::op1},
#else
        {nullptr},
#endif
        {tmdib::release, tmdib::op2, tmdib::op3, tmdib::op4, tmdib::load_bitmap, tmdib::op7, tmdib::op8, tmdib::op9,
         tmdib::op11, tmdib::last_error},
    };
    return &table;
}
