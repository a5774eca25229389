// PostScript, EPS and PDF are rasterised by a Ghostscript child of our own, never by the
// library's delegate, and PCL the same way by Ghostscript's PCL interpreter (pcl6), which the
// library's PCL coder would start with neither a time limit nor a process group: an argument
// list, -dSAFER, its own process group and the operation's time limit, killed with
// everything it started when the limit passes or the batch is stopped. Its pages come back
// as PNG files and are read by the library.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <filesystem>
#include <system_error>

#include "codecs.h"
#include "common/child_process.h"
#include "common/leftovers.h"
#include "library_file.h"

namespace tmgraph::detail {
namespace {

namespace fs = std::filesystem;

// Ghostscript's report in one line: its first error line (the operand and dictionary
// stack dumps that follow say nothing to a user), else its last line.
std::string one_line(const std::string& text) {
    std::string last;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
        const std::size_t first = line.find_first_not_of(" *");
        if (first == std::string::npos) continue;
        line = line.substr(first);
        if (line.find("Error") != std::string::npos) return line;
        last = line;
    }
    return last;
}

std::string resolution_of(const ::ImageInfo* ii) {
    if (ii->density == nullptr) return "72x72";
    GeometryInfo g{};
    const MagickStatusType flags = ParseGeometry(ii->density, &g);
    if (!(flags & RhoValue) || g.rho <= 0) return "72x72";
    const double y = (flags & SigmaValue) && g.sigma > 0 ? g.sigma : g.rho;
    return std::to_string(static_cast<int>(g.rho)) + "x" + std::to_string(static_cast<int>(y));
}

// A folder of ours for the pages, in the library's temporary folder, locked as ours
// (*lock) so that no other start takes it for a dead batch's.
std::string make_pages_folder(int* lock) {
    std::string pattern = tram::paths::join(temporary_folder(), "tramorine-XXXXXX");
    if (!::mkdtemp(pattern.data())) return {};
    *lock = tram::lock_created(pattern, true);
    if (*lock < 0) {
        ::rmdir(pattern.c_str());
        return {};
    }
    return pattern;
}

// "%" is Ghostscript's page number in an output name: a literal one is doubled.
std::string output_name(const std::string& folder) {
    std::string out;
    for (char c : folder) out += c == '%' ? std::string("%%") : std::string(1, c);
    return tram::paths::join(out, "page%d.png");
}

struct Box {
    double llx = 0, lly = 0, urx = 0, ury = 0;
};

// The drawing's bounding box from the document's comments (the first one with numbers; a
// later one when the first says "(atend)"), so that a page shows the drawing and not a
// whole sheet around it. PDF has none.
std::optional<Box> bounding_box(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string line;
    for (int lines = 0; lines < 20000 && std::getline(in, line); ++lines) {
        if (lines == 0 && line.rfind("%PDF", 0) == 0) return std::nullopt;
        const std::size_t at = line.find("%%BoundingBox:");
        if (at == std::string::npos) continue;
        Box b;
        if (std::sscanf(line.c_str() + at + 14, "%lf %lf %lf %lf", &b.llx, &b.lly, &b.urx, &b.ury) == 4 &&
            b.urx > b.llx && b.ury > b.lly)
            return b;
    }
    return std::nullopt;
}

}  // namespace

namespace {

// The interpreter of a page description language.
struct Interpreter {
    const char* program;
    const char* name;  // in messages
    bool postscript;   // Ghostscript: bounding boxes, "-f" before the file
};
constexpr Interpreter kGhostscript{"gs", "Ghostscript", true};
constexpr Interpreter kPcl{"pcl6", "pcl6 (GhostPCL)", false};

::Image* rasterise(const Interpreter& how, const std::string& path, ::ImageInfo* ii, ExceptionInfo* exception) {
    int lock = -1;
    const std::string folder = make_pages_folder(&lock);
    if (folder.empty()) {
        set_error(path, "cannot create a folder for its pages");
        return nullptr;
    }
    const std::string resolution = resolution_of(ii);
    // An absolute path after -f is a file whatever its characters ("-", "%", "@").
    const std::string file = path.empty() || path[0] == '/' ? path : fs::absolute(path).string();
    std::vector<std::string> argv = {how.program,
                                     "-dQUIET",
                                     "-dSAFER",
                                     "-dBATCH",
                                     "-dNOPAUSE",
                                     "-dNOPROMPT",
                                     "-sDEVICE=png16m",
                                     "-dTextAlphaBits=4",
                                     "-dGraphicsAlphaBits=4",
                                     "-r" + resolution,
                                     "-sOutputFile=" + output_name(folder)};
    if (const std::optional<Box> box = how.postscript ? bounding_box(path) : std::nullopt) {
        double xres = 72, yres = 72;
        std::sscanf(resolution.c_str(), "%lfx%lf", &xres, &yres);
        const long width = std::lround(std::ceil((box->urx - box->llx) * xres / 72));
        const long height = std::lround(std::ceil((box->ury - box->lly) * yres / 72));
        char shift[96];
        std::snprintf(shift, sizeof shift, "<</Install {%g %g translate}>> setpagedevice", -box->llx, -box->lly);
        argv.insert(argv.end(),
                    {"-g" + std::to_string(width) + "x" + std::to_string(height), "-dFIXEDMEDIA", "-c", shift});
    }
    if (how.postscript) argv.push_back("-f");
    argv.push_back(file);
    const tram::ChildRun run = tram::run_child(argv, "", "", operation_limit());
    ::Image* pages = nullptr;
    const std::string name = how.name;
    if (!run.succeeded()) {
        const std::string why = one_line(run.errorText);
        if (run.timedOut)
            set_error(path, name + " did not finish in time");
        else if (run.stopped)
            set_error(path, "stopped");
        else if (!run.started)
            set_error(path, name + " could not be started (is it installed?)");
        else
            set_error(path, damaged_text(why.empty() ? name + " failed" : name + ": " + why));
    } else {
        for (int n = 1;; ++n) {
            const std::string page = tram::paths::join(folder, "page" + std::to_string(n) + ".png");
            if (!fs::exists(page)) break;
            const LibraryFile pageFile(page);
            ::ImageInfo* read = CloneImageInfo(ii);
            CopyMagickString(read->filename, ("PNG:" + pageFile.name()).c_str(), MaxTextExtent);
            ::Image* image = ::ReadImage(read, exception);
            DestroyImageInfo(read);
            if (image == nullptr) break;
            AppendImageToList(&pages, image);
        }
        if (pages == nullptr && LastError().empty())
            set_error(path, damaged_text(name + " drew no page"));
        else if (!run.errorText.empty())
            set_warning(one_line(run.errorText));  // written, but it says it repaired or ignored something
    }
    std::error_code ec;
    fs::remove_all(folder, ec);
    ::close(lock);
    return pages ? GetFirstImageInList(pages) : nullptr;
}

}  // namespace

::Image* read_postscript(const std::string& path, ::ImageInfo* ii, ExceptionInfo* exception) {
    return rasterise(kGhostscript, path, ii, exception);
}

::Image* read_pcl(const std::string& path, ::ImageInfo* ii, ExceptionInfo* exception) {
    return rasterise(kPcl, path, ii, exception);
}

}  // namespace tmgraph::detail
