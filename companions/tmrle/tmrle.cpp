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

using tram::WriteResult;

WriteResult netpbm_to_rle(const std::string& netpbm, const std::string& rle) {
    if (netpbm.empty() || rle.empty()) return WriteResult::failed("Tmrle: the call needs two paths");
    // pnmtorle keeps only the low byte of 16-bit samples: it reads an 8-bit copy.
    std::string bytes, why;
    if (!tmgraphc::read_whole_file(netpbm, &bytes)) return WriteResult::failed("cannot read " + netpbm);
    auto picture = tmgraphc::read_pnm(bytes, &why);
    if (!picture) return WriteResult::failed(netpbm + ": " + why);
    tmgraphc::Scratch scratch;
    const std::string eightBit = scratch.file("in.pnm");
    if (!scratch.ok() || !tram::write_whole_file(eightBit, tmgraphc::write_pnm(*picture, picture->kind)))
        return WriteResult::failed("cannot write a temporary file");
    tram::TempTarget temp(rle);
    if (!temp.ok()) return WriteResult::failed("cannot write in the folder of " + rle);
    tram::ChildRun r = tram::run_child({"pnmtorle"}, eightBit, temp.path(), tram::CompanionState::kDefaultLimit);
    if (!r.succeeded()) return WriteResult::failed(r.failure("pnmtorle"));
    std::error_code ec;
    if (std::filesystem::file_size(temp.path(), ec) == 0) return WriteResult::failed("pnmtorle wrote nothing");
    return temp.commit() ? WriteResult::written() : WriteResult::failed("cannot write " + rle);
}

WriteResult rle_to_rla(const std::string& rle, const std::string& rla) {
    if (rle.empty() || rla.empty()) return WriteResult::failed("Tmrle: the call needs two paths");
    tmgraphc::Scratch scratch;
    if (!scratch.ok()) return WriteResult::failed("cannot create a temporary folder");
    const std::string pnm = scratch.file("in.ppm");
    tram::ChildRun r = tram::run_child({"rletopnm"}, rle, pnm, tram::CompanionState::kDefaultLimit);
    if (!r.succeeded()) return WriteResult::failed(r.failure("rletopnm"));
    std::string bytes, why;
    if (!tmgraphc::read_whole_file(pnm, &bytes)) return WriteResult::failed("rletopnm wrote nothing");
    auto picture = tmgraphc::read_pnm(bytes, &why);
    if (!picture) return WriteResult::failed(rle + ": " + why);
    if (picture->width > 32767 || picture->height > 32767)
        return WriteResult::failed("RLA holds at most 32767 × 32767");
    return tram::write_whole_file(rla, write_rla(*picture)) ? WriteResult::written()
                                                            : WriteResult::failed("cannot write " + rla);
}

}  // namespace tmrle
