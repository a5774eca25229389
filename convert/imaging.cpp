#include "convert/imaging.h"

#include <chrono>
#include <cstring>
#include <thread>

#include "common/imaging_name.h"
#include "tmgraph/tmgraph.h"

namespace tram {
namespace {

constexpr FormatCode kGifCode = 24;
constexpr FormatCode kIcoSourceCode = 36;
constexpr bool is_mpeg(FormatCode code) { return code == 139 || code == 157; }

// The options this route interprets: the name, how many characters of it are compared,
// and the test its value must pass ('-' form only).
enum class Value { None, Text, Number, Geometry };
struct WalkOption {
    const char* name;
    std::size_t compared;
    Value value;
};
constexpr WalkOption kWalkOptions[] = {
    {"adjoin", 2, Value::None},     {"colors", 7, Value::Number},   {"colorspace", 7, Value::Text},
    {"delay", 3, Value::Number},    {"density", 3, Value::Geometry}, {"geometry", 2, Value::Geometry},
    {"interlace", 3, Value::Text},  {"monochrome", 4, Value::None}, {"page", 3, Value::Text},
    {"quality", 2, Value::Number},  {"size", 2, Value::Geometry},   {"transparent", 3, Value::Text},
};
// Options left to MogrifyImages whose value follows them. Their value is kept with them,
// never offered to ReadImage as an input: a comment or label text that names a file (or
// "logo:") would otherwise be read and added to the images.
constexpr const char* kValueOptions[] = {"compress", "compression", "comment", "label"};

const WalkOption* walk_option(const char* name) {
    for (const WalkOption& o : kWalkOptions) {
        const std::size_t length = std::strlen(o.name) + 1;  // the terminator counts
        const std::size_t n = o.compared < length ? o.compared : length;
        if (std::strncmp(name, o.name, n) == 0) return &o;
    }
    return nullptr;
}

bool takes_value(const char* name) {
    for (const char* o : kValueOptions)
        if (std::strcmp(name, o) == 0) return true;
    return false;
}

bool reads_as_number(const std::string& text) {
    char* end = nullptr;
    std::strtol(text.c_str(), &end, 10);
    return end != text.c_str();
}

int interlace_of(const std::string& value) {
    struct Row { const char* name; int code; };
    static constexpr Row kRows[] = {{"None", 1}, {"Line", 2}, {"Plane", 3}, {"Partition", 4}};
    for (const Row& r : kRows)
        if (tmgraph::Latin1Compare(value.c_str(), r.name) == 0) return r.code;
    return 0;
}

int colourspace_of(const std::string& value) {
    static constexpr const char* kNames[] = {"rgb",  "gray", "transparent", "ohta",
                                            "xyz",  "ycbcr", "ycc",        "yiq",
                                            "ypbpr", "yuv",  "cmyk",       "srgb"};
    for (int i = 0; i < 12; ++i)
        if (tmgraph::Latin1Compare(value.c_str(), kNames[i]) == 0) return i + 1;
    return 0;
}

// Sets the image-info field of an interpreted option; false when its value fails.
bool apply_field(tmgraph::ImageInfo& info, const WalkOption& o, char sign, const std::string* value) {
    const std::string name = o.name;
    const bool minus = sign == '-';
    if (name == "adjoin") info.adjoin = minus;
    else if (name == "monochrome") info.monochrome = minus;
    else if (name == "delay") info.delay.clear();
    else if (name == "density") info.density.clear();
    else if (name == "interlace") info.interlace = 1;
    else if (name == "page") info.page.clear();
    else if (name == "quality") info.quality = 75;
    else if (name == "size") info.size.clear();
    if (!minus || o.value == Value::None) return true;
    if (value == nullptr) return false;
    if (o.value == Value::Number && !reads_as_number(*value)) return false;
    if (o.value == Value::Geometry && !tmgraph::IsGeometry(value->c_str())) return false;
    if (name == "colorspace") info.colorspace = colourspace_of(*value);
    else if (name == "delay") info.delay = tmgraph::PostscriptGeometry(value->c_str());
    else if (name == "density") info.density = *value;
    else if (name == "interlace") info.interlace = interlace_of(*value);
    else if (name == "page") info.page = tmgraph::PostscriptGeometry(value->c_str());
    else if (name == "quality") info.quality = std::atoi(value->c_str());
    else if (name == "size") info.size = *value;
    return true;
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

int unreadable(ImagingRoute& route, const std::string& lastTried, const std::string& source) {
    route.reason = tmgraph::LastError();
    if (route.batch.selection.count() < 2) {
        BoxAnswer a = route.host.message(unreadable_single_text(lastTried), BoxIcon::Error,
                                         BoxButtons::OkCancel, BoxOwner::Progress);
        return a == BoxAnswer::Cancel ? kImagingCancel : kImagingNothing;
    }
    BoxAnswer a = route.host.message(unreadable_batch_text(source), BoxIcon::Error, BoxButtons::YesNo,
                                     BoxOwner::Progress);
    if (a == BoxAnswer::No) route.batch.selection.paths.clear();  // count 0 ends the batch
    return kImagingNothing;
}

// The one picture a single-picture target takes from a multi-picture source: the first
// (the picture a viewer shows; for a layered PSD the composite), for an icon the largest.
tmgraph::Image* picture_for_one_file(tmgraph::Image* images, FormatCode sourceCode) {
    if (sourceCode != kIcoSourceCode) return images;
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
    if (route.batch.sourceCode != kGifCode) {
        mpeg_encode(route.settings, route.batch, targetPath,
                    static_cast<unsigned>(route.batch.selection.count()), encoder);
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

}  // namespace

std::string unreadable_single_text(const std::string& path) {
    return "The file " + path + " cannot be read by Tramorine";
}
std::string unreadable_batch_text(const std::string& path) {
    return "The file " + path + " cannot be read by Tramorine.\nDo you wish to continue ?";
}

int imaging_convert(ImagingRoute& route, const std::string& sourcePath, const std::string& targetPath,
                    bool reportProgress) {
    route.reason.clear();
    route.warning.clear();
    // Pixel caches and whatever the library leaves go with the batch's work folder.
    tmgraph::SetTemporaryFolder(route.batch.tempFolder);
    if (is_mpeg(route.batch.targetCode)) return mpeg_target(route, sourcePath, targetPath);

    tmgraph::ImageInfo info;
    tmgraph::GetImageInfo(&info);
    info.interlace = 1;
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
    info.pngText = f.pngText;
    info.title = route.batch.documentTitle;
    return run_imaging_vector(route, built.args, info, sourcePath, reportProgress);
}

int run_imaging_vector(ImagingRoute& route, ArgVector& args, tmgraph::ImageInfo& info,
                       const std::string& sourcePath, bool reportProgress) {
    char** argv = args.argv();
    const int n = args.count();
    Progress progress(route.host, reportProgress);
    progress.send(40);

    tmgraph::Image* images = nullptr;
    std::string lastTried = sourcePath;
    int stepFirst = 1, lastConsumed = 0;
    for (int i = 1; i <= n - 2;) {
        stepFirst = i;
        const std::string& e = args[i];
        if (e.size() < 2 || (e[0] != '-' && e[0] != '+')) {
            info.filename = e;
            lastTried = imaging_file_of(e);
            tmgraph::Image* read = tmgraph::ReadImage(&info);
            if (read != nullptr) {
                if (!tmgraph::LastWarning().empty()) route.warning = tmgraph::LastWarning();
                route.batch.multiFrameCount = static_cast<int>(tmgraph::GetImageListLength(read));
                tmgraph::MogrifyImages(&info, i, argv, &read);
                images = tmgraph::AppendImageList(images, read);
            }
            lastConsumed = i++;
            continue;
        }
        const char sign = e[0];
        const char* name = e.c_str() + 1;
        if (const WalkOption* o = walk_option(name)) {
            const bool wantsValue = sign == '-' && o->value != Value::None;
            const std::string* value = wantsValue && i + 1 <= n - 2 ? &args[i + 1] : nullptr;
            if (!apply_field(info, *o, sign, value)) {
                if (images) tmgraph::DestroyImage(images);
                route.reason = "the option " + e + " has no valid value";
                return kImagingNothing;
            }
            i += wantsValue ? 2 : 1;
        } else {
            i += sign == '-' && takes_value(name) && i + 1 <= n - 2 ? 2 : 1;
        }
        lastConsumed = i - 1;
    }
    if (images == nullptr) return unreadable(route, lastTried, sourcePath);

    progress.send(50);
    const std::string& first = args[stepFirst];
    if (first.size() > 2 && (first[0] == '-' || first[0] == '+'))
        tmgraph::MogrifyImages(&info, lastConsumed, argv, &images);

    progress.send(55);
    const std::string& output = args[n - 1];
    info.filename = output;
    tmgraph::SetImageInfo(&info, 1);
    bool written = false, failed = false;
    // Frames written one by one under one name would replace each other, leaving the last.
    tmgraph::Image* only = !info.adjoin && !tmgraph::NamesEachScene(output)
                               ? picture_for_one_file(images, route.batch.sourceCode)
                               : nullptr;
    std::size_t scene = 0;
    for (tmgraph::Image* p = images; p != nullptr; p = tmgraph::NextImage(p)) {
        tmgraph::SetImageFileName(p, output);
        tmgraph::SetImageScene(p, scene++);
        if (!info.adjoin && (only == nullptr || p == only))
            (tmgraph::WriteImage(&info, p) ? written : failed) = true;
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
