// The bitmap-library conversion: one picture from a file Tmgraphb reads into a file it
// writes, through its GBM-style calls, with the IFF/LBM options and the icon writer.
#include <cstdio>
#include <filesystem>
#include <vector>

#include "common/temp_target.h"
#include "convert/batch/driver_texts.h"
#include "convert/engine/paths.h"
#include "convert/routes/picture_pipeline.h"
#include "convert/routes/route_bitmap.h"
#include "tmgraphb/tmgraphb.h"

namespace tram {
namespace {

// "name,options" at the first comma.
struct NameWithOptions {
    std::string name, options;
};
NameWithOptions split_at_comma(const std::string& text) {
    size_t comma = text.find(',');
    if (comma == std::string::npos) return {text, {}};
    return {text.substr(0, comma), text.substr(comma + 1)};
}

// The depth flag a type must have to write a picture of bpp bits; 0 for any other depth.
int write_flag(int bpp) {
    switch (bpp) {
        case 1:
            return tmgraphb::kGbmFtW1;
        case 4:
            return tmgraphb::kGbmFtW4;
        case 8:
            return tmgraphb::kGbmFtW8;
        case 24:
            return tmgraphb::kGbmFtW24;
        default:
            return 0;
    }
}

// Closes the library's file and ends its session on every way out.
struct Session {
    int fd = -1;
    Session() { tmgraphb::gbm_init(); }
    ~Session() {
        if (fd >= 0) tmgraphb::gbm_io_close(fd);
        tmgraphb::gbm_deinit();
    }
    void close() {
        if (fd >= 0) tmgraphb::gbm_io_close(fd);
        fd = -1;
    }
};

int failed(std::string* reason, const std::string& why) {
    if (reason) {
        *reason = why;
        const std::string detail = tmgraphb::last_error();
        if (!detail.empty()) *reason += " (" + detail + ")";
    }
    return 0;
}

// A file of a type the library reads that does not decode: its reason, else what failed.
int failed_read(std::string* reason, const std::string& what) {
    if (reason) {
        const std::string detail = tmgraphb::last_error();
        *reason = damaged_text(detail.empty() ? what : detail);
    }
    return 0;
}

}  // namespace

std::string bitmap_output_spec(FormatCode targetCode, const Settings& settings, const std::string& output) {
    if (targetCode != target_code(FormatId::Iff) && targetCode != target_code(FormatId::Lbm)) return output;
    const bool iff = targetCode == target_code(FormatId::Iff);
    const bool compress = iff ? settings.iff.compress != 0 : settings.lbm.compress != 0;
    const paths::PathParts parts = paths::split(output);
    return paths::join(parts.folder, parts.base + (iff ? ".iff," : ".lbm,")) +
           (compress ? "compress=1 " : "compress=0 ");
}

int bitmap_convert(FormatCode targetCode, const Settings& settings, const std::string& input, const std::string& output,
                   std::string* reason) {
    using namespace tmgraphb;
    if (targetCode == target_code(FormatId::Ico)) {
        // The caller looks for the file; the writer's reason is kept for it.
        const WriteResult icon = write_icon(input, output, int(settings.ico.size), int(settings.ico.nbcolors));
        if (!icon.ok && reason) *reason = icon.error;
        return 1;
    }
    const NameWithOptions in = split_at_comma(input);
    const NameWithOptions out = split_at_comma(bitmap_output_spec(targetCode, settings, output));

    Session session;
    int outType = 0, inType = 0;
    if (gbm_guess_filetype(out.name.c_str(), &outType) != kGbmOk)
        return failed(reason, "the bitmap library does not write " + out.name);
    if (gbm_guess_filetype(in.name.c_str(), &inType) != kGbmOk)
        return failed(reason, "the bitmap library does not read " + in.name);
    session.fd = gbm_io_open(in.name.c_str(), kGbmOpenRead);
    if (session.fd == -1) return failed(reason, "cannot open " + in.name);
    Gbm header;
    if (gbm_read_header(in.name.c_str(), session.fd, inType, &header, in.options.c_str()) != kGbmOk)
        return failed_read(reason, "the bitmap library cannot read its header");
    GbmFileType type;
    gbm_query_filetype(outType, &type);
    if (!(type.flags & write_flag(header.bpp)))
        return failed(reason,
                      std::string(type.longName) + " cannot hold a picture of " + std::to_string(header.bpp) + " bits");
    std::vector<GbmRgb> palette(256);
    if (gbm_read_palette(session.fd, inType, &header, palette.data()) != kGbmOk)
        return failed_read(reason, "the bitmap library cannot read its palette");
    const size_t rowBytes = size_t((header.w * header.bpp + 31) / 32) * 4;
    std::vector<unsigned char> pixels(rowBytes * size_t(header.h));
    if (gbm_read_data(session.fd, inType, &header, pixels.data()) != kGbmOk)
        return failed_read(reason, "the bitmap library cannot read its pixels");
    session.close();

    // Written under a temporary name beside the output and renamed once complete, so a
    // failed write leaves neither a partial file nor a damaged older output.
    TempTarget temp(out.name, paths::extension_of(out.name));
    if (!temp.ok()) return failed(reason, "cannot create a file beside " + out.name);
    session.fd = gbm_io_create(temp.path().c_str(), kGbmOpenWrite);
    if (session.fd == -1) return failed(reason, "cannot create " + out.name);
    if (gbm_write(out.name.c_str(), session.fd, outType, &header, palette.data(), pixels.data(), out.options.c_str()) !=
        kGbmOk)
        return failed(reason, "the bitmap library could not write " + out.name);
    session.close();
    if (!temp.commit()) return failed(reason, "cannot rename the written file to " + out.name);
    return 1;
}

bool bitmap_to_memory(const BatchState& state, BatchFile& file, std::string* reason) {
    DecodeResult decoded = tmgraphb::decode(file.currentSource);
    if (!decoded) {
        if (reason) *reason = decoded.error;
        return false;
    }
    hand_picture(state.workA, std::move(*decoded.picture));
    file.currentSource = state.workA;
    return true;
}

bool bitmap_command(tmgraphb::ColourMode mode, const std::string& input, const std::string& output) {
    tmgraphb::reduce_colours(input, output, mode);
    std::error_code ec;
    return std::filesystem::exists(output, ec);
}

}  // namespace tram
