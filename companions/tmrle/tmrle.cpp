// Tmrle: Utah RLE through netpbm's pnmtorle and rletopnm, run as child processes; RLA
// written by the project's own writer from the picture rletopnm gives back.
#include "tmrle/tmrle.h"

#include <chrono>
#include <filesystem>
#include <string>

#include "common/child_process.h"
#include "common/temp_target.h"
#include "tmgraphc/picture.h"
#include "tmgraphc/scratch.h"
#include "tmrle/rla_writer.h"

namespace tmrle {
namespace {

tram::CompanionState g_state;

int failed(std::string why, int result = 1) { return g_state.fail(std::move(why), result); }

// The vector is the converter's record of the call; the paths that count are the two
// arguments after it.
bool valid_call(char** argv, int argc, const char* input, const char* output) {
    if (argc != 3 || !argv || !input || !output || !*input || !*output) return false;
    for (int i = 0; i < argc; ++i)
        if (!argv[i]) return false;
    return std::string(argv[0]).rfind("-o", 0) == 0;
}

}  // namespace

int op2(char** argv, int argc, const char* inputPath, const char* outputPath) {
    g_state.error.clear();
    if (!valid_call(argv, argc, inputPath, outputPath)) return failed("Tmrle: the call needs \"-o \", target, input");
    // pnmtorle keeps only the low byte of 16-bit samples: it reads an 8-bit copy.
    std::string bytes, why;
    if (!tmgraphc::read_whole_file(inputPath, &bytes)) return failed(std::string("cannot read ") + inputPath);
    auto picture = tmgraphc::read_pnm(bytes, &why);
    if (!picture) return failed(std::string(inputPath) + ": " + why);
    tmgraphc::Scratch scratch;
    const std::string eightBit = scratch.file("in.pnm");
    if (!scratch.ok() || !tram::write_whole_file(eightBit, tmgraphc::write_pnm(*picture, picture->kind)))
        return failed("cannot write a temporary file");
    tram::TempTarget temp(outputPath);
    if (!temp.ok()) return failed(std::string("cannot write in the folder of ") + outputPath);
    tram::ChildRun r = tram::run_child({"pnmtorle"}, eightBit, temp.path(), g_state.limit);
    if (!r.succeeded()) return failed(r.failure("pnmtorle"));
    std::error_code ec;
    if (std::filesystem::file_size(temp.path(), ec) == 0) return failed("pnmtorle wrote nothing");
    return temp.commit() ? 0 : failed(std::string("cannot write ") + outputPath);
}

int op3(char** argv, int argc, const char* inputPath, const char* outputPath) {
    g_state.error.clear();
    if (!valid_call(argv, argc, inputPath, outputPath)) return failed("Tmrle: the call needs \"-o \", target, input");
    tmgraphc::Scratch scratch;
    if (!scratch.ok()) return failed("cannot create a temporary folder");
    const std::string pnm = scratch.file("in.ppm");
    tram::ChildRun r = tram::run_child({"rletopnm"}, inputPath, pnm, g_state.limit);
    if (!r.succeeded()) return failed(r.failure("rletopnm"));
    std::string bytes, why;
    if (!tmgraphc::read_whole_file(pnm, &bytes)) return failed("rletopnm wrote nothing");
    auto picture = tmgraphc::read_pnm(bytes, &why);
    if (!picture) return failed(std::string(inputPath) + ": " + why);
    if (picture->width > 32767 || picture->height > 32767) return failed("RLA holds at most 32767 × 32767");
    return tram::write_whole_file(outputPath, write_rla(*picture)) ? 0
                                                                   : failed(std::string("cannot write ") + outputPath);
}

const char* last_error() { return g_state.error.c_str(); }

}  // namespace tmrle
