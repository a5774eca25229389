// The picture chains through Tmgraphc, Tmhpgl, Tmrle and Tmhdf. A source is first made
// readable by the imaging library (pre-conversion by its group, or the bitmap library),
// the imaging library writes the intermediate the last companion takes, and that companion
// writes the target. Every intermediate lives in the batch's temporary folder.
#include "convert/routes/route_chain.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <optional>
#include <utility>

#include "convert/batch/driver_texts.h"
#include "convert/routes/imaging.h"
#include "convert/batch/naming.h"
#include "convert/engine/paths.h"
#include "convert/routes/picture_pipeline.h"
#include "convert/routes/route_bitmap.h"
#include "convert/routes/route_misc.h"

namespace tram {
namespace {

using paths::remove_file;
bool exists(const std::string& path) { return paths::is_file(path); }

std::string upper_format(const std::string& target) {
    std::string format = paths::extension_of(target);
    if (!format.empty()) format.erase(0, 1);
    for (auto& ch : format) ch = char(std::toupper(static_cast<unsigned char>(ch)));
    return format;
}

// The companion's outcome: its result and the file it was to write.
RouteOutcome companion_outcome(const WriteResult& result, const std::string& output, const char* library) {
    if (result.ok && exists(output)) return RouteOutcome::written();
    return RouteOutcome::failed(result.error.empty() ? std::string(library) + " could not write " + output
                                                     : result.error);
}

// Source groups, one row per source FormatCode, with the group it takes in the chains of
// TargetRoutes 1, 3, 4 and 5 and in any other chain (None: no pre-conversion there).
struct GroupRow {
    FormatCode code;
    PreGroup tr1, tr3, tr4, tr5, other;
};
using G = PreGroup;
constexpr GroupRow kGroups[] = {
    {source_code(FormatId::Cmu), G::Pbm, G::Pbm, G::Pbm, G::Pbm, G::Pbm},   // cmu
    {source_code(FormatId::Mac), G::Pbm, G::Pbm, G::Pbm, G::Pbm, G::Pbm},   // mac
    {source_code(FormatId::Pi3), G::Pbm, G::Pbm, G::Pbm, G::Pbm, G::Pbm},   // pi3
    {source_code(FormatId::Atk), G::Pbm, G::Pbm, G::Pbm, G::None, G::Pbm},  // atk
    // MRF goes through mrftopbm in every chain: the imaging library has no reader for it.
    {source_code(FormatId::Mrf), G::Pbm, G::Pbm, G::Pbm, G::Pbm, G::Pbm},       // mrf
    {source_code(FormatId::PsionPic), G::Pbm, G::Pbm, G::Pbm, G::Pbm, G::Pbm},  // pic (Psion)
    {source_code(FormatId::Pdb), G::Ppm, G::Pbm, G::Pbm, G::Pbm, G::Pbm},       // pdb
    {source_code(FormatId::Doo), G::Pbm, G::Pbm, G::Pbm, G::Pbm, G::Pbm},       // doo
    {source_code(FormatId::Fac), G::Pgm, G::None, G::Pgm, G::Pgm, G::Pgm},      // fac
    {source_code(FormatId::Hf), G::Pgm, G::Pgm, G::None, G::Pgm, G::Pgm},       // hf
    {source_code(FormatId::BioRad), G::Pgm, G::Pgm, G::Pgm, G::Pgm, G::Pgm},    // pic (grey)
    {source_code(FormatId::Pi1), G::Ppm, G::Ppm, G::Ppm, G::Ppm, G::Ppm},       // pi1
    {source_code(FormatId::Pix), G::Ppm, G::None, G::Ppm, G::Ppm, G::Ppm},      // pix
    {source_code(FormatId::Rla), G::Ppm, G::None, G::Ppm, G::Ppm, G::Ppm},      // rla
    {source_code(FormatId::Spu), G::Ppm, G::Ppm, G::Ppm, G::Ppm, G::Ppm},       // spu
    {source_code(FormatId::Pictor), G::Ppm, G::Ppm, G::Ppm, G::Ppm, G::Ppm},    // pic (colour)
    {source_code(FormatId::Scr), G::Ppm, G::Ppm, G::None, G::Ppm, G::Ppm},      // scr
    {source_code(FormatId::Sld), G::Ppm, G::Ppm, G::Ppm, G::Ppm, G::Ppm},       // sld
    {source_code(FormatId::Spc), G::Ppm, G::Ppm, G::Ppm, G::Ppm, G::Ppm},       // spc
    {source_code(FormatId::Dis), G::Ppm, G::Ppm, G::Ppm, G::Ppm, G::Ppm},       // dis, qrt
    {source_code(FormatId::Koa), G::Ppm, G::Ppm, G::Ppm, G::Ppm, G::Ppm},       // koa
    {source_code(FormatId::Cmt), G::Ppm, G::Ppm, G::Ppm, G::Ppm, G::Ppm},       // cmt
    {source_code(FormatId::K25), G::Ppm, G::None, G::None, G::None, G::Ppm},    // k25
    {source_code(FormatId::GraphPpm207), G::Ppm, G::None, G::None, G::None, G::Ppm},
    {source_code(FormatId::Zxs), G::Ppm, G::None, G::None, G::Ppm, G::Ppm},          // zxs
    {source_code(FormatId::Lff), G::Ppm, G::Ppm, G::Ppm, G::Ppm, G::Ppm},            // lff
    {source_code(FormatId::Pagefox), G::Ppm, G::Ppm, G::Ppm, G::Ppm, G::Ppm},        // bin
    {source_code(FormatId::Bfl), G::Ppm, G::Ppm, G::Ppm, G::Ppm, G::Ppm},            // bfl
    {source_code(FormatId::C64Fli), G::Ppm, G::Ppm, G::Ppm, G::Ppm, G::Ppm},         // fli
    {source_code(FormatId::Afl), G::Ppm, G::Ppm, G::Ppm, G::Ppm, G::Ppm},            // afl
    {source_code(FormatId::Q4), G::Ppm, G::Ppm, G::Ppm, G::Ppm, G::Ppm},             // q4
    {source_code(FormatId::Mavica411), G::Bmp, G::None, G::None, G::None, G::None},  // 411
    {source_code(FormatId::Hpgl), G::Hpgl, G::Hpgl, G::Hpgl, G::Hpgl, G::Hpgl},
};

struct GroupOutput {
    const char* ext;
    FormatCode code;
};
GroupOutput group_output(PreGroup g) {
    switch (g) {
        case G::Pbm:
        case G::Hpgl:
            return {".PBM", target_code(FormatId::Pbm)};
        case G::Pgm:
            return {".PGM", target_code(FormatId::Pgm)};
        case G::Ppm:
            return {".PPM", target_code(FormatId::Ppm)};
        case G::Bmp:
            return {".BMP", target_code(FormatId::Bmp)};
        default:
            return {"", kUnlisted};
    }
}

// The imaging library writes output as the format of code; the target FormatCode and the
// extract-all flag are the batch's again afterwards (a series only when keepSeries, written
// into seriesFolder when one is given, else into the target folder).
int imaging_as(BatchState& state, const Settings& settings, BatchHost& host, const BatchFile& file,
               const std::string& input, const std::string& output, FormatCode code, std::string* reason,
               bool keepSeries = false, const std::string& seriesFolder = {}) {
    const FormatCode savedCode = state.targetCode;
    const bool savedExtract = state.extractAll;
    state.targetCode = code;
    if (!keepSeries) state.extractAll = false;
    ImagingRoute route{state, settings, host, seriesFolder.empty() ? file.targetFolder : seriesFolder, nullptr, {}, {}};
    route.userSource = file.displaySource;
    int rc = imaging_convert(route, input, output, true);
    state.targetCode = savedCode;
    state.extractAll = savedExtract;
    if (rc != kImagingWritten && reason)
        *reason = !route.reason.empty()  ? route.reason
                  : rc == kImagingCancel ? "it cannot be read"
                                         : "the imaging library could not write " + output;
    return rc;
}

// Makes the current source something the imaging library reads: nullopt when it is.
// inMemory: a legacy source's picture may be handed on in memory (the imaging library reads
// it next).
std::optional<RouteOutcome> make_readable(ChainCompanions& c, BatchState& state, Settings& settings, BatchHost& host,
                                          BatchFile& file, TargetRoute chain, bool inMemory = true) {
    std::string reason;
    switch (file.sourceRoute) {
        case SourceRoute::Imaging:
            return std::nullopt;
        case SourceRoute::Bitmap:
            if (inMemory) {
                if (!bitmap_to_memory(state, file, &reason)) return RouteOutcome::failed(reason);
                return std::nullopt;
            }
            if (!bitmap_convert(target_code(FormatId::Bmp), settings, file.currentSource, state.workA, &reason))
                return RouteOutcome::failed(reason);
            file.currentSource = state.workA;
            return std::nullopt;
        case SourceRoute::Graph: {
            RouteOutcome pre = legacy_preconvert(c, state, settings, file, chain, inMemory);
            if (pre.status != RouteStatus::Written) return pre;
            return std::nullopt;
        }
        case SourceRoute::Misc: {
            // Tmmisc or the metafile renderer makes a picture the imaging library reads.
            if (file.sourceCode == source_code(FormatId::Flc))
                return RouteOutcome::failed(
                    "animations are converted only to the formats of the imaging and "
                    "bitmap libraries");
            RouteOutcome pre = misc_preconvert(state, settings, host, file);
            if (pre.status != RouteStatus::Written) return pre;
            return std::nullopt;
        }
        default:
            return RouteOutcome::failed("no route makes this source readable for " + upper_format(file.target));
    }
}

// TargetRoute 3: what the imaging library writes for Tmgraphc and the call that ends it.
enum class Final { Op1, Vrml, Vbm, Palm, Direct };
struct GraphcTarget {
    FormatCode target;
    FormatCode intermediate;  // kNoCode with Final::Direct: the pre-converted source as it is
    const char* ext;
    const char* ppmSize;  // PPM size forced for the intermediate ("" none)
    int ppmColours;
    bool pbmTwoColours;
    Final final;
};
constexpr GraphcTarget kGraphcTargets[] = {
    {target_code(FormatId::Cmu), target_code(FormatId::Pbm), ".PPM", "", 0, true,
     Final::Op1},  // PBM content under a PPM name
    {target_code(FormatId::Fac), target_code(FormatId::Pgm), ".PGM", "", 0, false, Final::Op1},
    {target_code(FormatId::Hf), target_code(FormatId::Pgm), ".PGM", "", 0, false, Final::Op1},
    {target_code(FormatId::Pi1), target_code(FormatId::Ppm), ".PPM", "320x200", 2, false, Final::Op1},
    {target_code(FormatId::Pix), target_code(FormatId::Ppm), ".PPM", "", 0, false, Final::Op1},
    {target_code(FormatId::YuvAbekas), target_code(FormatId::Ppm), ".PPM", "", 0, false, Final::Op1},
    {target_code(FormatId::Koa), target_code(FormatId::Ppm), ".PPM", "", 0, false, Final::Op1},
    {target_code(FormatId::Neo), target_code(FormatId::Ppm), ".PPM", "320x200", 16, false, Final::Op1},
    {target_code(FormatId::Spu), target_code(FormatId::Ppm), ".PPM", "320x200", 16, false, Final::Op1},
    {target_code(FormatId::Vbm), target_code(FormatId::Pbm), ".PBM", "", 0, false, Final::Vbm},
    {target_code(FormatId::Wrl), target_code(FormatId::Ppm), ".PPM", "", 0, false, Final::Vrml},
    {target_code(FormatId::Pdb), target_code(FormatId::Pbm), ".PBM", "", 0, false, Final::Palm},
};
constexpr GraphcTarget kGraphcOther = {kNoCode, target_code(FormatId::Pbm), ".PBM", "", 0, false, Final::Op1};
// Sources that Tmgraphc or Tmhpgl pre-convert reach only these targets.
constexpr GraphcTarget kGraphcFromLegacy[] = {
    {target_code(FormatId::Mac), target_code(FormatId::Pbm), ".PBM", "", 0, false, Final::Op1},
    {target_code(FormatId::Mgr), target_code(FormatId::Pbm), ".PBM", "", 0, false, Final::Op1},
    {target_code(FormatId::Hf), target_code(FormatId::Pgm), ".PGM", "", 0, false, Final::Op1},
    {target_code(FormatId::Atk), kNoCode, "", "", 0, false, Final::Direct},
    {target_code(FormatId::Epson), kNoCode, "", "", 0, false, Final::Direct},
    {target_code(FormatId::Pi1), target_code(FormatId::Ppm), ".PPM", "320x200", 2, false, Final::Op1},
    {target_code(FormatId::Neo), target_code(FormatId::Ppm), ".PPM", "320x200", 16, false, Final::Op1},
    {target_code(FormatId::Pi3), target_code(FormatId::Pbm), ".PBM", "320x200", 0, false, Final::Op1},
    {target_code(FormatId::Sfi), target_code(FormatId::Ppm), ".PPM", "", 0, false, Final::Op1},
    {target_code(FormatId::Six), target_code(FormatId::Ppm), ".PPM", "", 0, false, Final::Op1},
    {target_code(FormatId::Pdb), target_code(FormatId::Pbm), ".PBM", "", 0, false, Final::Palm},
};

const GraphcTarget* graphc_target(FormatCode target, bool fromLegacy) {
    if (fromLegacy) {
        for (const auto& row : kGraphcFromLegacy)
            if (row.target == target) return &row;
        return nullptr;
    }
    for (const auto& row : kGraphcTargets)
        if (row.target == target) return &row;
    return &kGraphcOther;
}

RouteOutcome graphc_final(ChainCompanions& c, Final final, const std::string& input, const std::string& target) {
    WriteResult result;
    switch (final) {
        case Final::Vrml:
            result = c.vrml(input, target);
            break;
        case Final::Vbm:
            result = c.aceBitmap(input, target);
            break;
        case Final::Palm:
            result = c.palmBitmap(input, target);
            break;
        default:
            result = c.legacyPicture(input, target);
    }
    return companion_outcome(result, target, "Tmgraphc");
}

// "<base>.<ext>" of the intermediate the imaging library writes, distinct from work file C.
std::string intermediate(const BatchState& state, const char* ext) {
    return paths::join(state.tempFolder, std::string("fl2") + ext);
}

}  // namespace

PreGroup pre_group(FormatCode source, TargetRoute chain) {
    for (const auto& row : kGroups) {
        if (row.code != source) continue;
        switch (chain) {
            case TargetRoute::Imaging:
                return row.tr1;
            case TargetRoute::Graph:
                return row.tr3;
            case TargetRoute::Rle:
                return row.tr4;
            case TargetRoute::Hdf:
                return row.tr5;
            default:
                return row.other;
        }
    }
    return G::None;
}

namespace {

tmgraphc::PixelKind pixel_kind(PreGroup g) {
    switch (g) {
        case G::Pbm:
            return tmgraphc::PixelKind::Bit;
        case G::Pgm:
            return tmgraphc::PixelKind::Grey;
        default:
            return tmgraphc::PixelKind::Colour;
    }
}

// Pre-conversion 1 or 2 of file to "<base><type extension>"; file then names that picture.
// inMemory: the imaging route reads it next, and Tmgraphc's picture is handed to it under
// that name without the file being written. The plotter's picture is always a file: its
// converter program writes one.
RouteOutcome preconvert_to(ChainCompanions& c, const Settings& settings, BatchFile& file, TargetRoute chain,
                           const std::string& base, std::string* written, bool inMemory) {
    const PreGroup group = pre_group(file.sourceCode, chain);
    if (group == G::None) return RouteOutcome::written();
    const GroupOutput out = group_output(group);
    const std::string output = base + out.ext;
    const bool plot = group == G::Hpgl;
    if (inMemory && !plot) {
        if (std::optional<DecodeResult> decoded = c.decodeLegacy(file.currentSource, pixel_kind(group))) {
            if (!decoded->picture)
                return RouteOutcome::failed(decoded->error.empty() ? "Tmgraphc could not read it" : decoded->error);
            hand_picture(output, std::move(*decoded->picture));
            file.currentSource = output;
            file.sourceRoute = SourceRoute::Imaging;
            file.sourceCode = out.code;
            return RouteOutcome::written();
        }
    }
    // A stored value beyond an int stays out of range: the companion refuses it.
    auto whole = [](uint32_t v) { return int(std::min<uint32_t>(v, INT_MAX)); };
    const WriteResult result =
        plot ? c.plot({file.currentSource, output, whole(settings.hpgl.dpi), whole(settings.hpgl.rotation)})
             : c.legacyPicture(file.currentSource, output);
    if (written) *written = output;
    RouteOutcome outcome = companion_outcome(result, output, plot ? "Tmhpgl" : "Tmgraphc");
    if (outcome.status != RouteStatus::Written) return outcome;
    file.currentSource = output;
    file.sourceRoute = SourceRoute::Imaging;
    file.sourceCode = out.code;
    return outcome;
}

// Single target: every selected file that needs it is pre-converted to a picture of its
// own in the temporary folder, and the SelectionList names those, so the imaging library
// builds the one target from pictures it reads.
RouteOutcome preconvert_selection(ChainCompanions& c, BatchState& state, const Settings& settings) {
    std::string reason;
    std::vector<std::string> pictures;
    for (size_t n = 0; n < state.selection.paths.size(); ++n) {
        BatchFile entry;
        entry.currentSource = state.selection.paths[n];
        entry.sourceRoute = classify_source(entry.currentSource, state.targetList.index);
        entry.sourceCode = source_format_code(entry.currentSource);
        if (entry.sourceRoute != SourceRoute::Graph) {
            pictures.push_back(entry.currentSource);
            continue;
        }
        RouteOutcome pre = preconvert_to(c, settings, entry, TargetRoute::Imaging,
                                         paths::join(state.tempFolder, "entry" + std::to_string(n)), nullptr, true);
        if (pre.status == RouteStatus::Written)
            pictures.push_back(entry.currentSource);
        else
            reason = pre.reason;
    }
    if (pictures.empty()) return RouteOutcome::failed(reason);
    state.selection.paths = pictures;
    return RouteOutcome::written();
}

}  // namespace

RouteOutcome legacy_preconvert(ChainCompanions& c, BatchState& state, Settings& settings, BatchFile& file,
                               TargetRoute chain, bool inMemory) {
    const std::string base = paths::join(paths::folder_of(state.workA), paths::base_name(state.workA));
    RouteOutcome outcome = preconvert_to(c, settings, file, chain, base, &state.workC, inMemory);
    if (outcome.status == RouteStatus::Written) state.sourceCode = file.sourceCode;
    return outcome;
}

RouteFn legacy_source_route(ChainCompanions& c) {
    return [&c](BatchState& state, Settings& settings, BatchHost& host, BatchFile& file) {
        RouteOutcome pre = state.singleTarget ? preconvert_selection(c, state, settings)
                                              : legacy_preconvert(c, state, settings, file, TargetRoute::Imaging, true);
        if (pre.status != RouteStatus::Written) return pre;
        if (state.singleTarget) {
            file.currentSource = state.selection.paths.front();
            file.sourceRoute = SourceRoute::Imaging;
            file.sourceCode = state.sourceCode = source_format_code(file.currentSource);
        }
        // Then as a source the imaging library reads, special sources included.
        return default_routes().find(TargetRoute::Imaging, SourceRoute::Imaging)->run(state, settings, host, file);
    };
}

std::string hdf_picture_pattern(const BatchState& state, const BatchFile& file) {
    return paths::join(state.tempFolder, paths::base_name(file.displaySource) + "#.jpg");
}

// Tmhdf extracts the pictures as JPEGs into the work folder; each then becomes a target of
// the chosen format and options, numbered as the pages of other multi-picture sources when
// there are two or more.
RouteFn hdf_source_route(ChainCompanions& c) {
    return [&c](BatchState& state, Settings& settings, BatchHost& host, BatchFile& file) {
        const std::string pattern = hdf_picture_pattern(state, file);
        const CountResult found = c.hdfPictures(file.currentSource, pattern);
        const int count = found.count;
        if (count <= 0) return RouteOutcome::failed(found.error.empty() ? "Tmhdf found no picture in it" : found.error);
        std::vector<std::string> pictures;
        const std::size_t hash = pattern.rfind('#');
        for (int n = 1; n <= count; ++n) {
            std::string name = pattern;
            name.replace(hash, 1, std::to_string(n));
            pictures.push_back(name);
        }
        // One picture is the file's picture, named as the target of any one-picture source.
        if (count == 1 && !state.singleTarget) {
            RouteOutcome one = imaging_to(state, settings, host, file, pictures.front(), file.target, true);
            remove_file(pictures.front());
            return one;
        }
        return convert_frames(state, settings, host, file, pictures, "", 0, "%04d");
    };
}

RouteFn tmgraphc_target_route(ChainCompanions& c) {
    return [&c](BatchState& state, Settings& settings, BatchHost& host, BatchFile& file) {
        const bool fromLegacy = file.sourceRoute == SourceRoute::Graph;
        const GraphcTarget* row = graphc_target(state.targetCode, fromLegacy);
        if (!row)
            return RouteOutcome::failed("pictures of this source are not converted to " + upper_format(file.target));
        // A direct final call has Tmgraphc read the pre-converted picture as a file.
        if (auto stop = make_readable(c, state, settings, host, file, TargetRoute::Graph, row->final != Final::Direct))
            return *stop;
        if (row->final == Final::Direct) return graphc_final(c, Final::Op1, file.currentSource, file.target);

        // The size and colours this target's intermediate needs hold for that one picture:
        // the next file of the batch, whatever its route, is converted as the Settings say.
        BatchOverrides forIntermediate;
        forIntermediate.ppmSize = row->ppmSize;
        forIntermediate.ppmColours = row->ppmColours;
        forIntermediate.pbmTwoColours = row->pbmTwoColours;
        const BatchOverrides before = std::exchange(state.overrides, forIntermediate);
        const std::string inter = intermediate(state, row->ext);
        std::string reason;
        const int made = imaging_as(state, settings, host, file, file.currentSource, inter, row->intermediate, &reason);
        state.overrides = before;
        if (made != kImagingWritten || !exists(inter))
            return RouteOutcome::failed(reason.empty() ? "the imaging library wrote no intermediate" : reason);
        return graphc_final(c, row->final, inter, file.target);
    };
}

RouteFn rle_target_route(ChainCompanions& c) {
    return [&c](BatchState& state, Settings& settings, BatchHost& host, BatchFile& file) {
        if (file.sourceRoute == SourceRoute::Graph && file.sourceCode == source_code(FormatId::Hpgl) &&
            settings.hpgl.dpi == 0)
            settings.hpgl.dpi = 300;
        if (auto stop = make_readable(c, state, settings, host, file, TargetRoute::Rle)) return *stop;
        const std::string ppm = intermediate(state, ".PPM");
        std::string reason;
        // RLE and RLA keep every colour and the size of the source: the PPM they are made
        // from is written without the colour count or size an earlier target of the batch
        // left for PPM pictures.
        const BatchOverrides overrides = std::exchange(state.overrides, BatchOverrides{});
        const int made =
            imaging_as(state, settings, host, file, file.currentSource, ppm, target_code(FormatId::Ppm), &reason);
        state.overrides = overrides;
        if (made != kImagingWritten || !exists(ppm))
            return RouteOutcome::failed(reason.empty() ? "the imaging library wrote no PPM" : reason);
        if (state.targetCode == target_code(FormatId::Rle))
            return companion_outcome(c.rle(ppm, file.target), file.target, "Tmrle");
        if (state.targetCode != target_code(FormatId::Rla))
            return RouteOutcome::failed("Tmrle writes only RLE and RLA files");
        const std::string rle = paths::join(paths::folder_of(state.workA), paths::base_name(state.workA) + ".RLE");
        RouteOutcome first = companion_outcome(c.rle(ppm, rle), rle, "Tmrle");
        if (first.status != RouteStatus::Written) return first;
        return companion_outcome(c.rla(rle, file.target), file.target, "Tmrle");
    };
}

RouteFn hdf_target_route(ChainCompanions& c) {
    return [&c](BatchState& state, Settings& settings, BatchHost& host, BatchFile& file) {
        if (auto stop = make_readable(c, state, settings, host, file, TargetRoute::Hdf)) return *stop;
        if (file.sourceRoute == SourceRoute::Imaging && file.sourceCode == source_code(FormatId::Pdf))
            state.extractAll = true;
        std::string reason;
        if (!state.extractAll) {
            const std::string jpeg = paths::join(paths::folder_of(state.workA), paths::base_name(state.workA) + ".JPG");
            if (imaging_as(state, settings, host, file, file.currentSource, jpeg, target_code(FormatId::Jpg),
                           &reason) != kImagingWritten ||
                !exists(jpeg))
                return RouteOutcome::failed(reason.empty() ? "the imaging library wrote no JPEG" : reason);
            return companion_outcome(c.hdf(jpeg, file.target), file.target, "Tmhdf");
        }
        // A series: every JPEG the imaging library writes for this source becomes
        // "<target folder>/<its base name>.hdf". The JPEGs go to the work folder, where
        // they replace no file of the user's.
        const std::string jpegFolder = state.tempFolder.empty() ? file.targetFolder : state.tempFolder;
        const FolderSnapshot before = FolderSnapshot::take(jpegFolder, series_base(state, file.currentSource), "*.jpg");
        imaging_as(state, settings, host, file, file.currentSource, file.target, target_code(FormatId::Jpg), &reason,
                   true, jpegFolder);
        std::vector<std::string> jpegs;
        list_written_files(jpegs, before);
        if (jpegs.empty()) return RouteOutcome::failed(reason.empty() ? "the imaging library wrote no JPEG" : reason);
        int written = 0;
        for (const std::string& jpeg : jpegs) {
            const std::string base = paths::base_name(jpeg);
            const std::string hdf = paths::join(file.targetFolder, base + ".hdf");
            if (ProgressDialog* p = host.progress()) {
                p->setText(kCtlProgressText, "Create " + hdf + "...");
                p->repaint();
            }
            const WriteResult one = c.hdf(jpeg, hdf);
            if (one.ok && exists(hdf))
                ++written;
            else
                reason = one.error;
            remove_file(jpeg);
        }
        if (written == 0) return RouteOutcome::failed(reason.empty() ? "Tmhdf wrote nothing" : reason);
        return RouteOutcome::written();
    };
}

void register_chain_routes(RouteTable& table) {
    ChainCompanions& c = real_chain_companions();
    table.set(TargetRoute::Imaging, SourceRoute::Graph, "a Tmgraphc or Tmhpgl pre-conversion, then the imaging library",
              legacy_source_route(c));
    table.set(TargetRoute::Imaging, SourceRoute::Hdf, "HDF to pictures", hdf_source_route(c));
    table.set(TargetRoute::Graph, kAnySourceRoute, "Tmgraphc", tmgraphc_target_route(c));
    table.set(TargetRoute::Rle, kAnySourceRoute, "Tmrle", rle_target_route(c));
    table.set(TargetRoute::Hdf, kAnySourceRoute, "Tmhdf", hdf_target_route(c));
}

}  // namespace tram
