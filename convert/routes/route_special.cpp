// The special sources of the imaging targets: a multi-page fax split into its pages, PDF
// pages, the film made of the whole selection, AVI frames and cursors. Every other source
// of SourceRoute 1 goes to the imaging library as it is.
#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <utility>

#include "convert/routes/imaging.h"
#include "convert/routes/mpeg_param.h"
#include "convert/batch/naming.h"
#include "convert/engine/paths.h"
#include "convert/routes/picture_pipeline.h"
#include "convert/routes/route_misc.h"
#include "convert/routes/media_companions.h"
#include "common/netpbm.h"
#include "tmdib/tmdib.h"

namespace tram {
namespace {

constexpr std::string_view kFaxHeader = "PC Research, Inc";

// The offsets at which the pages of a Digifax fax begin: every page carries the header
// text from its second byte on. Empty when the first page does not.
std::vector<size_t> fax_pages(const std::string& bytes) {
    std::vector<size_t> starts;
    const auto* head = reinterpret_cast<const uint8_t*>(bytes.data());
    const int first =
        find_pattern(head + (bytes.empty() ? 0 : 1), kFaxHeader, int(std::min<size_t>(bytes.size(), 20)) - 1);
    if (bytes.size() < 2 || first != 0) return starts;
    starts.push_back(0);
    // The whole file is searched, so a header that lies across two reads is found too.
    for (size_t at = bytes.find(kFaxHeader, 2); at != std::string::npos; at = bytes.find(kFaxHeader, at + 1))
        starts.push_back(at - 1);
    return starts;
}

bool read_all(const std::string& path, std::string& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), {});
    return !in.bad();
}

// Returns nullopt when the fax has one page (or is no Digifax file): it is converted whole.
std::optional<RouteOutcome> split_fax(BatchState& state, Settings& settings, BatchHost& host, BatchFile& file) {
    std::string bytes;
    if (!read_all(file.currentSource, bytes)) return std::nullopt;
    const std::vector<size_t> starts = fax_pages(bytes);
    if (starts.size() < 2) return std::nullopt;
    const int parts = int(starts.size());
    const std::string base = series_base(state, file.currentSource);
    // The parts are intermediates: they go to the batch's work folder, never beside the
    // user's files in the target folder.
    std::vector<std::string> partPaths;
    for (int m = 0; m < parts; ++m) {
        char number[16];
        std::snprintf(number, sizeof number, "%04d", m);
        std::string part = numbered_path(state.tempFolder, base, "_", number, ".fax");
        const size_t end = m + 1 < parts ? starts[size_t(m) + 1] : bytes.size();
        std::ofstream out(part, std::ios::binary);
        out.write(bytes.data() + starts[size_t(m)], std::streamsize(end - starts[size_t(m)]));
        if (!out) return RouteOutcome::failed("its pages could not be written to the work folder");
        partPaths.push_back(part);
    }

    ProgressDialog& dialog = host.createProgress(ProgressBars::Two, parts);
    dialog.setText(kCtlProgressCaption, fax_parts_text(file.displaySource, parts));
    dialog.setText(kCtlProgressText, "");
    dialog.command(kCmdCountProgress, 0);
    const std::string extension = paths::extension_of(file.target);
    const std::string folder = paths::folder_of(file.target);
    int written = 0;
    std::string why;
    for (int m = 0; m < parts; ++m) {
        char number[16];
        std::snprintf(number, sizeof number, "%04d", m);
        const std::string target = numbered_path(folder, base, "_", number, extension);
        if (ProgressDialog* p = host.progress()) {
            p->setText(kCtlProgressText, "Create " + target + "...");
            p->command(kCmdCountProgress, m);
        }
        RouteOutcome one = imaging_to(state, settings, host, file, partPaths[size_t(m)], target, true);
        if (one.status == RouteStatus::Written)
            ++written;
        else
            why = one.reason;
        if (ProgressDialog* p = host.progress()) p->command(kCmdFileProgress, 0);
        paths::remove_file(partPaths[size_t(m)]);
    }
    // The pages consumed the batch.
    state.selection.paths.resize(1);
    if (written == parts) return RouteOutcome::written();
    return RouteOutcome::failed(std::to_string(parts - written) + " of its " + std::to_string(parts) +
                                " pages could not be written" + (why.empty() ? "" : ": " + why));
}

// The pictures of a PPM file that holds several (the frames of a GIF, the pages of a
// TIFF, one after another), each moved to a frame file of its own from number `first` on;
// the file itself keeps the first. The names of the frames, or {} when the file is no such
// PPM; one name when it holds one picture.
std::vector<std::string> split_ppm_frames(const std::string& file, const std::string& folder, unsigned first) {
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::pair<size_t, size_t>> pictures;  // offset and length of each picture
    for (size_t at = 0; at < bytes.size();) {
        netpbm::Header h;
        if (!netpbm::read_header(std::string_view(bytes).substr(at), h) || h.type != '6' || h.maxval < 1 ||
            h.maxval > 65535)
            return {};
        const unsigned long long raster = static_cast<unsigned long long>(h.width) *
                                          static_cast<unsigned long long>(h.height) * (h.maxval > 255 ? 6 : 3);
        if (raster > bytes.size() - at - h.data) return {};
        pictures.emplace_back(at, h.data + raster);
        at += h.data + raster;
        while (at < bytes.size() && std::isspace(static_cast<unsigned char>(bytes[at]))) ++at;
    }
    if (pictures.empty()) return {};
    std::vector<std::string> names{file};
    for (size_t i = 1; i < pictures.size(); ++i) {
        const std::string name = mpeg_frame_name(folder, first + unsigned(i));
        std::ofstream out(name, std::ios::binary | std::ios::trunc);
        out.write(bytes.data() + pictures[i].first, std::streamsize(pictures[i].second));
        if (!out.flush()) return {};
        names.push_back(name);
    }
    if (pictures.size() > 1) {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), std::streamsize(pictures[0].second));
        if (!out.flush()) return {};
    }
    return names;
}

// What the film's size is when the first frame's is odd: the encoder takes even sizes only.
std::string odd_size_text(const std::string& frame) {
    std::ifstream in(frame, std::ios::binary);
    std::string head(64, '\0');
    in.read(head.data(), std::streamsize(head.size()));
    head.resize(size_t(in.gcount()));
    netpbm::Header h;
    if (!netpbm::read_header(head, h) || (h.width % 2 == 0 && h.height % 2 == 0)) return {};
    const auto even = [](long long n) { return std::to_string(n + (n & 1)); };
    return "the film is " + even(h.width) + "x" + even(h.height) + ": MPEG takes even sizes only, the pictures are " +
           std::to_string(h.width) + "x" + std::to_string(h.height);
}

// The whole selection becomes one film: every picture a PPM frame, then the encoder.
RouteOutcome film_from_selection(BatchState& state, Settings& settings, BatchHost& host, BatchFile& file) {
    const std::string folder = frames_folder(state);
    const FormatCode savedSource = state.sourceCode;
    state.targetCode = target_code(FormatId::Ppm);
    std::vector<std::string> frames;
    std::vector<std::string> unreadable;
    const std::vector<std::string> entries = state.selection.paths;
    for (size_t l = 0; l < entries.size(); ++l) {
        if (ProgressDialog* p = host.progress()) {
            p->setText(kCtlProgressText, entries[l]);
            p->repaint();
        }
        const std::string frame = mpeg_frame_name(folder, unsigned(frames.size()));
        // One named file per source (the numbered series of the PPM writer would start each
        // source at frame 0 again), then its pictures split into frames of their own: every
        // frame of a GIF and every page of a TIFF is in the film.
        RouteOutcome one = imaging_to(state, settings, host, file, entries[l], frame, true);
        const std::vector<std::string> own = one.status == RouteStatus::Written && paths::is_file(frame)
                                                 ? split_ppm_frames(frame, folder, unsigned(frames.size()))
                                                 : std::vector<std::string>{};
        if (!own.empty())
            frames.insert(frames.end(), own.begin(), own.end());
        else
            unreadable.push_back(entries[l]);
        if (ProgressDialog* p = host.progress()) p->command(kCmdCountProgress, int(l));
    }
    state.extractAll = true;
    state.targetCode = target_code(FormatId::MpegFilm);
    host.closeProgress();
    host.repaintMain();
    RouteOutcome outcome = RouteOutcome::failed("none of the selected pictures could be read");
    if (!frames.empty()) {
        state.selection.paths = frames;
        state.sourceCode = target_code(FormatId::Ppm);  // the frames are PPM pictures
        ImagingRoute route{state, settings, host, file.targetFolder, nullptr, {}, {}};
        imaging_convert(route, frames.front(), file.target, true);
        if (paths::is_file(file.target)) {
            outcome = RouteOutcome::written();
            outcome.reason = odd_size_text(frames.front());
            if (!unreadable.empty())
                outcome = RouteOutcome::failed(std::to_string(unreadable.size()) +
                                               " of the selected pictures could not be read and are not in the film");
        } else {
            outcome = RouteOutcome::failed(route.reason.empty() ? "the MPEG encoder wrote no film" : route.reason);
        }
    }
    for (const auto& frame : frames) paths::remove_file(frame);
    state.sourceCode = savedSource;
    state.selection.paths.resize(1);
    return outcome;
}

// One target per AVI frame, each converted as soon as the decoder has written it: the
// work folder holds one frame at a time, however long the film.
struct StreamedFrames {
    BatchState& state;
    Settings& settings;
    BatchHost& host;
    const BatchFile& file;
    paths::PathParts target;
    int seen = 0, written = 0;
    std::string why;
};

bool convert_streamed_frame(void* context, int number, int announced, const char* bmp) {
    auto& s = *static_cast<StreamedFrames*>(context);
    ProgressDialog* p = s.host.progress();
    if (number == 0 && p) {
        p->setFileBarRange(std::max(announced, 1));
        p->command(kCmdFileProgress, 0);
    }
    // Numbered as every series the imaging library writes: "clip0000.png", "clip (2)0000.png".
    char digits[16];
    std::snprintf(digits, sizeof digits, "%04d", number);
    const std::string target = numbered_path(s.target.folder, s.target.base, "", digits, s.target.extension);
    int rc = 0;
    RouteOutcome one = imaging_to(s.state, s.settings, s.host, s.file, bmp, target, false, &rc);
    paths::remove_file(bmp);
    ++s.seen;
    if (one.status == RouteStatus::Written)
        ++s.written;
    else
        s.why = one.reason;
    if (rc == kImagingCancel) return false;
    if ((p = s.host.progress())) {
        p->setText(kCtlProgressText, frame_progress_text(number + 1, std::max(announced, number + 1)));
        p->command(kCmdFileProgress, number);
    }
    return true;
}

RouteOutcome avi_frames(BatchState& state, Settings& settings, BatchHost& host, BatchFile& file) {
    const MediaCompanions* m = media_companions();
    if (!m) return RouteOutcome::failed(media_error());
    if (!state.singleTarget) {
        // Each frame's target is numbered here; with the extract-all flag the imaging
        // library would number it again ("x.00010000.png").
        const bool extractAll = std::exchange(state.extractAll, false);
        StreamedFrames frames{state, settings, host, file, paths::split(file.target), 0, 0, {}};
        const tmdib::FilmFrames split = m->tmdib.film_to_bmp_frames(
            {file.currentSource, state.tempFolder, INT_MAX, convert_streamed_frame, &frames}, nullptr);
        const int n = split.written;
        state.extractAll = extractAll;
        const std::string& why = split.error;
        if (n <= 0)
            return RouteOutcome::failed("no frame could be read from it" + (why.empty() ? "" : " (" + why + ")"));
        if (frames.written < frames.seen)
            return RouteOutcome::failed(std::to_string(frames.seen - frames.written) + " of its " +
                                        std::to_string(frames.seen) + " frames could not be written" +
                                        (frames.why.empty() ? "" : ": " + frames.why));
        // Frames the film holds and that could not be written are told, with the reason.
        if (!why.empty()) return {RouteStatus::Written, std::to_string(n) + " frames written; " + why};
        return RouteOutcome::written();
    }
    const tmdib::FilmFrames split =
        m->tmdib.film_to_bmp_frames({file.currentSource, state.tempFolder, SelectionList::kCapacity}, host.progress());
    const int n = split.written;
    const bool more = split.more;
    const std::string& why = split.error;
    if (n <= 0) return RouteOutcome::failed("no frame could be read from it" + (why.empty() ? "" : " (" + why + ")"));
    if (more) host.tell(frames_cut_text(file.displaySource, n, -1), BoxIcon::Warning);
    std::vector<std::string> frames;
    for (int k = 0; k < n; ++k) frames.push_back(paths::join(state.tempFolder, std::to_string(k) + ".bmp"));
    // Numbered as every series the imaging library writes: "clip0000.png", "clip (2)0000.png".
    RouteOutcome outcome = convert_frames(state, settings, host, file, frames, "", 0, "%04d");
    if (outcome.status == RouteStatus::Written && outcome.reason.empty() && !why.empty())
        outcome.reason = std::to_string(n) + " frames written; " + why;
    return outcome;
}

RouteOutcome cursor_source(BatchState& state, Settings& settings, BatchHost& host, BatchFile& file) {
    const MediaCompanions* m = media_companions();
    if (!m) return RouteOutcome::failed(media_error());
    const auto& dib = m->tmdib;
    const std::optional<tmdib::Picture> picture = file.sourceCode == source_code(FormatId::Cur)
                                                      ? dib.read_cursor_file(file.currentSource)
                                                      : dib.read_animated_cursor_file(file.currentSource);
    if (!picture) return RouteOutcome::failed("it is no cursor that Tramorine can read");
    // Handed to the imaging route in memory, RGBA when some pixel is not opaque.
    const paths::PathParts a = paths::split(state.workA);
    const std::string bmp = paths::join(a.folder, a.base + ".bmp");
    DecodedPicture decoded;
    decoded.width = picture->width;
    decoded.height = picture->height;
    decoded.channels = 3;
    for (uint32_t p : picture->pixels)
        if (p >> 24 != 0xFF) decoded.channels = 4;
    decoded.pixels.reserve(picture->pixels.size() * std::size_t(decoded.channels));
    for (uint32_t p : picture->pixels) {
        decoded.pixels.push_back(uint8_t(p >> 16));
        decoded.pixels.push_back(uint8_t(p >> 8));
        decoded.pixels.push_back(uint8_t(p));
        if (decoded.channels == 4) decoded.pixels.push_back(uint8_t(p >> 24));
    }
    if (!decoded.valid()) return RouteOutcome::failed("it is no cursor that Tramorine can read");
    hand_picture(bmp, std::move(decoded));
    return imaging_to(state, settings, host, file, bmp, file.target, true);
}

}  // namespace

RouteOutcome imaging_to(BatchState& state, const Settings& settings, BatchHost& host, const BatchFile& file,
                        const std::string& source, const std::string& target, bool report, int* rc) {
    ImagingRoute route{state, settings, host, file.targetFolder, nullptr, {}, {}};
    route.userSource = file.displaySource;
    const int result = imaging_convert(route, source, target, report);
    if (rc) *rc = result;
    // A picture decoded as far as its file goes (a cut JPEG) is written, and says so.
    if (result == kImagingWritten) {
        std::string lost;
        for (const std::string& d : route.dropped) lost += (lost.empty() ? "dropped: " : ", ") + d;
        const std::string said =
            route.warning.empty() || lost.empty() ? route.warning + lost : route.warning + "; " + lost;
        return {RouteStatus::Written, said, route.dropped};
    }
    if (!route.reason.empty()) return RouteOutcome::failed(route.reason);
    return RouteOutcome::failed(result == kImagingCancel ? "it cannot be read" : "the imaging library wrote nothing");
}

std::string fax_parts_text(const std::string& source, int parts) {
    return source + " : " + std::to_string(parts) + " files";
}
std::string frame_progress_text(int m, int n) {
    return "Convert frame #" + std::to_string(m) + " / " + std::to_string(n);
}
std::string frames_cut_text(const std::string& source, int kept, int frames) {
    std::string text = frames > 0 ? source + " has " + std::to_string(frames) + " frames" : source + " has more frames";
    return text + " than Tramorine can convert at once: only the first " + std::to_string(kept) + " are converted.";
}

std::string numbered_path(const std::string& folder, const std::string& base, const std::string& separator,
                          const std::string& number, const std::string& extension) {
    return paths::join(folder, base + separator + number + extension);
}

RouteOutcome convert_frames(BatchState& state, Settings& settings, BatchHost& host, BatchFile& file,
                            const std::vector<std::string>& frames, const std::string& separator, int firstNumber,
                            const char* numberFormat) {
    if (state.singleTarget) {
        state.selection.paths = frames;
        RouteOutcome outcome = imaging_to(state, settings, host, file, frames.front(), file.target, true);
        for (const auto& frame : frames) paths::remove_file(frame);
        state.selection.paths.resize(1);
        return outcome;
    }
    // Each frame's target is numbered here; with the extract-all flag the imaging library
    // would number it again ("x.00010000.png").
    const bool extractAll = std::exchange(state.extractAll, false);
    RouteOutcome outcome =
        frames_to_targets(host, file, frames, separator, firstNumber, numberFormat,
                          [&](const std::string& frame, const std::string& target, std::string& why) {
                              int rc = 0;
                              RouteOutcome one = imaging_to(state, settings, host, file, frame, target, false, &rc);
                              if (one.status != RouteStatus::Written) why = one.reason;
                              return FrameResult{one.status == RouteStatus::Written, rc};
                          });
    state.extractAll = extractAll;
    return outcome;
}

RouteOutcome frames_to_targets(BatchHost& host, const BatchFile& file, const std::vector<std::string>& frames,
                               const std::string& separator, int firstNumber, const char* numberFormat,
                               const FrameConverter& convert) {
    const int n = int(frames.size());
    if (ProgressDialog* p = host.progress()) {
        p->setFileBarRange(n);
        p->command(kCmdFileProgress, 0);
    }
    const paths::PathParts t = paths::split(file.target);
    int written = 0;
    std::string why;
    for (int m = 0; m < n; ++m) {
        char number[16];
        std::snprintf(number, sizeof number, numberFormat, m + firstNumber);
        const std::string target = numbered_path(t.folder, t.base, separator, number, t.extension);
        const FrameResult one = convert(frames[size_t(m)], target, why);
        paths::remove_file(frames[size_t(m)]);
        if (one.written) ++written;
        if (one.imaging == kImagingCancel) break;
        if (ProgressDialog* p = host.progress()) {
            p->setText(kCtlProgressText, frame_progress_text(m + 1, n));
            p->command(kCmdFileProgress, m + firstNumber);
        }
    }
    for (const auto& frame : frames) paths::remove_file(frame);
    if (written == n) return RouteOutcome::written();
    return RouteOutcome::failed(std::to_string(n - written) + " of its " + std::to_string(n) +
                                " frames could not be written" + (why.empty() ? "" : ": " + why));
}

// The pages of a PDF or PostScript document: kept together in a target that holds pages,
// else one numbered file each, whatever the target.
bool splits_pages(const BatchFile& file) {
    if (file.sourceCode != source_code(FormatId::Pdf) && file.sourceCode != source_code(FormatId::Ps)) return false;
    static constexpr std::string_view kHoldsPages[] = {"dcx", "gif", "mng", "pdf", "ps", "tif"};
    const std::string ext = paths::lower_suffix(file.target);
    return std::find(std::begin(kHoldsPages), std::end(kHoldsPages), ext) == std::end(kHoldsPages);
}

RouteOutcome route_special_sources(BatchState& state, Settings& settings, BatchHost& host, BatchFile& file) {
    // The film comes first: whatever the pictures are, each becomes one of its frames.
    if (state.targetCode == target_code(FormatId::Mpg)) return film_from_selection(state, settings, host, file);
    if (file.sourceCode == source_code(FormatId::Fax))
        if (std::optional<RouteOutcome> pages = split_fax(state, settings, host, file)) return *pages;
    if (splits_pages(file) && file.sourceCode == source_code(FormatId::Pdf))
        state.extractAll = true;
    else if (splits_pages(file)) {
        // For this document only: the files after it keep the batch's own choice.
        const bool batchChoice = std::exchange(state.extractAll, true);
        RouteOutcome pages = imaging_to(state, settings, host, file, file.currentSource, file.target, true);
        state.extractAll = batchChoice;
        return pages;
    }
    if (file.sourceCode == source_code(FormatId::Avi))
        return avi_frames(state, settings, host, file);
    else if (file.sourceCode == source_code(FormatId::Cur) || file.sourceCode == source_code(FormatId::Ani))
        return cursor_source(state, settings, host, file);
    return imaging_to(state, settings, host, file, file.currentSource, file.target, true);
}

}  // namespace tram
