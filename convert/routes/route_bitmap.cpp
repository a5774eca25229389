// The chains through the bitmap library: TargetRoute 2 (the source is brought to a
// picture the bitmap library reads, then the bitmap library writes the target) and
// TargetRoute 1 from SourceRoute 2 (the bitmap library makes a BMP the imaging library
// reads).
#include <cstdio>
#include <set>
#include <utility>

#include "convert/routes/imaging.h"
#include "convert/batch/naming.h"
#include "convert/engine/paths.h"
#include "convert/routes/route_bitmap.h"
#include "convert/routes/route_chain.h"
#include "convert/routes/route_misc.h"

namespace tram {
namespace {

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
    if (state.targetCode == target_code(FormatId::Ico) && !paths::is_file(file.target))
        return RouteOutcome::failed("the icon writer could not write " + file.target);
    return RouteOutcome::written();
}

// PDF sources, and any source with the extract-all flag: every page the imaging library wrote
// for it becomes one target "<folder>/<series base><number><ext>", numbered from 0 in name order.
RouteOutcome write_pages(BatchState& state, const Settings& settings, BatchHost& host, const BatchFile& file,
                         const std::vector<std::string>& pages) {
    if (pages.empty()) return RouteOutcome::failed("the imaging library wrote no page");
    const std::string base = series_base(state, file.displaySource);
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

namespace {

// A colour-count code the imaging library reduces to (2, 16, 256), else 255 (true colour).
uint32_t reduced_colours(uint32_t code) { return code == 2 || code == 16 || code == 256 ? code : 255; }

// The imaging library writes output as a BMP of the depth the target takes. KIPS holds
// only 8-bit pictures, so it gets 256 colours as IAX does: a 24-bit BMP could never pass
// the bitmap library's depth test. IFF and LBM get the colours chosen for them, so the
// bitmap library writes that many bit planes; a 256-colour icon gets its size and the
// library's quantiser, whose palette the icon writer then keeps. The user's BMP options
// and the target FormatCode are given back afterwards, so that a later BMP target is
// written as configured.
// Given a seriesFolder, every picture of input goes there as a numbered BMP (the
// extract-all flag is kept); else the one output. warning, when given, receives what the
// decoder warned about in a source it still read.
int imaging_to_bmp(BatchState& state, Settings& settings, BatchHost& host, const BatchFile& file,
                   const std::string& input, const std::string& output, bool report, std::string* reason,
                   const std::string& seriesFolder = {}, std::string* warning = nullptr) {
    const FormatCode target = state.targetCode;
    const bool extractAll = std::exchange(state.extractAll, !seriesFolder.empty() && state.extractAll);
    const BmpSettings userBmp = settings.bmp;
    settings.bmp.width = 0;
    if (target == target_code(FormatId::Iax) || target == source_code(FormatId::Kps)) {
        settings.bmp.nbcolors = 256;
    } else if (target == target_code(FormatId::Img)) {
        settings.bmp.nbcolors = 2;
        settings.bmp.compress = 0;
    } else if (target == target_code(FormatId::Iff) || target == target_code(FormatId::Lbm)) {
        settings.bmp.nbcolors =
            reduced_colours(target == target_code(FormatId::Iff) ? settings.iff.nbcolors : settings.lbm.nbcolors);
        settings.bmp.compress = 0;
    } else if (target == target_code(FormatId::Ico) && settings.ico.nbcolors == 256) {
        settings.bmp.nbcolors = 256;
        settings.bmp.compress = 0;
        settings.bmp.width = settings.bmp.height = icon_size(settings.ico.size);
    } else {
        settings.bmp.nbcolors = 255;
    }
    state.targetCode = target_code(FormatId::Bmp);
    ImagingRoute route{state, settings, host, seriesFolder.empty() ? file.targetFolder : seriesFolder, nullptr, {}, {}};
    route.userSource = file.displaySource;
    const int rc = imaging_convert(route, input, output, report);
    state.extractAll = extractAll;
    state.targetCode = target;
    settings.bmp = userBmp;
    if (warning) *warning = route.warning;
    if ((rc != kImagingWritten || !paths::is_file(output)) && reason)
        *reason = imaging_failed(route, rc, "the imaging library could not read " + file.displaySource).reason;
    return rc;
}

// The current source, which the imaging library reads, becomes work file A; a decoder's
// warning comes back as the reason of the written outcome.
RouteOutcome bmp_as_current(BatchState& state, Settings& settings, BatchHost& host, BatchFile& file) {
    std::string reason, warning;
    if (imaging_to_bmp(state, settings, host, file, file.currentSource, state.workA, true, &reason, {}, &warning) !=
            kImagingWritten ||
        !paths::is_file(state.workA))
        return RouteOutcome::failed(reason);
    file.currentSource = state.workA;
    return {RouteStatus::Written, warning};
}

// FLC and FLI animations: every frame Tmmisc writes, 1 to n, becomes a BMP and then the
// target "<target folder>/<target base>.%04d<ext>" of its number. Frame n is converted as
// well: the frames are counted from 1, so n is the last one, not one past it.
RouteOutcome write_frames(BatchState& state, Settings& settings, BatchHost& host, BatchFile& file) {
    std::vector<std::string> frames;
    RouteOutcome got = flc_frame_files(state, host, file, frames);
    if (got.status != RouteStatus::Written) return got;
    RouteOutcome outcome = frames_to_targets(
        host, file, frames, ".", 1, "%04d", [&](const std::string& frame, const std::string& target, std::string& why) {
            const std::string bmp = paths::join(paths::folder_of(frame), paths::base_name(frame) + ".work.bmp");
            const int rc = imaging_to_bmp(state, settings, host, file, frame, bmp, false, &why);
            const bool written = rc == kImagingWritten && bitmap_convert(state.targetCode, settings, bmp, target, &why);
            paths::remove_file(bmp);
            return FrameResult{written, rc};
        });
    state.multiFrameCount = int(frames.size());
    if (outcome.status == RouteStatus::Written && outcome.reason.empty()) outcome.reason = got.reason;
    return outcome;
}

}  // namespace

RouteOutcome route_bitmap_target(BatchState& state, Settings& settings, BatchHost& host, BatchFile& file) {
    const FormatCode target = state.targetCode;
    RouteOutcome ready = RouteOutcome::written();  // what made the current source, when a step did
    switch (file.sourceRoute) {
        case SourceRoute::Imaging: {
            // The imaging library's icon writer keeps a picture's transparency as the mask.
            if (target == target_code(FormatId::Ico) && file.sourceCode != source_code(FormatId::Pdf) &&
                !state.extractAll)
                return imaging_to(state, settings, host, file, file.currentSource, file.target, true);
            if (file.sourceCode != source_code(FormatId::Pdf) && !state.extractAll) {
                ready = bmp_as_current(state, settings, host, file);
                if (ready.status != RouteStatus::Written) return ready;
                break;
            }
            // Every page (or picture) the imaging library writes for this source, into the work
            // folder: beside the targets they could replace (and then remove) files of the user's.
            state.extractAll = true;
            const std::string pagesFolder = state.tempFolder.empty() ? file.targetFolder : state.tempFolder;
            const FolderSnapshot before =
                FolderSnapshot::take(pagesFolder, series_base(state, file.currentSource), "*.bmp");
            imaging_to_bmp(state, settings, host, file, file.currentSource, state.workA, true, nullptr, pagesFolder);
            std::vector<std::string> pages;
            list_written_files(pages, before);
            return write_pages(state, settings, host, file, pages);
        }
        case SourceRoute::Bitmap:
            // IAX holds grey levels; IMG is written from the 16 VGA colours.
            if (target == target_code(FormatId::Iax) || target == target_code(FormatId::Img)) {
                if (!bitmap_command(
                        target == target_code(FormatId::Iax) ? tmgraphb::ColourMode::Grey8 : tmgraphb::ColourMode::Vga,
                        file.currentSource, state.workA))
                    return RouteOutcome::failed("the bitmap library could not read " + file.displaySource);
                file.currentSource = state.workA;
            }
            break;
        case SourceRoute::Graph: {
            // Tmgraphc or Tmhpgl makes a netpbm picture, the imaging library the BMP.
            RouteOutcome pre =
                legacy_preconvert(real_chain_companions(), state, settings, file, TargetRoute::Bitmap, true);
            if (pre.status != RouteStatus::Written) return pre;
            ready = bmp_as_current(state, settings, host, file);
            if (ready.status != RouteStatus::Written) return ready;
            break;
        }
        case SourceRoute::Misc: {
            if (file.sourceCode == source_code(FormatId::Flc)) return write_frames(state, settings, host, file);
            // Tmmisc or the metafile renderer makes a picture, the imaging library the BMP.
            RouteOutcome pre = misc_preconvert(state, settings, host, file);
            if (pre.status != RouteStatus::Written) return pre;
            ready = bmp_as_current(state, settings, host, file);
            if (ready.status != RouteStatus::Written) return ready;
            break;
        }
        default:
            return RouteOutcome::failed("no route brings this source to the bitmap library");
    }
    // A picture decoded as far as its file goes is written, and says so.
    RouteOutcome outcome = write_target(state, settings, file);
    if (outcome.status == RouteStatus::Written && outcome.reason.empty()) outcome.reason = ready.reason;
    return outcome;
}

RouteOutcome route_bitmap_source(BatchState& state, Settings& settings, BatchHost& host, BatchFile& file) {
    if (file.sourceCode == source_code(FormatId::Kps))
        return RouteOutcome::failed("KIPS pictures are converted only to the bitmap library's formats");
    ImagingRoute route{state, settings, host, file.targetFolder, nullptr, {}, {}};
    route.userSource = file.displaySource;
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
        std::string name = paths::join(state.tempFolder, paths::base_name(entry) + ".bmp");
        // Two sources of one base name (a.iff, a.lbm) must not share a BMP.
        for (int n = 1; used.count(name); ++n)
            name = paths::join(state.tempFolder, paths::base_name(entry) + "-" + std::to_string(n) + ".bmp");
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
    table.set(TargetRoute::Imaging, SourceRoute::Bitmap, "the bitmap library, then the imaging library",
              route_bitmap_source);
    table.set(TargetRoute::Bitmap, kAnySourceRoute, "the bitmap library", route_bitmap_target);
}

}  // namespace tram
