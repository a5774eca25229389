// The pre-conversions of the Tmmisc groups and the metafiles, the FLC frames, the Tmmisc
// targets and the cursor target.
#include <algorithm>
#include <cstdio>
#include <memory>

#include "convert/batch/driver_texts.h"
#include "convert/routes/imaging.h"
#include "convert/engine/paths.h"
#include "convert/routes/picture_pipeline.h"
#include "convert/routes/route_bitmap.h"
#include "convert/routes/route_chain.h"
#include "convert/routes/route_misc.h"
#include "convert/routes/media_companions.h"
#include "tmdib/tmdib.h"
#include "tmmisc/tmmisc.h"
#ifdef TM_HAVE_TMGRAPHC
#include "tmgraphc/tmgraphc.h"
#endif

namespace tram {
namespace {
constexpr int kCaptureLimit = 16384;  // pixels either way of a metafile drawing

RouteOutcome cannot_read(const BatchFile& file) {
    return RouteOutcome::failed("Tramorine cannot read " + paths::extension_of(file.displaySource) + " files");
}

// A source of SourceRoute 2 for the imaging library, handed in memory as work file A.
RouteOutcome bitmap_to_work_a(BatchState& state, Settings&, BatchFile& file) {
    std::string reason;
    if (!bitmap_to_memory(state, file, &reason)) return RouteOutcome::failed(reason);
    return RouteOutcome::written();
}

// Tmmisc failed on a file of a format it reads: its write failed, or the file is not
// what its format says.
RouteOutcome misc_failed(const BatchFile& file, const std::string& output, const WriteResult& result) {
    if (!tmmisc::converts(file.currentSource, output)) return cannot_read(file);
    if (!result.error.empty()) return RouteOutcome::failed(result.error);
    return RouteOutcome::failed(
        damaged_text("it cannot be decoded as a " + paths::extension_of(file.displaySource) + " file"));
}

// What Tmmisc's conversion by extension makes of a source of its groups, and what happens next.
enum class Then { Imaging, Iff, Pict };
struct Group {
    FormatCode code;
    const char* extension;  // of the intermediate
    Then then;
};
constexpr Group kGroups[] = {
    {source_code(FormatId::Clp), ".BMP", Then::Imaging},
    {source_code(FormatId::Awg), ".BMP", Then::Imaging},
    {source_code(FormatId::CorelDraw), ".BMP", Then::Imaging},
    {source_code(FormatId::Bmf), ".BMP", Then::Imaging},
    {source_code(FormatId::Cmx), ".BMP", Then::Imaging},
    {source_code(FormatId::Shs), ".BMP", Then::Imaging},
    {source_code(FormatId::Pat), ".BMP", Then::Imaging},
    {source_code(FormatId::Cam), ".JPG", Then::Imaging},
    {source_code(FormatId::Sdd), ".JPG", Then::Imaging},
    {source_code(FormatId::Pot), ".GIF", Then::Imaging},
    {source_code(FormatId::Sbig), ".FTS", Then::Imaging},
    {source_code(FormatId::Pms), ".BMP", Then::Imaging},
    {source_code(FormatId::Zmf), ".BMP", Then::Imaging},
    {source_code(FormatId::Neo), ".IFF", Then::Iff},
    {source_code(FormatId::Pc1), ".IFF", Then::Iff},
    {source_code(FormatId::Pc3), ".IFF", Then::Iff},
    {source_code(FormatId::Pictor), ".PCT", Then::Pict},
    // Spectrum snapshots, which Tmmisc reads as their screen.
    {source_code(FormatId::Sna), ".BMP", Then::Imaging},
    {source_code(FormatId::Z80), ".BMP", Then::Imaging},
    {source_code(FormatId::Zx), ".BMP", Then::Imaging},
    {source_code(FormatId::Sp), ".BMP", Then::Imaging},
    {source_code(FormatId::Sit), ".BMP", Then::Imaging},
};

const Group* group_of(FormatCode code) {
    for (const Group& g : kGroups)
        if (g.code == code) return &g;
    return nullptr;
}

std::string in_temp(const BatchState& state, const std::string& source, const std::string& extension) {
    return paths::join(state.tempFolder, paths::base_name(source) + extension);
}

// Draws the metafile at width x height, captures the drawing and writes it as a BMP.
RouteOutcome capture_metafile(const tmmisc::Metafile* metafile, int width, int height, const std::string& bmp) {
    if (width <= 0 || height <= 0 || width > kCaptureLimit || height > kCaptureLimit)
        return RouteOutcome::failed("its drawing size " + std::to_string(width) + " x " + std::to_string(height) +
                                    " cannot be drawn");
    const MediaCompanions* m = media_companions();
    if (!m) return RouteOutcome::failed(media_error());
    const auto& dib = m->tmdib;
    tmdib::Surface window{width, height, std::vector<uint32_t>(size_t(width) * size_t(height), 0xFFFFFFFFu)};
    if (const WriteResult drawn = tmmisc::play_metafile(metafile, width, height, window.pixels.data()); !drawn.ok) {
        const std::string& why = drawn.error;
        return RouteOutcome::failed("its drawing cannot be rendered" + (why.empty() ? "" : " (" + why + ")"));
    }
    const std::optional<tmdib::Picture> captured = dib.capture(window, width, height);
    const WriteResult written = captured ? dib.write_bmp(*captured, bmp) : WriteResult::failed("");
    if (!written.ok || !paths::is_file(bmp))
        return RouteOutcome::failed("its drawing could not be written to the work folder" +
                                    (written.error.empty() ? "" : " (" + written.error + ")"));
    return RouteOutcome::written();
}

RouteOutcome preconvert_metafile(BatchState& state, BatchHost& host, BatchFile& file) {
    const std::string bmp = in_temp(state, file.currentSource, ".bmp");
    const bool enhanced = file.sourceCode == source_code(FormatId::Emf);
    std::unique_ptr<tmmisc::Metafile, void (*)(tmmisc::Metafile*)> m(
        enhanced ? tmmisc::open_enhanced(file.currentSource.c_str()) : tmmisc::open_metafile(file.currentSource),
        tmmisc::close_metafile);
    if (!m) return RouteOutcome::failed(enhanced ? "it is no enhanced metafile" : "it is no Windows metafile");
    // Drawn at its own size unless the user chooses another: a fixed size would squash it.
    WmfSize natural;
    tmmisc::natural_size(m.get(), &natural.width, &natural.height);
    WmfSize size = natural;
    if (enhanced) {
        size = host.emfSize(natural);
    } else {
        std::optional<WmfSize> asked = host.askWmfSize(natural);
        if (!asked) return RouteOutcome::skipped("the metafile size was cancelled");
        size = *asked;
    }
    RouteOutcome outcome = capture_metafile(m.get(), size.width, size.height, bmp);
    if (outcome.status == RouteStatus::Written) file.currentSource = bmp;
    return outcome;
}

// FLC and FLI frames, numbered from 1 after a dot.
RouteOutcome flc_frames(BatchState& state, Settings& settings, BatchHost& host, BatchFile& file) {
    std::vector<std::string> frames;
    RouteOutcome got = flc_frame_files(state, host, file, frames);
    if (got.status != RouteStatus::Written) return got;
    RouteOutcome outcome = convert_frames(state, settings, host, file, frames, ".", 1, "%04d");
    if (outcome.status == RouteStatus::Written && outcome.reason.empty()) outcome.reason = got.reason;
    return outcome;
}

// The BMP a cursor is made from: 24 bits, uncompressed, at the picture's own size.
struct PlainBmp {
    PlainBmp(Settings& s) : settings(s), saved(s.bmp) {
        settings.bmp.nbcolors = 255;
        settings.bmp.compress = 0;
        settings.bmp.width = 0;
    }
    ~PlainBmp() { settings.bmp = saved; }
    Settings& settings;
    decltype(Settings::bmp) saved;
};

// The picture on a Spectrum tape, by Tmgraphc.
bool picture_to_tape(const std::string& input, const std::string& tap) {
#ifdef TM_HAVE_TMGRAPHC
    return tmgraphc::convert(input, tap).ok && paths::is_file(tap);
#else
    (void)input;
    (void)tap;
    return false;
#endif
}

std::string flc_frame_path(const std::string& stem, int number) {
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, ".%04d.ppm", number);
    return stem + suffix;
}

// FFmpeg's FLIC decoder, through the media module, where the own reader gave up: its BMP
// frames "<stem>.film%d.bmp" from 0. Returns how many it wrote, at most maxFrames.
int flc_frames_by_ffmpeg(BatchHost& host, const std::string& source, const std::string& stem, int maxFrames,
                         std::string& why) {
    const MediaCompanions* m = media_companions(&why);
    if (!m) return 0;
    const tmdib::FilmFrames frames = m->tmdib.film_to_bmp_frames({source, stem + ".film", maxFrames}, host.progress());
    if (!frames.error.empty()) why = frames.error;
    return frames.written;
}

}  // namespace

RouteOutcome flc_frame_files(const BatchState& state, BatchHost& host, const BatchFile& file,
                             std::vector<std::string>& frames) {
    const std::string stem = in_temp(state, file.currentSource, "");
    const tmmisc::FlcFrames own =
        tmmisc::flc_to_ppm_frames(file.currentSource.c_str(), (stem + ".ppm").c_str(), SelectionList::kCapacity);
    frames.clear();
    int n = own.written;
    for (int k = 1; k <= n; ++k) frames.push_back(flc_frame_path(stem, k));
    std::string why;
    if (!own.whole) {
        // The header's count leaves out the ring frame that loops back to the first one.
        const int limit =
            own.announced > 0 ? std::min(own.announced, SelectionList::kCapacity) : SelectionList::kCapacity;
        const int decoded = flc_frames_by_ffmpeg(host, file.currentSource, stem, limit, why);
        std::vector<std::string> theirs;
        for (int k = 0; k < decoded; ++k) theirs.push_back(stem + ".film" + std::to_string(k) + ".bmp");
        if (decoded > n) std::swap(frames, theirs);
        for (const auto& path : theirs) paths::remove_file(path);
        n = int(frames.size());
    }
    if (n <= 0) return RouteOutcome::failed("no frame could be read from it" + (why.empty() ? "" : " (" + why + ")"));
    // Every frame the film holds is written, or the user learns that some are missing.
    const std::string because = why.empty() ? "" : " (" + why + ")";
    if (own.announced > n)
        return {RouteStatus::Written, "only " + std::to_string(n) + " of its " + std::to_string(own.announced) +
                                          " frames could be read" + because};
    if (!own.whole && own.announced == 0 && n == own.written)
        return {RouteStatus::Written, "the frames after frame " + std::to_string(n) + " could not be read" + because};
    return RouteOutcome::written();
}

RouteOutcome misc_preconvert(BatchState& state, Settings&, BatchHost& host, BatchFile& file) {
    if (file.sourceCode == source_code(FormatId::Emf) || file.sourceCode == source_code(FormatId::Wmf))
        return preconvert_metafile(state, host, file);
    const Group* group = group_of(file.sourceCode);
    if (!group) return cannot_read(file);
    const paths::PathParts b = paths::split(state.workB);
    const std::string intermediate = paths::join(b.folder, b.base + group->extension);
    // Every caller reads the picture through the imaging route next: a picture Tmmisc
    // decodes itself is handed to it under the work file's name, and no BMP is written.
    if (group->then == Then::Imaging && tmmisc::decodes(file.currentSource)) {
        DecodeResult decoded = tmmisc::decode(file.currentSource);
        if (!decoded) return misc_failed(file, intermediate, WriteResult::failed(decoded.error));
        hand_picture(intermediate, std::move(*decoded.picture));
        file.currentSource = intermediate;
        return RouteOutcome::written();
    }
    if (const WriteResult made = tmmisc::convert(file.currentSource, intermediate);
        !made.ok || !paths::is_file(intermediate))
        return misc_failed(file, intermediate, made);
    switch (group->then) {
        case Then::Imaging:
            file.currentSource = intermediate;
            break;
        case Then::Iff: {
            const std::string bmp = paths::join(b.folder, b.base + ".BMP");
            if (!bitmap_command(tmgraphb::ColourMode::Vga, intermediate, bmp))
                return RouteOutcome::failed(damaged_text("its picture cannot be decoded"));
            file.currentSource = bmp;
            break;
        }
        case Then::Pict:
            file.currentSource = "PICT:" + intermediate;
            break;
    }
    return RouteOutcome::written();
}

RouteOutcome route_misc_source(BatchState& state, Settings& settings, BatchHost& host, BatchFile& file) {
    if (file.sourceCode == source_code(FormatId::Flc)) return flc_frames(state, settings, host, file);
    RouteOutcome ready = misc_preconvert(state, settings, host, file);
    if (ready.status != RouteStatus::Written) return ready;
    return imaging_to(state, settings, host, file, file.currentSource, file.target, true);
}

RouteOutcome route_misc_target(BatchState& state, Settings& settings, BatchHost& host, BatchFile& file) {
    const FormatCode target = state.targetCode;
    // The intermediates below change the user's BMP and GIF options; give them back so a
    // later BMP or GIF target (and the Settings saved at exit) keep what the user chose.
    const BmpSettings userBmp = settings.bmp;
    const GifSettings userGif = settings.gif;
    struct Restore {
        Settings& s;
        const BmpSettings& bmp;
        const GifSettings& gif;
        ~Restore() {
            s.bmp = bmp;
            s.gif = gif;
        }
    } restore{settings, userBmp, userGif};
    switch (file.sourceRoute) {
        case SourceRoute::Imaging:
            break;
        case SourceRoute::Bitmap:
            if (RouteOutcome ready = bitmap_to_work_a(state, settings, file); ready.status != RouteStatus::Written)
                return ready;
            break;
        case SourceRoute::Graph: {
            RouteOutcome ready =
                legacy_preconvert(real_chain_companions(), state, settings, file, TargetRoute::Misc, true);
            if (ready.status != RouteStatus::Written) return ready;
            break;
        }
        default:
            return RouteOutcome::failed("no route brings " + paths::extension_of(file.displaySource) +
                                        " files to the Spectrum formats");
    }
    // The imaging library writes work file A: a GIF for Fractint, a true-colour BMP of the
    // picture's own size for Alice Soft (squeezing it to a Spectrum screen would turn a
    // colour picture into black and white), a bi-level one for Psion, else the 256 x 192
    // monochrome BMP that a Spectrum screen holds.
    std::string a = state.workA;
    if (target == target_code(FormatId::Pot)) {
        const paths::PathParts p = paths::split(a);
        a = paths::join(p.folder, p.base + ".gif");
        state.targetCode = target_code(FormatId::Gif);
        settings.gif.type = 31;
    } else {
        // A BMP work file: colours, and the size (0 x 0: the picture's own).
        auto bmp = [&](unsigned colours, unsigned width, unsigned height) {
            state.targetCode = target_code(FormatId::Bmp);
            settings.bmp.nbcolors = colours;
            settings.bmp.width = width;
            settings.bmp.height = height;
            settings.bmp.compress = 0;
        };
        if (target == target_code(FormatId::PsionPic))
            bmp(2, 0, 0);
        else if (target == target_code(FormatId::Pms))
            bmp(255, 0, 0);
        else
            bmp(2, 256, 192);
    }
    RouteOutcome outcome = imaging_to(state, settings, host, file, file.currentSource, a, true);
    state.targetCode = target;
    if (outcome.status != RouteStatus::Written) return outcome;
    const std::string warned = outcome.reason;  // a picture decoded as far as its file goes

    const paths::PathParts c = paths::split(a);
    auto work = [&](const char* ext) { return paths::join(c.folder, c.base + ext); };
    const std::string tap = work(".TAP"), scr = work(".SCR"), prg = work(".PRG");
    outcome = RouteOutcome::failed("Tramorine cannot write " + paths::extension_of(file.target) + " files");
    switch (target) {
        case source_code(FormatId::Scr):  // Spectrum screen
            if (!picture_to_tape(a, tap)) {
                outcome = RouteOutcome::failed("the picture could not be put on a Spectrum tape");
                break;
            }
            if (tmmisc::convert(tap, file.target).ok && paths::is_file(file.target)) outcome = RouteOutcome::written();
            break;
        case source_code(FormatId::Sna):
        case source_code(FormatId::Z80):
        case source_code(FormatId::Sp):
        case source_code(FormatId::Zx):
        case source_code(FormatId::Sit):  // .sna, .z80, .sp, .zx, .sit snapshots
            if (!picture_to_tape(a, tap)) {
                outcome = RouteOutcome::failed("the picture could not be put on a Spectrum tape");
                break;
            }
            tmmisc::convert(tap, scr);
            if (tmmisc::convert(scr, prg).ok) {
                const WriteResult snapshot = tmmisc::convert(prg, file.target);
                if (snapshot.ok && paths::is_file(file.target))
                    outcome = RouteOutcome::written();
                else if (!snapshot.error.empty())
                    outcome = RouteOutcome::failed(snapshot.error);
            } else {
                outcome = RouteOutcome::failed("the Spectrum screen could not be made a program");
            }
            break;
        case target_code(FormatId::Pms):
        case target_code(FormatId::Pot):
        case target_code(FormatId::PsionPic):
            if (const WriteResult made = tmmisc::convert(a, file.target); made.ok && paths::is_file(file.target))
                outcome = RouteOutcome::written();
            else if (!made.error.empty())
                outcome = RouteOutcome::failed(made.error);
            break;
        default:
            break;
    }
    for (const auto& f : {tap, scr, prg, a}) paths::remove_file(f);
    paths::remove_file(state.workD);
    if (outcome.status == RouteStatus::Written) outcome.reason = warned;
    return outcome;
}

RouteOutcome route_cursor_target(BatchState& state, Settings& settings, BatchHost& host, BatchFile& file) {
    if (file.sourceRoute == SourceRoute::Misc) {
        RouteOutcome ready = misc_preconvert(state, settings, host, file);
        if (ready.status != RouteStatus::Written) return ready;
    } else if (file.sourceRoute == SourceRoute::Bitmap) {
        if (RouteOutcome ready = bitmap_to_work_a(state, settings, file); ready.status != RouteStatus::Written)
            return ready;
    } else if (file.sourceRoute == SourceRoute::Graph) {
        RouteOutcome ready =
            legacy_preconvert(real_chain_companions(), state, settings, file, TargetRoute::Cursor, true);
        if (ready.status != RouteStatus::Written) return ready;
    } else if (file.sourceRoute != SourceRoute::Imaging) {
        return RouteOutcome::failed("no route brings " + paths::extension_of(file.displaySource) + " files to cursors");
    }
    // Written as icons are (their size and colours), by the imaging library's icon writer,
    // which keeps transparency as the cursor's mask.
    const FormatCode target = state.targetCode;
    state.targetCode = target_code(FormatId::Ico);
    RouteOutcome outcome = imaging_to(state, settings, host, file, file.currentSource, file.target, true);
    state.targetCode = target;
    return outcome;
}

void register_misc_routes(RouteTable& table) {
    table.set(TargetRoute::Imaging, SourceRoute::Imaging, "the imaging library", route_special_sources);
    table.set(TargetRoute::Imaging, SourceRoute::Misc,
              "a Tmmisc, Tmdib or metafile pre-conversion, then the imaging library", route_misc_source);
    table.set(TargetRoute::Misc, kAnySourceRoute, "Tmmisc", route_misc_target);
    table.set(TargetRoute::Cursor, kAnySourceRoute, "the cursor writer", route_cursor_target);
}

}  // namespace tram
