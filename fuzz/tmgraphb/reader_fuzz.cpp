// libFuzzer harness: one reader of the bitmap library on arbitrary bytes. The reader must
// return (success or a failure code) without reading outside its input; a success must
// describe a picture whose data it filled completely, and the codec's writer must turn
// that picture into a file the reader gives back with the same colours (the lossy VID and
// KIPS, which writes a palette file, are only read).
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tmgraphb/codec.h"

namespace {

#define TM_CODEC_OF_bmp tmgraphb::kBmpCodec
#define TM_CODEC_OF_ilbm tmgraphb::kIlbmCodec
#define TM_CODEC_OF_gem tmgraphb::kGemCodec
#define TM_CODEC_OF_kips tmgraphb::kKipsCodec
#define TM_CODEC_OF_iax tmgraphb::kIaxCodec
#define TM_CODEC_OF_vid tmgraphb::kVidCodec
#define TM_CODEC_(r) TM_CODEC_OF_##r
#define TM_CODEC(r) TM_CODEC_(r)

// KIPS reads its palette from a file beside the picture: give it one.
std::string picture_name() {
    static std::string name = [] {
        const char* tmp = std::getenv("TMPDIR");
        std::string base = std::string(tmp && *tmp ? tmp : "/tmp") + "/tmgraphb-fuzz-" + std::to_string(::getpid());
        if (FILE* f = std::fopen((base + ".pal").c_str(), "wb")) {
            for (int i = 0; i < 768; ++i) std::fputc(i & 0xff, f);
            std::fclose(f);
        }
        return base + ".kps";
    }();
    return name;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tmgraphb::Bytes file(data, data + size);
    tmgraphb::Picture pic;
    const tmgraphb::Codec& codec = TM_CODEC(TM_FUZZ_READER);
    if (codec.read(file, picture_name(), tmgraphb::Options(""), pic) == tmgraphb::kGbmOk) {
        if (pic.w <= 0 || pic.h <= 0 || pic.data.size() != size_t(pic.stride()) * size_t(pic.h)) std::abort();
        // Touch every byte so a sanitizer sees uninitialised or foreign memory.
        volatile uint8_t sum = 0;
        for (uint8_t b : pic.data) sum = uint8_t(sum + b);
        if (&codec == &tmgraphb::kVidCodec || &codec == &tmgraphb::kKipsCodec) return 0;
        tmgraphb::Bytes written;
        tmgraphb::Options none("");
        if (codec.write(picture_name(), pic, none, written) != tmgraphb::kGbmOk) return 0;
        tmgraphb::Picture again;
        tmgraphb::Options width(("width=" + std::to_string(pic.w)).c_str());
        if (codec.read(written, picture_name(), width, again) != tmgraphb::kGbmOk) std::abort();
        if (again.w != pic.w || again.h != pic.h) std::abort();
        for (int y = 0; y < pic.h; ++y)
            for (int x = 0; x < pic.w; ++x) {
                tmgraphb::GbmRgb a = tmgraphb::pixel_colour(pic, x, y), b = tmgraphb::pixel_colour(again, x, y);
                bool grey = &codec == &tmgraphb::kIaxCodec;
                if (grey ? tmgraphb::luma(a) != b.r : (a.r != b.r || a.g != b.g || a.b != b.b)) std::abort();
            }
    }
    return 0;
}
