// libFuzzer harness: one of Tmgraphc's own readers on arbitrary bytes. The reader must
// return a picture or a failure without reading outside its input; a picture must be of a
// sane size, and the netpbm writer must take it (readers that have a writer of their own
// also write it, and the written file must be read back at the same size).
#include <cstdint>
#include <cstdlib>
#include <string>

#include "tmgraphc/codecs.h"
#include "tmgraphc/picture.h"

namespace {

[[maybe_unused]] std::optional<tmgraphc::Picture> read_pnm_reader(const std::string& bytes, std::string* error) {
    return tmgraphc::read_pnm(bytes, error);
}

#define TM_READER_OF_pnm read_pnm_reader, nullptr
#define TM_READER_OF_koala tmgraphc::read_koala, tmgraphc::write_koala
#define TM_READER_OF_doodle tmgraphc::read_doodle, nullptr
#define TM_READER_OF_zx tmgraphc::read_zx_screen, nullptr
#define TM_READER_OF_heightfield tmgraphc::read_heightfield, tmgraphc::write_heightfield
#define TM_READER_OF_fli tmgraphc::read_fli, nullptr
#define TM_READER_OF_afli tmgraphc::read_afli, nullptr
#define TM_READER_OF_pic tmgraphc::read_pic, nullptr
#define TM_READER_OF_pictor tmgraphc::read_pictor_pic, nullptr
#define TM_READER_OF_printfox tmgraphc::read_printfox, nullptr
#define TM_READER_OF_pix tmgraphc::read_alias_pix, tmgraphc::write_alias_pix
#define TM_READER_OF_rla tmgraphc::read_rla, nullptr
#define TM_READER_(r) TM_READER_OF_##r
#define TM_READER(r) TM_READER_(r)

struct Pair {
    tmgraphc::Reader reader;
    tmgraphc::Writer writer;
};
const Pair kPair{TM_READER(TM_FUZZ_READER)};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    std::string error;
    auto picture = kPair.reader(bytes, &error);
    if (!picture) {
        if (error.empty()) std::abort();  // a failure always says why
        return 0;
    }
    if (picture->width <= 0 || picture->height <= 0 ||
        picture->pixels.size() != size_t(picture->width) * size_t(picture->height))
        std::abort();
    (void)tmgraphc::write_pnm(*picture, tmgraphc::Kind::Colour);
    if (kPair.writer) {
        auto written = kPair.writer(*picture, &error);
        if (!written) return 0;
        auto again = kPair.reader(*written, &error);
        if (!again || again->width != picture->width || again->height != picture->height) std::abort();
    }
    return 0;
}
