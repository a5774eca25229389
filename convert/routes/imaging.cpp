#include "convert/routes/imaging.h"
#include "convert/batch/plain_reason.h"
#include "convert/batch/size_target_imaging.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "common/imaging_name.h"
#include "convert/routes/imaging_pdf.h"
#include "convert/routes/imaging_reduce.h"
#include "convert/routes/imaging_several.h"
#include "convert/routes/imaging_strips.h"
#include "convert/routes/picture_pipeline.h"
#include "tmgraph/tmgraph.h"

namespace tram {
namespace {
constexpr bool is_mpeg(FormatCode code) {
    return code == target_code(FormatId::MpegFilm) || code == target_code(FormatId::Mpg);
}
// Sources drawn by Ghostscript: AI, EPS, EPSI, EPT, PDF and PostScript.
constexpr bool is_page_source(FormatCode code) {
    for (FormatId id : {FormatId::Ai, FormatId::Eps, FormatId::Epi, FormatId::Ept, FormatId::Pdf, FormatId::Ps})
        if (code == source_code(id)) return true;
    return false;
}

class Progress {
public:
    Progress(BatchHost& host, bool report) : host_(host), report_(report) {}
    void send(int percent) {
        if (ProgressDialog* p = host_.progress(); p != nullptr && report_) p->command(kCmdFileProgress, percent);
    }

private:
    BatchHost& host_;
    bool report_;
};

bool is_count(const std::string& text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); });
}

// A path in the batch's work folder stands for the user's file it was made from: the user
// never saw the work file and cannot find it.
std::string shown(const ImagingRoute& route, const std::string& path) {
    const std::string& work = route.batch.tempFolder;
    const std::string file = imaging_file_of(path);
    if (route.userSource.empty() || work.empty() || file.compare(0, work.size(), work) != 0) return path;
    return route.userSource;
}

int unreadable(ImagingRoute& route, const std::string& lastTried, const std::string& source) {
    route.reason = tmgraph::LastError();
    const std::string tried = imaging_file_of(lastTried);
    if (const std::string user = shown(route, tried); user != tried)
        for (size_t at = route.reason.find(tried); at != std::string::npos;
             at = route.reason.find(tried, at + user.size()))
            route.reason.replace(at, tried.size(), user);
    if (route.batch.selection.count() < 2) {
        BoxAnswer a = route.host.message(unreadable_single_text(shown(route, lastTried)), BoxIcon::Error,
                                         BoxButtons::OkCancel, BoxOwner::Progress);
        return a == BoxAnswer::Cancel ? kImagingCancel : kImagingNothing;
    }
    BoxAnswer a = route.host.message(unreadable_batch_text(shown(route, source), route.reason), BoxIcon::Error,
                                     BoxButtons::SkipOrStop, BoxOwner::Progress);
    if (a == BoxAnswer::No) route.batch.selection.paths.clear();  // count 0 ends the batch
    return kImagingNothing;
}

// The one picture a single-picture target takes from a multi-picture source: the first
// (the picture a viewer shows; for a layered PSD the composite), for an icon the largest.
tmgraph::Image* picture_for_one_file(tmgraph::Image* images, FormatCode sourceCode) {
    if (sourceCode != source_code(FormatId::Ico)) return images;
    tmgraph::Image* best = images;
    std::size_t bestArea = 0;
    for (tmgraph::Image* p = images; p != nullptr; p = tmgraph::NextImage(p)) {
        const std::size_t area = tmgraph::ImageColumns(p) * tmgraph::ImageRows(p);
        if (area > bestArea) best = p, bestArea = area;
    }
    return best;
}

int mpeg_target(ImagingRoute& route, const std::string& sourcePath, const std::string& targetPath) {
    MpegEncoder& encoder = route.encoder ? *route.encoder : tmmpeg_encoder();
    if (route.batch.sourceCode != source_code(FormatId::Gif)) {
        mpeg_encode(route.settings, route.batch, targetPath, static_cast<unsigned>(route.batch.selection.count()),
                    encoder);
        return kImagingNothing;
    }
    tmgraph::ImageInfo info;
    tmgraph::GetImageInfo(&info);
    info.filename = imaging_name("", sourcePath);
    tmgraph::Image* images = tmgraph::ReadImage(&info);
    if (images == nullptr) return kImagingNothing;
    const auto frames = static_cast<unsigned>(tmgraph::GetImageListLength(images));
    tmgraph::DestroyImage(images);
    if (mpeg_encode(route.settings, route.batch, targetPath, frames, encoder) == 0) return kImagingNothing;
    const std::string folder = frames_folder(route.batch);
    for (unsigned i = 0; i <= frames; ++i) std::remove(mpeg_frame_name(folder, i).c_str());
    return kImagingNothing;
}

// A picture beyond what the library keeps in memory, to a target the band writers serve:
// converted band by band. nullopt: the library route is the one to take.
std::optional<int> by_strips(ImagingRoute& route, const std::string& sourcePath, const std::string& targetPath,
                             Progress& progress) {
    std::optional<tmgraph::StripTarget> target = strip_target(route.batch, route.settings);
    // Bands are written once: a size target needs the picture whole.
    if (size_target_for(route.batch, targetPath)) return std::nullopt;
    if (!target || !tmgraph::WantsStrips(sourcePath)) return std::nullopt;
    target->path = targetPath;
    target->upright = !route.settings.root.keepOrientation;
    progress.send(40);
    const tmgraph::StripResult result =
        tmgraph::ConvertByStrips(sourcePath, *target, [&](int percent) { progress.send(40 + percent * 60 / 100); });
    if (result == tmgraph::StripResult::NotApplicable) return std::nullopt;
    if (result == tmgraph::StripResult::Failed) {
        route.reason = tmgraph::LastError();
        if (const std::string user = shown(route, sourcePath); user != sourcePath)
            for (size_t at = route.reason.find(sourcePath); at != std::string::npos;
                 at = route.reason.find(sourcePath, at + user.size()))
                route.reason.replace(at, sourcePath.size(), user);
        return kImagingNothing;
    }
    if (!tmgraph::LastWarning().empty()) route.warning = tmgraph::LastWarning();
    route.dropped = tmgraph::LastDropped();
    route.batch.multiFrameCount = 1;
    return kImagingWritten;
}

}  // namespace

std::string unreadable_single_text(const std::string& path) {
    return "The file " + path + " cannot be read by Tramorine";
}
std::string unreadable_batch_text(const std::string& path, const std::string& reason) {
    std::string text = "The file " + path + " cannot be read by Tramorine.";
    if (!reason.empty()) text += "\n" + reason;
    return text + "\nDo you wish to continue ?";
}

int imaging_convert(ImagingRoute& route, const std::string& sourcePath, const std::string& targetPath,
                    bool reportProgress) {
    route.reason.clear();
    route.warning.clear();
    route.dropped.clear();
    // Pixel caches and whatever the library leaves go with the batch's work folder.
    tmgraph::SetTemporaryFolder(route.batch.tempFolder);
    if (is_mpeg(route.batch.targetCode)) return mpeg_target(route, sourcePath, targetPath);
    // Band by band only as stored: the operations need the whole picture.
    if (!PicturePipeline(route.batch, route.settings).hasUserSteps()) {
        Progress progress(route.host, reportProgress);
        if (std::optional<int> done = by_strips(route, sourcePath, targetPath, progress)) return *done;
        // A PDF of a picture too big for the library: by bands into our PDF writer.
        if (std::optional<int> done = pdf_by_bands(route, sourcePath, targetPath,
                                                   [&](int percent) { progress.send(40 + percent * 60 / 100); }))
            return *done;
        // Several sources into one TIFF, DCX or GIF with a big picture among them: one picture at a time.
        if (std::optional<int> done = several_by_bands(route, sourcePath, targetPath,
                                                       [&](int percent) { progress.send(40 + percent * 60 / 100); }))
            return *done;
    }
    // A big picture with operations that make it smaller: reduced while it is decoded by
    // bands, then read from memory below.
    bool reduced = false;
    {
        Progress progress(route.host, reportProgress);
        if (std::optional<int> done =
                reduce_by_bands(route, sourcePath, [&](int percent) { progress.send(percent * 40 / 100); }))
            return *done;
        reduced = handed_picture(reduced_picture_name(sourcePath)) != nullptr;
    }

    tmgraph::ImageInfo info;
    tmgraph::GetImageInfo(&info);
    info.interlace = 1;
    if (is_page_source(route.batch.sourceCode)) {
        const std::string dpi = std::to_string(route.settings.root.pageDpi ? route.settings.root.pageDpi : 150);
        info.density = dpi + "x" + dpi;
    }
    ImagingArgsInput in;
    in.targetCode = route.batch.targetCode;
    in.extractAll = route.batch.extractAll;
    in.singleTarget = route.batch.singleTarget;
    in.sourcePath = sourcePath;
    in.seriesBase = series_base(route.batch, sourcePath);
    in.targetPath = targetPath;
    in.targetFolder = route.targetFolder;
    in.tempFolder = frames_folder(route.batch);
    in.selection = &route.batch.selection.paths;
    in.overrides = route.batch.overrides;
    in.settings = &route.settings;
    ImagingArgs built = build_imaging_args(in, route.namer ? route.namer : library_colour_namer());
    const ImagingFields& f = built.fields;
    if (f.compression) info.compression = *f.compression;
    if (f.clearAdjoin) info.adjoin = false;
    if (f.monochrome) info.monochrome = true;
    info.copyright = f.copyright;
    info.artist = f.artist;
    info.centreOnPage = f.centreOnPage;
    info.keepOrientation = route.settings.root.keepOrientation != 0;
    info.pngText = f.pngText;
    info.title = route.batch.documentTitle;
    // A PDF whose pictures no step changes takes a JPEG's data as it is (Flate compression
    // chosen, the first value): nothing decoded, nothing encoded again.
    const FormatCode to = route.batch.targetCode;
    info.jpegAsStream = (to == target_code(FormatId::Pdf) || to == target_code(FormatId::Epdf)) &&
                        route.settings.pdf.compression == 1 &&
                        !PicturePipeline(route.batch, route.settings).hasUserSteps();
    const int result = run_imaging_vector(route, built.args, info, sourcePath, reportProgress);
    if (reduced) forget_handed_picture(reduced_picture_name(sourcePath));
    return result;
}

int run_imaging_vector(ImagingRoute& route, ArgVector& args, tmgraph::ImageInfo& info, const std::string& sourcePath,
                       bool reportProgress) {
    char** argv = args.argv();
    const int n = args.count();
    Progress progress(route.host, reportProgress);
    progress.send(40);
    PicturePipeline pipeline(route.batch, route.settings);
    if (!pipeline.error().empty()) {
        route.reason = pipeline.error();
        return kImagingNothing;
    }

    tmgraph::Image* images = nullptr;
    std::string lastTried = sourcePath;
    std::vector<std::string> leftOut;
    int stepFirst = 1, lastConsumed = 0;
    for (int i = 1; i <= n - 2;) {
        stepFirst = i;
        const std::string& e = args[i];
        if (e.size() < 2 || (e[0] != '-' && e[0] != '+')) {
            info.filename = e;
            lastTried = imaging_file_of(e);
            // A JPEG that the operations make smaller is decoded at the DCT scale they allow.
            const std::string fullSize = info.reducedSize;
            if (std::string reduced = pipeline.reducedSize(lastTried); !reduced.empty()) info.reducedSize = reduced;
            const DecodedPicture* inMemory = handed_picture(lastTried);
            tmgraph::Image* read =
                inMemory ? tmgraph::ImageFromPixels(*inMemory, lastTried) : tmgraph::ReadImage(&info);
            info.reducedSize = fullSize;
            if (read != nullptr) {
                if (!tmgraph::LastWarning().empty()) route.warning = tmgraph::LastWarning();
                route.batch.multiFrameCount = static_cast<int>(tmgraph::GetImageListLength(read));
                if (std::string why; !tmgraph::IsJpegStream(read) && !pipeline.apply(&read, &why)) {
                    tmgraph::DestroyImage(read);
                    if (images) tmgraph::DestroyImage(images);
                    route.reason = why;
                    return kImagingNothing;
                }
                tmgraph::MogrifyImages(&info, i, argv, &read);
                images = tmgraph::AppendImageList(images, read);
            } else {
                // One of several sources of one target: the others are still written, but
                // the line says which was left out and why.
                const std::string who = shown(route, lastTried);
                leftOut.push_back(who + " (" + plain_reason(tmgraph::LastError(), who) + ")");
            }
            lastConsumed = i++;
            continue;
        }
        // Options before an input set the record; the others wait for MogrifyImages, their
        // value kept with them, never offered to ReadImage as an input: a comment or label
        // text that names a file (or "logo:") would otherwise be read and added.
        const char sign = e[0];
        const char* name = e.c_str() + 1;
        if (const tmgraph::Option* o = tmgraph::FindRecordOption(name)) {
            const bool wantsValue = sign == '-' && o->value != tmgraph::OptionValue::None;
            const char* value = wantsValue && i + 1 <= n - 2 ? args[i + 1].c_str() : nullptr;
            if (!tmgraph::SetRecordOption(&info, *o, sign, value)) {
                if (images) tmgraph::DestroyImage(images);
                route.reason = "the option " + e + " has no valid value";
                return kImagingNothing;
            }
            i += wantsValue ? 2 : 1;
        } else {
            const tmgraph::Option* later = tmgraph::FindOption(name);
            // "-loop" may be followed by its count, which is no source either.
            const bool countFollows =
                sign == '-' && std::strcmp(name, "loop") == 0 && i + 1 <= n - 2 && is_count(args[i + 1]);
            const bool takesValue = countFollows || (later && later->value != tmgraph::OptionValue::None);
            i += sign == '-' && takesValue && i + 1 <= n - 2 ? 2 : 1;
        }
        lastConsumed = i - 1;
    }
    if (images == nullptr) return unreadable(route, lastTried, sourcePath);
    pipeline.finish();
    if (!leftOut.empty()) {
        std::string text = "left out of the target, unreadable: ";
        for (std::size_t k = 0; k < leftOut.size(); ++k) text += (k ? "; " : "") + leftOut[k];
        route.warning = route.warning.empty() ? text : route.warning + "; " + text;
    }

    progress.send(50);
    const std::string& first = args[stepFirst];
    if (first.size() > 2 && (first[0] == '-' || first[0] == '+'))
        tmgraph::MogrifyImages(&info, lastConsumed, argv, &images);

    progress.send(55);
    const std::string& output = args[n - 1];
    forget_handed_picture(imaging_file_of(output));
    info.filename = output;
    tmgraph::SetImageInfo(&info, 1);
    bool written = false, failed = false;
    // Frames written one by one under one name would replace each other, leaving the last.
    tmgraph::Image* only = !info.adjoin && !tmgraph::NamesEachScene(output)
                               ? picture_for_one_file(images, route.batch.sourceCode)
                               : nullptr;
    // A size target: the one picture is encoded until it fits.
    if (const QualityOption* row = size_target_for(route.batch, output);
        row && !info.adjoin && tmgraph::GetImageListLength(images) == 1) {
        written = write_within_size(route, info, &images, output, asked_quality(args), *row);
        failed = !written;
    }
    std::size_t scene = 0;
    for (tmgraph::Image* p = written || failed ? nullptr : images; p != nullptr; p = tmgraph::NextImage(p)) {
        tmgraph::SetImageFileName(p, output);
        tmgraph::SetImageScene(p, scene++);
        if (!info.adjoin && (only == nullptr || p == only)) (tmgraph::WriteImage(&info, p) ? written : failed) = true;
    }
    progress.send(60);
    if (info.adjoin) (tmgraph::WriteImage(&info, images) ? written : failed) = true;
    if (failed) route.reason = tmgraph::LastError();
    tmgraph::DestroyImage(images);
    // The full bar stays in sight until the next file moves it: no pause here.
    progress.send(100);
    return written ? kImagingWritten : kImagingNothing;
}

}  // namespace tram
