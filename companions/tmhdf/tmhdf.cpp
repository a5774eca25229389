// Tmhdf: pictures into and out of HDF files with HDF4's jpeg2hdf and hdf2jpeg, run as child
// processes on private or temporary names, so a failure leaves no partial file; raster
// images that are not JPEG through HDF4's raster interfaces.
#include "tmhdf/tmhdf.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "common/child_process.h"
#include "common/damaged_text.h"
#include "common/paths.h"
#include "common/temp_target.h"
#include "tmgraphc/scratch.h"
#include "tmhdf/layout.h"
#include "tmhdf/raster.h"

namespace fs = std::filesystem;

namespace tmhdf {
namespace {

// The programs take plain path arguments and read one that begins with "/" or "-" as a
// switch: every path goes to them relative to the current folder, starting with "." .
std::string as_argument(const std::string& path) {
    std::error_code ec;
    fs::path p = fs::relative(fs::absolute(path, ec), fs::current_path(ec), ec);
    if (ec || p.empty()) p = path;
    std::string s = p.string();
    return s.rfind("..", 0) == 0 || s.rfind("./", 0) == 0 ? s : "./" + s;
}

tram::ChildRun run(const std::vector<std::string>& argv) {
    return tram::run_child(argv, "", "", tram::CompanionState::kDefaultLimit);
}

// hdf2jpeg names its files after the HDF reference numbers: "img<ref>.jpg".
long reference_of(const fs::path& p) {
    const std::string stem = tram::paths::base_name(p.string());
    try {
        return std::stol(stem.substr(3));
    } catch (...) {
        return -1;
    }
}

}  // namespace

using tram::CountResult;
using tram::WriteResult;

WriteResult jpeg_to_hdf(const std::string& jpeg, const std::string& hdf) {
    if (jpeg.empty() || hdf.empty()) return WriteResult::failed("Tmhdf: the call needs a JPEG and an HDF path");
    tram::TempTarget temp(hdf, ".hdf");
    if (!temp.ok()) return WriteResult::failed("cannot write in the folder of " + hdf);
    // jpeg2hdf adds to an existing HDF file and cannot open an empty one: it creates the
    // file under the unique temporary name itself.
    std::remove(temp.path().c_str());
    tram::ChildRun r = run({"jpeg2hdf", as_argument(jpeg), as_argument(temp.path())});
    if (!r.succeeded()) return WriteResult::failed(r.failure("jpeg2hdf"));
    std::error_code ec;
    if (fs::file_size(temp.path(), ec) == 0 || ec) return WriteResult::failed("jpeg2hdf wrote nothing");
    return temp.commit() ? WriteResult::written() : WriteResult::failed("cannot write " + hdf);
}

CountResult hdf_to_pictures(const std::string& hdf, const std::string& pattern) {
    if (hdf.empty()) return {0, "Tmhdf: the call needs an HDF path"};
    const auto hash = pattern.rfind('#');
    if (hash == std::string::npos || pattern.find('/', hash) != std::string::npos)
        return {0, "Tmhdf: the name pattern \"" + pattern + "\" has no \"#\" in its file name"};
    // Neither hdf2jpeg nor the raster interfaces may see a file whose layout would make
    // the library read past its buffers.
    std::string damage;
    uint64_t largestRecord = 0;
    if (!layout_sound(hdf, damage, &largestRecord)) return {0, tram::damaged_text(damage)};
    tmgraphc::Scratch scratch;
    if (!scratch.ok()) return {0, "cannot create a temporary folder"};
    tram::ChildRun r = run({"hdf2jpeg", as_argument(hdf), scratch.file("img#.jpg")});

    std::vector<fs::path> pictures;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(fs::path(scratch.file("img#.jpg")).parent_path(), ec))
        if (tram::paths::extension_of(entry.path().string()) == ".jpg" && reference_of(entry.path()) >= 0)
            pictures.push_back(entry.path());
    std::sort(pictures.begin(), pictures.end(),
              [](const fs::path& a, const fs::path& b) { return reference_of(a) < reference_of(b); });
    if (pictures.empty()) {
        // No JPEG picture: the raster images (8-bit with a palette, 24-bit) through the
        // library's raster interfaces.
        std::string why;
        const int written = write_rasters(hdf, pattern, hash, largestRecord, why);
        if (written == 0 && !r.succeeded()) return {0, r.failure("hdf2jpeg")};
        return {written, why};
    }

    int written = 0;
    for (const fs::path& picture : pictures) {
        std::string bytes;
        std::string name = pattern;
        name.replace(hash, 1, std::to_string(written + 1));
        if (!tmgraphc::read_whole_file(picture.string(), &bytes) || !tram::write_whole_file(name, bytes))
            return {written, "cannot write " + name};
        ++written;
    }
    return {written, {}};
}

}  // namespace tmhdf
