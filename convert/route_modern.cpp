#include "convert/route_modern.h"

#include <algorithm>
#include <utility>

#include "convert/paths.h"

namespace tram {
namespace {

constexpr FormatCode kMiffCode = 127;

std::string work_file_name(const BatchState& state, const BatchFile& file, const char* suffix) {
    const std::string folder = state.tempFolder.empty() ? file.targetFolder : state.tempFolder;
    return paths::join(folder, paths::base_name(file.displaySource) + suffix);
}

constexpr TargetRoute kImagingTarget = 1;

// The route to an imaging-library target writes the file's picture as an uncompressed work
// file of the library's own format, whatever the user chose for MIFF targets; the batch's
// target and settings are given back after.
RouteOutcome source_to_work_file(BatchState& state, Settings& settings, BatchHost& host, const BatchFile& file,
                                 const std::string& output, const RouteTable& routes) {
    const RouteRow* row = routes.find(kImagingTarget, file.sourceRoute);
    if (!row) return RouteOutcome::failed("no route brings this source to the imaging library");
    BatchFile inner = file;
    inner.target = output;
    inner.targetRoute = kImagingTarget;
    const FormatCode target = std::exchange(state.targetCode, kMiffCode);
    const bool extractAll = std::exchange(state.extractAll, false);
    const MiffSettings userMiff = std::exchange(settings.miff, MiffSettings{});
    RouteOutcome made = row->run(state, settings, host, inner);
    state.targetCode = target;
    state.extractAll = extractAll;
    settings.miff = userMiff;
    if (made.status == RouteStatus::Written && !paths::is_file(output))
        return RouteOutcome::failed("the imaging library wrote no picture");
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

RouteOutcome write_modern_target(BatchState& state, Settings& settings, BatchHost& host, BatchFile& file,
                                 ModernFormat format, const ModernTargetOptions& options,
                                 const RouteTable& routes) {
    const std::string work = work_file_name(state, file, ".work.miff");
    RouteOutcome made = source_to_work_file(state, settings, host, file, work, routes);
    if (made.status != RouteStatus::Written) {
        paths::remove_file(work);
        return made;
    }
    tmmodern::ReadResult picture = tmmodern::read_work_file(work);
    paths::remove_file(work);
    if (!picture.ok)
        return RouteOutcome::failed("the imaging library's picture cannot be taken over: " + picture.error);
    tmmodern::WriteResult written;
    switch (format) {
        case ModernFormat::Webp:
            written = tmmodern::write_webp(picture.picture, options.webp, file.target);
            break;
        case ModernFormat::Jxl:
            written = tmmodern::write_jxl(picture.picture, options.jxl, file.target);
            break;
        case ModernFormat::Heic:
        case ModernFormat::Avif: {
            tmmodern::HeifOptions heif = options.heif;
            heif.codec = format == ModernFormat::Avif ? tmmodern::HeifCodec::Av1 : tmmodern::HeifCodec::Hevc;
            written = tmmodern::write_heif(picture.picture, heif, file.target);
            break;
        }
    }
    if (!written.ok) return RouteOutcome::failed(written.error);
    std::vector<std::string> dropped = picture.dropped;
    for (const std::string& d : written.dropped)
        if (std::find(dropped.begin(), dropped.end(), d) == dropped.end()) dropped.push_back(d);
    return {RouteStatus::Written, joined(made.reason, dropped_text(dropped))};
}

RouteOutcome modern_source_as_work_file(BatchState& state, BatchFile& file, const tmmodern::ReadOptions& options) {
    tmmodern::ReadResult picture = tmmodern::read_picture(file.currentSource, options);
    if (!picture.ok) return RouteOutcome::failed(picture.error);
    const std::string work = work_file_name(state, file, ".source.miff");
    tmmodern::WriteResult written = tmmodern::write_work_file(picture.picture, work);
    if (!written.ok) return RouteOutcome::failed("its picture cannot be handed on: " + written.error);
    file.currentSource = work;
    return {RouteStatus::Written, dropped_text(picture.dropped)};
}

}  // namespace tram
