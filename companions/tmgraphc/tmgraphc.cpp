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

tram::CompanionState g_state;

int failed(std::string why, int result = 1) { return g_state.fail(std::move(why), result); }

// Writers that seek in their output (a header area skipped, then filled) cannot write into
// a pipe: they get the file itself.
bool seeks_in_output(const std::string& program) { return program == "ppmtoneo"; }

tram::ChildRun run(const std::vector<std::string>& argv, const std::string& in, const std::string& out) {
    return g_state.run(argv, in, out, seeks_in_output(argv.front()) ? tram::ChildOutput::File : tram::ChildOutput::Pipe);
}

// BMP is read and written by netpbm as well.
constexpr const char* kBmpRead = "bmptopnm";
constexpr const char* kBmpWrite = "ppmtobmp";

std::optional<Picture> read_picture(const std::string& input, const std::string& ext, const Scratch& scratch) {
    std::string bytes;
    const FileType* type = find_type(ext);
    const char* program = ext == "bmp" ? kBmpRead : type ? type->readProgram : nullptr;
    if (!is_pivot(ext) && (!type || (!type->readProgram && !type->reader))) {
        g_state.error = "Tmgraphc cannot read ." + ext + " files";
        return std::nullopt;
    }
    if (type && type->reader) {
        if (!read_whole_file(input, &bytes)) return g_state.error = "cannot open " + input, std::nullopt;
        auto p = type->reader(bytes, &g_state.error);
        if (!p) g_state.error = tram::damaged_text(g_state.error);
        return p;
    }
    if (program) {
        const std::string pnm = scratch.file("in.pnm");
        tram::ChildRun r = run({program}, input, pnm);
        if (r.refused()) {
            const std::string last = r.lastErrorLine();
            return g_state.error = tram::damaged_text(last.empty() ? r.failure(program) : last), std::nullopt;
        }
        if (!r.succeeded()) return g_state.error = r.failure(program), std::nullopt;
        if (!read_whole_file(pnm, &bytes)) return g_state.error = std::string(program) + " wrote nothing", std::nullopt;
    } else if (!read_whole_file(input, &bytes)) {
        return g_state.error = "cannot open " + input, std::nullopt;
    }
    std::string why;
    auto p = read_pnm(bytes, &why);
    if (!p) g_state.error = tram::damaged_text(why);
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

int write_picture(Picture picture, const std::string& output, const std::string& ext, const Scratch& scratch,
                  const std::vector<std::string>& extraArgs = {}, Writer ownWriter = nullptr) {
    const FileType* type = find_type(ext);
    if (!is_pivot(ext) && (!type || (!type->writeProgram && !type->writer)))
        return failed("Tmgraphc cannot write ." + ext + " files");
    if (type && type->fitWidth) picture = fit(picture, type->fitWidth, type->fitHeight);
    if (type && type->maxColours) reduce_colours(picture, type->maxColours);
    if (type && type->widthMultiple && picture.width % type->widthMultiple)
        picture = fit(picture, picture.width + type->widthMultiple - picture.width % type->widthMultiple, picture.height);

    if (type && !ownWriter) ownWriter = type->writer;
    if (ownWriter) {
        std::string why;
        auto bytes = ownWriter(picture, &why);
        if (!bytes) return failed(output + ": " + why);
        return tram::write_whole_file(output, *bytes) ? 0 : failed("cannot write " + output);
    }
    const Kind kind = ext == "pbm" ? Kind::Bit : ext == "pgm" ? Kind::Grey
                    : ext == "ppm" || ext == "bmp" ? Kind::Colour
                    : ext == "pnm" ? picture.kind : type->writeKind;
    const std::string pnm = write_pnm(picture, kind);
    const char* program = ext == "bmp" ? kBmpWrite : type ? type->writeProgram : nullptr;
    if (!program) return tram::write_whole_file(output, pnm) ? 0 : failed("cannot write " + output);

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
    return temp.commit() ? 0 : failed("cannot write " + output);
}

int convert(const char* input, const char* output, const std::vector<std::string>& extraArgs = {},
            const std::string& forcedOutExt = "", Writer ownWriter = nullptr) {
    g_state.error.clear();
    if (!input || !output || !*input || !*output) return failed("Tmgraphc needs an input and an output path");
    Scratch scratch;
    if (!scratch.ok()) return failed("cannot create a temporary folder");
    auto picture = read_picture(input, tram::paths::lower_suffix(input), scratch);
    if (!picture) return 1;
    return write_picture(std::move(*picture), output, forcedOutExt.empty() ? tram::paths::lower_suffix(output) : forcedOutExt,
                         scratch, extraArgs, ownWriter);
}

}  // namespace

int op1(const char* inputPath, const char* outputPath) { return convert(inputPath, outputPath); }

int op35(int argc, char** argv, int, const char* ppmPath, const char* targetPath) {
    // "-v" and "-vrmlheader" ask for a VRML 2 world with its header, which is what the
    // writer makes; other switches are not known.
    for (int i = 0; i < argc; ++i) {
        std::string a = argv && argv[i] ? argv[i] : "";
        if (a != "-v" && a != "-vrmlheader") return failed("Tmgraphc: unknown VRML switch \"" + a + "\"");
    }
    return convert(ppmPath, targetPath, {}, "wrl");
}

int op37(int argc, char** argv, const char* pbmPath, const char* targetPath) {
    // The switches of the usual VBM converter: "-2" version 2 (plain), "-3" version 3 with
    // run-length encoding, "-u" plain, "-c" run-length (version 3). The last one counts.
    int version = 3;
    bool runLength = true;
    for (int i = 0; i < argc; ++i) {
        const std::string a = argv && argv[i] ? argv[i] : "";
        if (a == "-2") version = 2, runLength = false;
        else if (a == "-3" || a == "-c") version = 3, runLength = true;
        else if (a == "-u") runLength = false;
        else return failed("Tmgraphc: unknown VBM switch \"" + a + "\"");
    }
    const Writer writer = version == 2 ? write_vbm_v2 : runLength ? write_vbm : write_vbm_plain;
    return convert(pbmPath, targetPath, {}, "vbm", writer);
}

int op40(const char* pbmPath, const char* targetPath, int flag) {
    return convert(pbmPath, targetPath, {flag ? "-compressed" : "-uncompressed"}, "pdb");
}

const char* last_error() { return g_state.error.c_str(); }

void set_time_limit(int milliseconds) { g_state.set_limit(milliseconds); }

}  // namespace tmgraphc
