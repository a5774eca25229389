// Sun raster files are read by netpbm's rasttopnm, run as a child under the operation's time
// limit: the library's coder refuses run-length encoded ones of one bit (and is unsure of
// others), while rasttopnm reads every depth, colour map and encoding the format has. The
// netpbm picture it writes is read by the library.
#include <cstdio>

#include "codecs.h"
#include "common/child_process.h"
#include "common/temp_target.h"
#include "library_file.h"

namespace tmgraph::detail {

::Image* read_sun_raster(const std::string& path, ::ImageInfo* ii, ExceptionInfo* exception) {
    tram::TempTarget pnm(tram::paths::join(temporary_folder(), "tmgraph.pnm"), ".pnm");
    if (!pnm.ok()) {
        set_error(path, "cannot create a work file in " + temporary_folder());
        return nullptr;
    }
    const tram::ChildRun run = tram::run_child({"rasttopnm"}, path, pnm.path(), operation_limit());
    if (run.refused()) {
        const std::string last = run.lastErrorLine();
        set_error(path, damaged_text(last.empty() ? "rasttopnm refused it" : last));
        return nullptr;
    }
    if (!run.succeeded()) {
        set_error(path, run.failure("rasttopnm"));
        return nullptr;
    }
    const LibraryFile file(pnm.path());
    ::ImageInfo* read = CloneImageInfo(ii);
    std::snprintf(read->filename, sizeof read->filename, "PNM:%s", file.name().c_str());
    std::snprintf(read->magick, sizeof read->magick, "PNM");
    ::Image* image = ::ReadImage(read, exception);
    DestroyImageInfo(read);
    if (image == nullptr) set_error(path, damaged_text("rasttopnm wrote no picture"));
    for (::Image* p = image; p; p = p->next) std::snprintf(p->magick, sizeof p->magick, "SUN");
    return image;
}

}  // namespace tmgraph::detail
