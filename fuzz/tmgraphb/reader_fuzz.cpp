// libFuzzer harness: one reader of the bitmap library on arbitrary bytes. The reader must
// return (success or a failure code) without reading outside its input; a success must
// describe a picture whose data it filled completely.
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
    }
    return 0;
}
