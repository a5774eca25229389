#include "convert/routes/route_modern.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <utility>

#include "convert/batch/size_target.h"
#include "convert/engine/paths.h"
#include "convert/routes/picture_pipeline.h"
#include "tmgraph/memory_target.h"

namespace tram {
namespace {

const FormatCode kMiffCode = target_code(FormatId::Mif);

std::string work_file_name(const BatchState& state, const BatchFile& file, const char* suffix) {
    const std::string folder = state.tempFolder.empty() ? file.targetFolder : state.tempFolder;
    return paths::join(folder, paths::base_name(file.displaySource) + suffix);
}

// The route to an imaging-library target writes the file's picture as an uncompressed work
// file of the library's own format, whatever the user chose for MIFF targets; the batch's
// target and settings are given back after.
RouteOutcome source_to_work_file(BatchState& state, Settings& settings, BatchHost& host, const BatchFile& file,
                                 const std::string& output, const RouteTable& routes) {
    const RouteRow* row = routes.find(TargetRoute::Imaging, file.sourceRoute);
    if (!row) return RouteOutcome::failed("no route brings this source to the imaging library");
    BatchFile inner = file;
    inner.target = output;
    inner.targetRoute = TargetRoute::Imaging;
    const FormatCode target = std::exchange(state.targetCode, kMiffCode);
    const bool extractAll = std::exchange(state.extractAll, false);
    const MiffSettings userMiff = std::exchange(settings.miff, MiffSettings{});
    RouteOutcome made = row->run(state, settings, host, inner);
    state.targetCode = target;
    state.extractAll = extractAll;
    settings.miff = userMiff;
    return made;
}

// Two reasons in one line, either may be empty.
std::string joined(const std::string& a, const std::string& b) {
    if (a.empty()) return b;
    if (b.empty()) return a;
    return a + "; " + b;
}

}  // namespace

std::string dropped_text(const std::vector<std::string>& dropped) {
    std::string text;
    for (const std::string& d : dropped) text += (text.empty() ? "dropped: " : ", ") + d;
    return text;
}

namespace {

// One encoding of the picture into the target; quality < 0: the options' own.
tmmodern::WriteResult encode(const tmmodern::Picture& picture, ModernFormat format, const ModernTargetOptions& options,
                             const std::string& target, int quality) {
    switch (format) {
        case ModernFormat::Webp: {
            tmmodern::WebpOptions webp = options.webp;
            if (quality >= 0) webp.quality = quality;
            return tmmodern::write_webp(picture, webp, target);
        }
        case ModernFormat::Jxl: {
            tmmodern::JxlOptions jxl = options.jxl;
            if (quality >= 0) jxl.quality = quality;
            return tmmodern::write_jxl(picture, jxl, target);
        }
        case ModernFormat::Heic:
        case ModernFormat::Avif:
            break;
    }
    tmmodern::HeifOptions heif = options.heif;
    heif.codec = format == ModernFormat::Avif ? tmmodern::HeifCodec::Av1 : tmmodern::HeifCodec::Hevc;
    if (quality >= 0) heif.quality = quality;
    return tmmodern::write_heif(picture, heif, target);
}

int own_quality(ModernFormat format, const ModernTargetOptions& options) {
    switch (format) {
        case ModernFormat::Webp:
            return options.webp.quality;
        case ModernFormat::Jxl:
            return options.jxl.quality;
        case ModernFormat::Heic:
        case ModernFormat::Avif:
            break;
    }
    return options.heif.quality;
}

bool lossless(ModernFormat format, const ModernTargetOptions& options) {
    switch (format) {
        case ModernFormat::Webp:
            return options.webp.lossless;
        case ModernFormat::Jxl:
            return options.jxl.lossless;
        case ModernFormat::Heic:
        case ModernFormat::Avif:
            break;
    }
    return options.heif.lossless;
}

// The size target's row when the batch has one and the target takes a quality; a lossless
// target has no quality to give up.
const QualityOption* size_target_row(const BatchState& state, ModernFormat format, const ModernTargetOptions& options,
                                     const std::string& target) {
    if (!state.session || state.session->maxBytes <= 0 || lossless(format, options)) return nullptr;
    return quality_option(target);
}

}  // namespace

RouteOutcome write_modern_target(BatchState& state, Settings& settings, BatchHost& host, BatchFile& file,
                                 ModernFormat format, const ModernTargetOptions& options, const RouteTable& routes) {
    tmmodern::ReadResult picture;
    RouteOutcome made;
    if (file.sourceRoute == SourceRoute::Modern && !PicturePipeline(state, settings).hasUserSteps()) {
        // Tmmodern reads what it writes: nothing for the library to do.
        picture = tmmodern::read_picture(file.currentSource, modern_read_options(settings));
        if (!picture.ok) return RouteOutcome::failed(picture.error);
        made = {RouteStatus::Written, ""};
    } else if (file.sourceRoute == SourceRoute::Modern) {
        // The operations work on the library's pictures: the source becomes one it reads.
        made = modern_source_as_work_file(state, file, modern_read_options(settings), true);
        if (made.status != RouteStatus::Written) return made;
        file.sourceRoute = SourceRoute::Imaging;
        file.sourceCode = state.sourceCode = source_code(FormatId::Mif);
        const RouteOutcome read = made;
        made = write_modern_target(state, settings, host, file, format, options, routes);
        tmgraph::ForgetHandedBytes(file.currentSource);
        if (made.status == RouteStatus::Written) {
            made.reason = joined(read.reason, made.reason);
            for (const std::string& d : read.dropped)
                if (std::find(made.dropped.begin(), made.dropped.end(), d) == made.dropped.end())
                    made.dropped.push_back(d);
        }
        return made;
    } else if (std::optional<RouteOutcome> direct =
                   modern_source_in_memory(state, settings, host, file, format, &picture)) {
        if (direct->status != RouteStatus::Written) return *direct;
        made = std::move(*direct);
    } else {
        // The library's picture is kept in memory under the work file's name: no file is made.
        const std::string work = work_file_name(state, file, ".work.miff");
        tmgraph::KeepWriteInMemory(work);
        made = source_to_work_file(state, settings, host, file, work, routes);
        const std::string bytes = tmgraph::TakeWrittenBytes(work);
        paths::remove_file(work);
        if (made.status != RouteStatus::Written) return made;
        if (bytes.empty()) return RouteOutcome::failed("the imaging library wrote no picture");
        picture = tmmodern::read_work_bytes(bytes);
        if (!picture.ok)
            return RouteOutcome::failed("the imaging library's picture cannot be taken over: " + picture.error);
    }
    tmmodern::WriteResult written;
    std::string sizeWarning;
    const QualityOption* row = size_target_row(state, format, options, file.target);
    if (row) {
        // The size target: the highest quality whose file fits, as for JPEG.
        SizeWriter writer;
        writer.write = [&](int quality) -> std::optional<long long> {
            written = encode(picture.picture, format, options, file.target, quality);
            if (!written.ok) return std::nullopt;
            std::error_code ec;
            const auto bytes = std::filesystem::file_size(file.target, ec);
            if (ec) return std::nullopt;
            return static_cast<long long>(bytes);
        };
        const int start = own_quality(format, options) > 0 ? own_quality(format, options) : row->first;
        const SizeChoice choice = fit_to_size(file.target, state.session->maxBytes, start, *row, writer);
        note_size_choice(state, choice);
        if (choice.bytes == 0)
            return RouteOutcome::failed(written.error.empty() ? "it could not be encoded" : written.error);
        if (!choice.fits)
            sizeWarning = "it is " + size_text(choice.bytes) + ", over the size target of " +
                          size_text(state.session->maxBytes) + " even at quality " + std::to_string(choice.quality);
    } else {
        written = encode(picture.picture, format, options, file.target, -1);
    }
    if (!written.ok) return RouteOutcome::failed(written.error);
    std::vector<std::string> dropped = picture.dropped;
    for (const std::string& d : written.dropped)
        if (std::find(dropped.begin(), dropped.end(), d) == dropped.end()) dropped.push_back(d);
    return {RouteStatus::Written, joined(joined(made.reason, dropped_text(dropped)), sizeWarning), dropped};
}

RouteOutcome modern_source_as_work_file(BatchState& state, BatchFile& file, const tmmodern::ReadOptions& options,
                                        bool inMemory) {
    tmmodern::ReadResult picture = tmmodern::read_picture(file.currentSource, options);
    if (!picture.ok) return RouteOutcome::failed(picture.error);
    const std::string work = work_file_name(state, file, ".source.miff");
    if (inMemory) {
        std::string bytes, why;
        if (!tmmodern::work_file_bytes(picture.picture, &bytes, &why))
            return RouteOutcome::failed("its picture cannot be handed on: " + why);
        tmgraph::HandBytesToRead(work, std::move(bytes));
    } else if (tmmodern::WriteResult written = tmmodern::write_work_file(picture.picture, work); !written.ok) {
        return RouteOutcome::failed("its picture cannot be handed on: " + written.error);
    }
    file.currentSource = work;
    return {RouteStatus::Written, dropped_text(picture.dropped), picture.dropped};
}

namespace {

// A stored 0 stands for the value a new installation starts with: an installation from
// before these formats holds none of them.
int or_first(uint32_t stored, int first) { return stored == 0 ? first : int(stored); }

tmmodern::HeifOptions heif_options(const HeifSettings& s) {
    tmmodern::HeifOptions o;
    o.quality = or_first(s.quality, 60);
    o.speed = or_first(s.speed, 6);
    o.bitDepth = or_first(s.depth, 8);
    o.lossless = s.lossless != 0;
    o.alpha = s.dropAlpha == 0;
    // Two threads keep every core busy while the memory budget lets fewer files run than
    // there are cores, and halve the last file's time; libaom's row threads give a file
    // within 0.3 % of the single thread's.
    o.threads = 2;
    return o;
}

}  // namespace

tmmodern::ReadOptions modern_read_options(const Settings& settings) {
    tmmodern::ReadOptions read;
    read.rawBits = or_first(settings.cameraRaw.depth, 16);
    read.cameraWhiteBalance = settings.cameraRaw.daylight == 0;
    return read;
}

namespace {

RouteOutcome route_modern_target(BatchState& state, Settings& settings, BatchHost& host, BatchFile& file) {
    ModernTargetOptions options;
    options.webp.quality = or_first(settings.webp.quality, 80);
    options.webp.effort = or_first(settings.webp.effort, 4);
    options.webp.lossless = settings.webp.lossless != 0;
    options.webp.alpha = settings.webp.dropAlpha == 0;
    options.jxl.quality = or_first(settings.jxl.quality, 90);
    options.jxl.effort = or_first(settings.jxl.effort, 7);
    options.jxl.lossless = settings.jxl.lossless != 0;
    ModernFormat format;
    if (state.targetCode == target_code(FormatId::Webp)) {
        format = ModernFormat::Webp;
    } else if (state.targetCode == target_code(FormatId::Heic)) {
        format = ModernFormat::Heic;
        options.heif = heif_options(settings.heic);
    } else if (state.targetCode == target_code(FormatId::Avif)) {
        format = ModernFormat::Avif;
        options.heif = heif_options(settings.avif);
    } else if (state.targetCode == target_code(FormatId::Jxl)) {
        format = ModernFormat::Jxl;
    } else {
        return RouteOutcome::failed("Tmmodern writes no such format");
    }
    return write_modern_target(state, settings, host, file, format, options, default_routes());
}

// A source only Tmmodern reads goes on as its work file, by the route the imaging library's
// sources take to the target.
RouteOutcome route_modern_source(BatchState& state, Settings& settings, BatchHost& host, BatchFile& file) {
    // The imaging library's own targets read the picture from memory; the films and the
    // other routes may read the file by other means.
    const bool inMemory = file.targetRoute == TargetRoute::Imaging && state.targetCode != target_code(FormatId::Mpg) &&
                          state.targetCode != target_code(FormatId::MpegFilm);
    const RouteOutcome made = modern_source_as_work_file(state, file, modern_read_options(settings), inMemory);
    if (made.status != RouteStatus::Written) return made;
    file.sourceRoute = SourceRoute::Imaging;
    file.sourceCode = state.sourceCode = source_code(FormatId::Mif);
    const RouteRow* row = default_routes().find(file.targetRoute, file.sourceRoute);
    if (!row) return RouteOutcome::failed("no route writes this target from a picture");
    RouteOutcome outcome = row->run(state, settings, host, file);
    if (inMemory) tmgraph::ForgetHandedBytes(file.currentSource);
    if (outcome.status == RouteStatus::Written) outcome.reason = joined(made.reason, outcome.reason);
    return outcome;
}

}  // namespace

void register_modern_routes(RouteTable& table) {
    // Before the rows for any source: a modern source first becomes a picture the imaging
    // library reads. To today's formats it goes as the other sources do (write_modern_target).
    for (TargetRoute target : {TargetRoute::Imaging, TargetRoute::Bitmap, TargetRoute::Graph, TargetRoute::Rle,
                               TargetRoute::Hdf, TargetRoute::Misc, TargetRoute::Avi, TargetRoute::Cursor})
        table.set(target, SourceRoute::Modern, "Tmmodern, then the target's own route", route_modern_source);
    table.set(TargetRoute::Modern, SourceRoute::Modern, "Tmmodern's picture in memory, then Tmmodern",
              route_modern_target);
    table.set(TargetRoute::Modern, kAnySourceRoute, "the picture in memory, then Tmmodern", route_modern_target);
}

}  // namespace tram
