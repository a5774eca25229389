// Tmgraphc: every conversion reads its input into a picture (a netpbm program run as a
// child, or an own reader), then writes the output from it (a netpbm program, or an own
// writer) through a temporary name beside the output.
#include "tmgraphc/tmgraphc.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>

#include "common/child_process.h"
#include "common/damaged_text.h"
#include "common/paths.h"
#include "common/temp_target.h"
#include "tmgraphc/formats.h"
#include "tmgraphc/scratch.h"

namespace tmgraphc {
namespace {

std::chrono::milliseconds g_limit = tram::CompanionState::kDefaultLimit;

using tram::WriteResult;

// Writers that seek in their output (a header area skipped, then filled) cannot write into
// a pipe: they get the file itself.
bool seeks_in_output(const std::string& program) { return program == "ppmtoneo"; }

tram::ChildRun run(const std::vector<std::string>& argv, const std::string& in, const std::string& out) {
    return tram::run_child(argv, in, out, g_limit,
                           seeks_in_output(argv.front()) ? tram::ChildOutput::File : tram::ChildOutput::Pipe);
}

// BMP is read and written by netpbm as well.
constexpr const char* kBmpRead = "bmptopnm";
constexpr const char* kBmpWrite = "ppmtobmp";

// The picture of input; nullopt with why it cannot be read in error.
std::optional<Picture> read_picture(const std::string& input, const std::string& ext, const Scratch& scratch,
                                    std::string& error) {
    std::string bytes;
    const FileType* type = find_type(ext);
    const char* program = ext == "bmp" ? kBmpRead : type ? type->readProgram : nullptr;
    if (!is_pivot(ext) && (!type || (!type->readProgram && !type->reader))) {
        error = "Tmgraphc cannot read ." + ext + " files";
        return std::nullopt;
    }
    if (type && type->reader) {
        if (!read_whole_file(input, &bytes)) return error = "cannot open " + input, std::nullopt;
        auto p = type->reader(bytes, &error);
        if (!p) error = tram::damaged_text(error);
        return p;
    }
    if (program) {
        const std::string pnm = scratch.file("in.pnm");
        tram::ChildRun r = run({program}, input, pnm);
        if (r.refused()) {
            const std::string last = r.lastErrorLine();
            return error = tram::damaged_text(last.empty() ? r.failure(program) : last), std::nullopt;
        }
        if (!r.succeeded()) return error = r.failure(program), std::nullopt;
        if (!read_whole_file(pnm, &bytes)) return error = std::string(program) + " wrote nothing", std::nullopt;
    } else if (!read_whole_file(input, &bytes)) {
        return error = "cannot open " + input, std::nullopt;
    }
    std::string why;
    auto p = read_pnm(bytes, &why);
    if (!p) error = tram::damaged_text(why);
    return p;
}

// Atari ST colours: 3 bits per channel, then the most frequent colours, every other one
// mapped to its nearest.
void reduce_colours(Picture& p, int count) {
    std::map<uint32_t, int> used;
    for (Rgb& c : p.pixels) {
        c = {uint8_t((c.r >> 5) * 255 / 7), uint8_t((c.g >> 5) * 255 / 7), uint8_t((c.b >> 5) * 255 / 7)};
        ++used[uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b];
    }
    if (int(used.size()) <= count) return;
    std::vector<std::pair<int, uint32_t>> byUse;
    for (auto& [colour, n] : used) byUse.push_back({-n, colour});
    std::sort(byUse.begin(), byUse.end());
    byUse.resize(size_t(count));
    std::map<uint32_t, Rgb> mapped;
    for (Rgb& c : p.pixels) {
        const uint32_t key = uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b;
        auto it = mapped.find(key);
        if (it == mapped.end()) {
            long best = -1;
            Rgb pick;
            for (auto& [n, colour] : byUse) {
                Rgb k{uint8_t(colour >> 16), uint8_t(colour >> 8), uint8_t(colour)};
                long d = (k.r - c.r) * (k.r - c.r) + (k.g - c.g) * (k.g - c.g) + (k.b - c.b) * (k.b - c.b);
                if (best < 0 || d < best) best = d, pick = k;
            }
            it = mapped.emplace(key, pick).first;
        }
        c = it->second;
    }
}

WriteResult write_picture(Picture picture, const std::string& output, const std::string& ext, const Scratch& scratch,
                          const std::vector<std::string>& extraArgs = {}, Writer ownWriter = nullptr) {
    auto failed = [](std::string why) { return WriteResult::failed(std::move(why)); };
    const FileType* type = find_type(ext);
    if (!is_pivot(ext) && (!type || (!type->writeProgram && !type->writer)))
        return failed("Tmgraphc cannot write ." + ext + " files");
    if (type && type->fitWidth) picture = fit(picture, type->fitWidth, type->fitHeight);
    if (type && type->maxColours) reduce_colours(picture, type->maxColours);
    if (type && type->widthMultiple && picture.width % type->widthMultiple)
        picture =
            fit(picture, picture.width + type->widthMultiple - picture.width % type->widthMultiple, picture.height);

    if (type && !ownWriter) ownWriter = type->writer;
    if (ownWriter) {
        std::string why;
        auto bytes = ownWriter(picture, &why);
        if (!bytes) return failed(output + ": " + why);
        return tram::write_whole_file(output, *bytes) ? WriteResult::written() : failed("cannot write " + output);
    }
    const Kind kind = ext == "pbm"                   ? Kind::Bit
                      : ext == "pgm"                 ? Kind::Grey
                      : ext == "ppm" || ext == "bmp" ? Kind::Colour
                      : ext == "pnm"                 ? picture.kind
                                                     : type->writeKind;
    const std::string pnm = write_pnm(picture, kind);
    const char* program = ext == "bmp" ? kBmpWrite : type ? type->writeProgram : nullptr;
    if (!program)
        return tram::write_whole_file(output, pnm) ? WriteResult::written() : failed("cannot write " + output);

    const std::string in = scratch.file("out.pnm");
    if (!tram::write_whole_file(in, pnm)) return failed("cannot write the intermediate picture");
    tram::TempTarget temp(output);
    if (!temp.ok()) return failed("cannot write in the folder of " + output);
    std::vector<std::string> argv = {program};
    if (type) argv.insert(argv.end(), type->writeArgs.begin(), type->writeArgs.end());
    argv.insert(argv.end(), extraArgs.begin(), extraArgs.end());
    tram::ChildRun r = run(argv, in, temp.path());
    if (!r.succeeded()) return failed(r.failure(program));
    std::error_code ec;
    if (std::filesystem::file_size(temp.path(), ec) == 0) return failed(std::string(program) + " wrote nothing");
    return temp.commit() ? WriteResult::written() : failed("cannot write " + output);
}

WriteResult convert_as(const std::string& input, const std::string& output,
                       const std::vector<std::string>& extraArgs = {}, const std::string& forcedOutExt = "",
                       Writer ownWriter = nullptr) {
    if (input.empty() || output.empty()) return WriteResult::failed("Tmgraphc needs an input and an output path");
    Scratch scratch;
    if (!scratch.ok()) return WriteResult::failed("cannot create a temporary folder");
    std::string error;
    auto picture = read_picture(input, tram::paths::lower_suffix(input), scratch, error);
    if (!picture) return WriteResult::failed(error);
    return write_picture(std::move(*picture), output,
                         forcedOutExt.empty() ? tram::paths::lower_suffix(output) : forcedOutExt, scratch, extraArgs,
                         ownWriter);
}

}  // namespace

WriteResult convert(const std::string& input, const std::string& output) { return convert_as(input, output); }

tram::DecodeResult decode(const std::string& input, PixelKind kind) {
    if (input.empty()) return tram::DecodeResult::failed("Tmgraphc needs an input path");
    Scratch scratch;
    if (!scratch.ok()) return tram::DecodeResult::failed("cannot create a temporary folder");
    std::string error;
    auto picture = read_picture(input, tram::paths::lower_suffix(input), scratch, error);
    if (!picture) return tram::DecodeResult::failed(error);
    // The same reduction the netpbm writer of that kind makes.
    tram::DecodedPicture out;
    out.width = picture->width;
    out.height = picture->height;
    out.channels = kind == PixelKind::Colour ? 3 : 1;
    out.depth = kind == PixelKind::Bit ? 1 : 8;
    out.pixels.reserve(out.sampleCount());
    for (const Rgb& c : picture->pixels) {
        switch (kind) {
            case PixelKind::Bit:
                out.pixels.push_back(luminance(c) < 128 ? 0 : 255);
                break;
            case PixelKind::Grey:
                out.pixels.push_back(luminance(c));
                break;
            case PixelKind::Colour:
                out.pixels.push_back(c.r);
                out.pixels.push_back(c.g);
                out.pixels.push_back(c.b);
                break;
        }
    }
    return tram::DecodeResult::decoded(std::move(out));
}

WriteResult ppm_to_vrml(const std::string& ppm, const std::string& wrl) { return convert_as(ppm, wrl, {}, "wrl"); }

WriteResult pbm_to_vbm(const std::string& pbm, const std::string& vbm, VbmKind kind) {
    const Writer writer = kind == VbmKind::Version2    ? write_vbm_v2
                          : kind == VbmKind::RunLength ? write_vbm
                                                       : write_vbm_plain;
    return convert_as(pbm, vbm, {}, "vbm", writer);
}

WriteResult pbm_to_palm(const std::string& pbm, const std::string& pdb, bool compressed) {
    return convert_as(pbm, pdb, {compressed ? "-compressed" : "-uncompressed"}, "pdb");
}

void set_time_limit(int milliseconds) {
    g_limit = milliseconds > 0 ? std::chrono::milliseconds(milliseconds) : tram::CompanionState::kDefaultLimit;
}

}  // namespace tmgraphc
