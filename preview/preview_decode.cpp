#include "preview/preview_decode.h"

#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <vector>

#include "catalogue/catalogue.h"
#include "catalogue/format_lists.h"
#include "convert/batch/plain_reason.h"
#include "cli_targets.h"
#include "convert/batch/driver.h"
#include "convert/engine/paths.h"
#include "preview/preview_host.h"
#include "preview/sound_preview.h"
#include "preview/text_preview.h"
#include "settings/first_values.h"

namespace fs = std::filesystem;

namespace tram::preview {

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

// What the batch made of the one file, and the files it wrote.
struct BatchRun {
    FileOutcome outcome;
    std::vector<std::string> written;  // in name order
};

// The first row of kind's TargetList that begins with prefix, or -1.
int target_row(TargetKind kind, const char* prefix) {
    const auto& items = target_list_items(kind);
    for (size_t i = 0; i < items.size(); ++i)
        if (strncasecmp(items[i].c_str(), prefix, std::strlen(prefix)) == 0) return static_cast<int>(i);
    return -1;
}

BatchRun run_batch(const std::string& source, TargetKind kind, int row, const std::string& folder,
                   const std::string& installFolder) {
    BatchRun run;
    run.outcome.source = source;
    const std::string out = paths::join(folder, "batch");
    std::error_code ec;
    fs::create_directories(out, ec);
    Settings settings;
    if (ec || settings_load_first_values(settings, installFolder) != 0) {
        run.outcome.reason = "the preview cannot prepare its work folder";
        return run;
    }
    BatchState state;
    state.selection.paths = {source};
    state.targetList = {kind, row, target_list_items(kind)[static_cast<size_t>(row)]};
    PreviewHost host(state.targetList);
    BatchResult result = convert_batch(state, settings, host, "", out);
    host.closeProgress();
    if (!result.files.empty())
        run.outcome = result.files.front();
    else
        run.outcome.reason = host.lastMessage().empty() ? "nothing was converted" : host.lastMessage();
    // The reason names the preview's own target: the user knows only its name.
    for (std::size_t at; (at = run.outcome.reason.find(out + "/")) != std::string::npos;)
        run.outcome.reason.erase(at, out.size() + 1);
    // In the words tramorine-batch uses for the same file.
    run.outcome.reason = plain_reason(run.outcome.reason, source);
    for (const auto& entry : fs::directory_iterator(out, ec))
        if (entry.is_regular_file(ec)) run.written.push_back(entry.path().string());
    std::sort(run.written.begin(), run.written.end());
    return run;
}

void unreadable(PreviewInfo& info, const std::string& why) {
    info.kind = Kind::Unreadable;
    info.reason = q(why.empty() ? "the file cannot be read" : why);
}

void preview_text(PreviewInfo& info, const std::string& source, const DecodeLimits& limits) {
    std::ifstream in(source, std::ios::binary);
    std::string head(limits.textHeadBytes, '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<size_t>(in.gcount()));
    if (head.empty() && info.fileSize > 0) return unreadable(info, "the file cannot be read");
    const bool complete = static_cast<qint64>(head.size()) >= info.fileSize;
    TextHead text = read_text_head(head, complete, limits.textLines, limits.textLineBytes);
    info.kind = Kind::Text;
    info.lineEnding = text.ending;
    for (const auto& line : text.lines) info.lines.append(display_line(line));
}

void fill_sound(PreviewInfo& info, const SoundSummary& s) {
    info.kind = Kind::Sound;
    info.encoding = q(s.encoding);
    info.rate = s.rate;
    info.channels = s.channels;
    info.bits = s.bits;
    info.duration = s.duration;
    for (float p : s.peaks) info.peaks.append(p);
}

void preview_sound(PreviewInfo& info, const std::string& source, const std::string& folder,
                   const std::string& installFolder, const DecodeLimits& limits) {
    SoundSummary summary;
    std::string why;
    if (strcasecmp(paths::extension_of(source).c_str(), ".wav") == 0 &&
        read_wav_summary(source, limits.peakColumns, &summary, &why))
        return fill_sound(info, summary);
    const TargetKind kind = cli::kind_for_source(source, false);
    const int row = target_row(kind, "WAV");
    if (row < 0) {  // a tracker module: the batch writes MIDI, there are no samples
        info.kind = Kind::Sound;
        info.reason = "a tracker module: it has no sampled sound to draw";
        return;
    }
    BatchRun run = run_batch(source, kind, row, folder, installFolder);
    if (run.outcome.status != FileStatus::Written || run.written.empty()) return unreadable(info, run.outcome.reason);
    if (!read_wav_summary(run.written.front(), limits.peakColumns, &summary, &why)) return unreadable(info, why);
    fill_sound(info, summary);
}

void fill_picture(PreviewInfo& info, const PictureSummary& s, const std::string& png) {
    info.kind = Kind::Picture;
    info.picture = q(png);
    info.width = s.width;
    info.height = s.height;
    info.depth = s.depth;
    info.frames = s.frames;
}

void preview_picture(PreviewInfo& info, const std::string& source, SourceRoute route, const std::string& folder,
                     const std::string& installFolder, const DecodeLimits& limits) {
    const std::string png = paths::join(folder, kPictureName);
    PictureSummary summary;
    std::string why;
    if (route == SourceRoute::Imaging) {
        PictureResult r = make_picture_preview(source, png, limits.picture, &summary, &why);
        if (r == PictureResult::Made) return fill_picture(info, summary, png);
        if (r == PictureResult::TooLarge) {
            unreadable(info, why);
            info.width = summary.width;
            info.height = summary.height;
            info.depth = summary.depth;
            info.frames = summary.frames;
            return;
        }
    }
    // The batch's own way to this source, and its words when there is none.
    const int row = target_row(TargetKind::Image, "PNG");
    BatchRun run = run_batch(source, TargetKind::Image, row, folder, installFolder);
    if (run.outcome.status != FileStatus::Written || run.written.empty())
        return unreadable(info, run.outcome.reason.empty() ? why : run.outcome.reason);
    if (make_picture_preview(run.written.front(), png, limits.picture, &summary, &why, DepthFrom::Colours) !=
        PictureResult::Made)
        return unreadable(info, why);
    // A source that the batch splits into numbered files has as many frames.
    summary.frames = std::max(summary.frames, static_cast<int>(run.written.size()));
    fill_picture(info, summary, png);
}

}  // namespace

std::string source_type_label(const std::string& path, std::optional<TargetKind> kind) {
    std::string ext = paths::extension_of(path);
    if (strncasecmp(ext.c_str(), ".aif", 4) == 0) ext = ".aif";
    const auto& entries = source_filter_entries();
    std::string first;
    for (size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].collective) continue;
        for (const auto& pattern : entries[i].patterns) {
            if (pattern.size() < 2 || strcasecmp(pattern.c_str() + 1, ext.c_str()) != 0) continue;
            if (!kind || target_kind_for_filter(static_cast<int>(i) + 1) == *kind) return entries[i].label;
            if (first.empty()) first = entries[i].label;
        }
    }
    return first;
}

PreviewInfo decode_preview(const std::string& source, const std::string& folder, const std::string& installFolder,
                           const DecodeLimits& limits) {
    PreviewInfo info;
    info.path = q(source);
    info.format = q(source_type_label(source));
    struct stat st {};
    if (::stat(source.c_str(), &st) != 0) {
        unreadable(info, "the file is not there any more");
        return info;
    }
    if (!S_ISREG(st.st_mode)) {
        unreadable(info, "it is not a file");
        return info;
    }
    info.fileSize = static_cast<qint64>(st.st_size);
    const SourceRoute route = classify_source(source, 0);
    if (route == SourceRoute::Text) {
        // Shown as text: the source type that converts text to text.
        info.format = q(source_type_label(source, TargetKind::Text));
        preview_text(info, source, limits);
    } else if (route == SourceRoute::Sound || route == SourceRoute::MpegAudio)
        preview_sound(info, source, folder, installFolder, limits);
    else
        preview_picture(info, source, route, folder, installFolder, limits);
    return info;
}

}  // namespace tram::preview
