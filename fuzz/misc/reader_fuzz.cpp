// libFuzzer harness: one reader of Tmdib, Tmmisc (or Tmaudio, Tmhdf, Tmraw, Tmmodern) on arbitrary bytes. Every reader must
// return without reading outside its input; a picture it returns must be whole.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#if defined(TM_FUZZ_READER_cursor) || defined(TM_FUZZ_READER_ani) || defined(TM_FUZZ_READER_bmp)
#include "tmdib/tmdib.h"
#elif defined(TM_FUZZ_READER_mp3sync)
#include "tmaudio/frame_sync.h"
#elif defined(TM_FUZZ_READER_hdfraster)
#include "tmhdf/raster.h"
#include "tmmisc/misc_io.h"
#elif defined(TM_FUZZ_READER_camera)
#include "tmraw/develop.h"
#elif defined(TM_FUZZ_READER_workfile)
#include "tmmodern/codecs.h"
#else
#include "tmmisc/misc_io.h"
#include "tmmisc/tmmisc.h"
#endif

namespace {

#if defined(TM_FUZZ_READER_cursor) || defined(TM_FUZZ_READER_ani) || defined(TM_FUZZ_READER_bmp)
void check(tmdib::Picture* p) {
    if (!p) return;
    if (p->width <= 0 || p->height <= 0 || p->pixels.size() != size_t(p->width) * size_t(p->height)) std::abort();
    if (p->hotX < 0 || p->hotY < 0 || p->hotX >= p->width || p->hotY >= p->height) std::abort();
    tmdib::release(p);
}
#endif

#if defined(TM_FUZZ_READER_flc)
bool frame(void*, int, int width, int height, const uint8_t* rgb) {
    volatile uint8_t sum = 0;
    for (size_t i = 0; i < size_t(width) * height * 3; ++i) sum = uint8_t(sum + rgb[i]);
    return true;
}
#endif

#if defined(TM_FUZZ_READER_clp) || defined(TM_FUZZ_READER_atari) || defined(TM_FUZZ_READER_pot) || \
    defined(TM_FUZZ_READER_pms) || defined(TM_FUZZ_READER_cam) || defined(TM_FUZZ_READER_corel) || \
    defined(TM_FUZZ_READER_scrap) || defined(TM_FUZZ_READER_hdfraster)
std::string output_name(const char* extension = ".bmp") {
    const char* tmp = std::getenv("TMPDIR");
    return std::string(tmp && *tmp ? tmp : "/tmp") + "/tmmisc-fuzz-" + std::to_string(::getpid()) + extension;
}
#endif

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
#if defined(TM_FUZZ_READER_cursor)
    check(tmdib::read_cursor(data, size));
#elif defined(TM_FUZZ_READER_ani)
    check(tmdib::read_animated_cursor(data, size));
#elif defined(TM_FUZZ_READER_bmp)
    check(tmdib::read_bmp(data, size));
#elif defined(TM_FUZZ_READER_spectrum)
    uint8_t screen[6912];
    for (const char* ext : {".scr", ".tap", ".sna", ".z80", ".zx"}) tmmisc::spectrum_screen(data, size, ext, screen);
#elif defined(TM_FUZZ_READER_snapshots)
    uint8_t screen[6912];
    tmmisc::sp_screen(data, size, screen);
    tmmisc::sit_screen(data, size, screen);
#elif defined(TM_FUZZ_READER_flc)
    int written = 0;
    tmmisc::flc_frames(data, size, 50, frame, nullptr, &written);
#elif defined(TM_FUZZ_READER_atari)
    static const std::string out = output_name();
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    for (const char* ext : {".neo", ".pc1", ".pc2", ".pc3"}) tmmisc::atari_to_iff(bytes, ext, out);
#elif defined(TM_FUZZ_READER_pot)
    // The reader opens files: the input goes to one first.
    static const std::string in = output_name(".pot"), out = output_name(".gif");
    tmmisc::write_file(in, std::string(reinterpret_cast<const char*>(data), size));
    tmmisc::pot_to_gif(in, out);
#elif defined(TM_FUZZ_READER_cam)
    static const std::string out = output_name(".jpg");
    tmmisc::cam_to_jpeg(std::string(reinterpret_cast<const char*>(data), size), out);
#elif defined(TM_FUZZ_READER_corel)
    static const std::string out = output_name();
    tmmisc::corel_preview_to_bmp(std::string(reinterpret_cast<const char*>(data), size), out);
#elif defined(TM_FUZZ_READER_scrap)
    static const std::string out = output_name();
    tmmisc::scrap_to_bmp(std::string(reinterpret_cast<const char*>(data), size), out);
#elif defined(TM_FUZZ_READER_pms)
    static const std::string out = output_name();
    tmmisc::pms_to_bmp(std::string(reinterpret_cast<const char*>(data), size), out);
#elif defined(TM_FUZZ_READER_mp3sync)
    tmaudio::FrameStart start;
    if (tmaudio::find_stream_start(data, size, start) && (start.offset + 4 > size || start.rate <= 0)) std::abort();
#elif defined(TM_FUZZ_READER_hdfraster)
    // The library opens files: the input goes to one first; the pictures go nowhere.
    static const std::string in = output_name(".hdf"), pattern = output_name("-#.ppm");
    tmmisc::write_file(in, std::string(reinterpret_cast<const char*>(data), size));
    std::string why;
    // No record is longer than the file.
    const int n = tmhdf::write_rasters(in, pattern, pattern.rfind('#'), size, why);
    for (int i = 1; i <= n; ++i) {
        std::string name = pattern;
        std::remove(name.replace(name.rfind('#'), 1, std::to_string(i)).c_str());
    }
#elif defined(TM_FUZZ_READER_camera)
    tmraw::Developed picture;
    std::string why;
    if (tmraw::develop(std::string_view(reinterpret_cast<const char*>(data), size), &picture, &why) ==
            tmraw::Outcome::Developed &&
        (picture.width <= 0 || picture.height <= 0 || picture.rgb.size() != size_t(picture.width) * picture.height * 3))
        std::abort();
#elif defined(TM_FUZZ_READER_workfile)
    const tmmodern::ReadResult read = tmmodern::read_work_bytes(std::string(reinterpret_cast<const char*>(data), size));
    if (read.ok) {
        const tmmodern::Picture& p = read.picture;
        if (p.frames.empty() || p.width <= 0 || p.height <= 0) std::abort();
        for (const tmmodern::Frame& f : p.frames)
            if (f.samples.size() != p.frame_bytes()) std::abort();
    }
#elif defined(TM_FUZZ_READER_clp)
    static const std::string out = output_name();
    tmmisc::clipboard_to_bmp(std::string(reinterpret_cast<const char*>(data), size), out);
#endif
    return 0;
}
