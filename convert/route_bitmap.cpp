// The chains through the bitmap library: TargetRoute 2 (the source is brought to a
// picture the bitmap library reads, then the bitmap library writes the target) and
// TargetRoute 1 from SourceRoute 2 (the bitmap library makes a BMP the imaging library
// reads).
#include <cctype>
#include <cstdio>
#include <set>

#include "convert/driver_texts.h"
#include "convert/imaging.h"
#include "convert/naming.h"
#include "convert/paths.h"
#include "convert/route_bitmap.h"

namespace tram {
namespace {

// The links of a chain that other companions carry and that are not built yet:
// the user is told as the driver tells of a row without a route.
RouteOutcome not_built(BatchHost& host, const BatchFile& file, const std::string& through) {
    std::string format = paths::extension_of(file.target);
    if (!format.empty()) format.erase(0, 1);
    for (auto& c : format) c = char(std::toupper(static_cast<unsigned char>(c)));
    host.tell(route_not_built_text(file.displaySource, format, through), BoxIcon::Error);
    return RouteOutcome::failed("the conversion to " + format + " through " + through +
                                " is not available yet");
}

RouteOutcome imaging_failed(const ImagingRoute& route, int rc, const std::string& what) {
    if (!route.reason.empty()) return RouteOutcome::failed(route.reason);
    return RouteOutcome::failed(rc == kImagingCancel ? "it cannot be read" : what);
}

// The bitmap library writes the target from the current source.
RouteOutcome write_target(const BatchState& state, const Settings& settings, const BatchFile& file) {
    std::string reason;
    if (!bitmap_convert(state.targetCode, settings, file.currentSource, file.target, &reason))
        return RouteOutcome::failed(reason);
    // The icon writer's result is not tested; its file is.
    if (state.targetCode == kIcoCode && !paths::is_file(file.target))
        return RouteOutcome::failed("the icon writer could not write " + file.target);
    return RouteOutcome::written();
}

// PDF sources: every page the imaging library wrote into the target folder becomes one
// target "<folder>/<base><number><ext>", numbered from 0 in name order.
RouteOutcome write_pages(BatchState& state, const Settings& settings, BatchHost& host, const BatchFile& file,
                         const std::vector<std::string>& pages) {
    if (pages.empty()) return RouteOutcome::failed("the imaging library wrote no page");
    const std::string base = paths::base_name(file.displaySource);
    const std::string ext = paths::extension_of(file.target);
    int written = 0;
    std::string reason;
    for (size_t n = 0; n < pages.size(); ++n) {
        char number[16];
        std::snprintf(number, sizeof number, "%04d", int(n));
        const std::string target = paths::join(file.targetFolder, base + number + ext);
        if (ProgressDialog* p = host.progress()) {
            p->setText(kCtlProgressText, "Create " + target + "...");
            p->repaint();
        }
        if (bitmap_convert(state.targetCode, settings, pages[n], target, &reason)) ++written;
        paths::remove_file(pages[n]);
    }
    if (written == 0) return RouteOutcome::failed(reason);
    return RouteOutcome::written();
}

}  // namespace

RouteOutcome route_bitmap_target(BatchState& state, Settings& settings, BatchHost& host, BatchFile& file) {
    const FormatCode savedTarget = state.targetCode;
    const bool pdf = file.sourceRoute == 1 && file.sourceCode == kPdfCode;
    std::optional<FolderSnapshot> pagesBefore;

    switch (file.sourceRoute) {
    case 1: {
        // The imaging library writes work file A as a BMP of the depth the target takes.
        // KIPS holds only 8-bit pictures, so it gets 256 colours as IAX does: a 24-bit BMP
        // could never pass the bitmap library's depth test. The user's BMP options are
        // given back afterwards, so that a later BMP target is written as configured.
        const BmpSettings userBmp = settings.bmp;
        if (savedTarget == kIaxCode || savedTarget == kKpsCode) {
            settings.bmp.nbcolors = 256;
        } else if (savedTarget == kImgCode) {
            settings.bmp.nbcolors = 2;
            settings.bmp.compress = 0;
        } else {
            settings.bmp.nbcolors = 255;
        }
        if (pdf) {
            state.extractAll = true;
            pagesBefore = FolderSnapshot::take(file.targetFolder, file.currentSource, "*.bmp");
        }
        state.targetCode = kBmpCode;
        settings.bmp.width = 0;
        ImagingRoute route{state, settings, host, file.targetFolder, nullptr, {}, {}};
        const int rc = imaging_convert(route, file.currentSource, state.workA, true);
        state.targetCode = savedTarget;
        settings.bmp = userBmp;
        if (pdf) {
            std::vector<std::string> pages;
            list_written_files(pages, *pagesBefore);
            return write_pages(state, settings, host, file, pages);
        }
        if (rc != kImagingWritten || !paths::is_file(state.workA))
            return imaging_failed(route, rc, "the imaging library could not read " + file.displaySource);
        file.currentSource = state.workA;
        break;
    }
    case 2:
        // IAX holds grey levels; IMG is written from the 16 VGA colours.
        if (savedTarget == kIaxCode || savedTarget == kImgCode) {
            if (!bitmap_command(savedTarget == kIaxCode ? "8g" : "vga", file.currentSource, state.workA))
                return RouteOutcome::failed("the bitmap library could not read " + file.displaySource);
            file.currentSource = state.workA;
        }
        break;
    case 3:
        return not_built(host, file, "a Tmgraphc or Tmhpgl pre-conversion");
    case 6:
        return not_built(host, file, "a Tmmisc, Tmdib or metafile pre-conversion");
    default:
        return RouteOutcome::failed("no route brings this source to the bitmap library");
    }
    return write_target(state, settings, file);
}

RouteOutcome route_bitmap_source(BatchState& state, Settings& settings, BatchHost& host, BatchFile& file) {
    if (file.sourceCode == kKpsCode)
        return RouteOutcome::failed("KIPS pictures are converted only to the bitmap library's formats");
    ImagingRoute route{state, settings, host, file.targetFolder, nullptr, {}, {}};
    std::string reason;

    if (!state.singleTarget) {
        if (!bitmap_convert(state.targetCode, settings, file.currentSource, state.workA, &reason))
            return RouteOutcome::failed(reason);
        file.currentSource = state.workA;
        const int rc = imaging_convert(route, file.currentSource, file.target, true);
        if (rc != kImagingWritten) return imaging_failed(route, rc, "the imaging library wrote nothing");
        return RouteOutcome::written();
    }

    // Single target: every selected file becomes a BMP in the temporary folder, the
    // imaging library builds the one target from that list, and the batch ends.
    std::vector<std::string> bmps;
    std::set<std::string> used;
    for (const std::string& entry : state.selection.paths) {
        std::string name = state.tempFolder + paths::base_name(entry) + ".bmp";
        // Two sources of one base name (a.iff, a.lbm) must not share a BMP.
        for (int n = 1; used.count(name); ++n)
            name = state.tempFolder + paths::base_name(entry) + "-" + std::to_string(n) + ".bmp";
        if (bitmap_convert(state.targetCode, settings, entry, name, &reason)) {
            used.insert(name);
            bmps.push_back(name);
        }
    }
    if (bmps.empty()) {
        state.selection.paths.resize(1);
        return RouteOutcome::failed(reason);
    }
    state.selection.paths = bmps;
    file.currentSource = bmps.front();
    const int rc = imaging_convert(route, file.currentSource, file.target, true);
    for (const auto& bmp : bmps) paths::remove_file(bmp);
    state.selection.paths.resize(1);
    if (rc != kImagingWritten) return imaging_failed(route, rc, "the imaging library wrote nothing");
    return RouteOutcome::written();
}

void register_bitmap_routes(RouteTable& table) {
    table.set(1, 2, "the bitmap library, then the imaging library", route_bitmap_source);
    table.set(2, kAnySourceRoute, "the bitmap library", route_bitmap_target);
}

}  // namespace tram
