// The picture chains through Tmgraphc, Tmhpgl, Tmrle and Tmhdf. A source is first made
// readable by the imaging library (pre-conversion by its group, or the bitmap library),
// the imaging library writes the intermediate the last companion takes, and that companion
// writes the target. Every intermediate lives in the batch's temporary folder.
#include "convert/route_chain.h"

#include <cctype>
#include <optional>
#include <utility>

#include "convert/driver_texts.h"
#include "convert/imaging.h"
#include "convert/naming.h"
#include "convert/paths.h"
#include "convert/route_bitmap.h"
#include "convert/route_misc.h"

namespace tram {
namespace {

inline constexpr FormatCode kPbmCode = 49, kPgmCode = 57, kPpmCode = 63, kJpegCode = 43;
inline constexpr FormatCode kHpglCode = 173, kRleCode = 72, kRlaCode = 69;

using paths::remove_file;
bool exists(const std::string& path) { return paths::is_file(path); }

std::string upper_format(const std::string& target) {
    std::string format = paths::extension_of(target);
    if (!format.empty()) format.erase(0, 1);
    for (auto& ch : format) ch = char(std::toupper(static_cast<unsigned char>(ch)));
    return format;
}

// The companion's outcome: its result and the file it was to write.
RouteOutcome companion_outcome(bool ok, const std::string& output, const ChainCompanions& c, const char* library) {
    if (ok && exists(output)) return RouteOutcome::written();
    std::string why = c.lastError();
    return RouteOutcome::failed(why.empty() ? std::string(library) + " could not write " + output : why);
}

// Source groups, one row per source FormatCode, with the group it takes in the chains of
// TargetRoutes 1, 3, 4 and 5 and in any other chain (None: no pre-conversion there).
struct GroupRow {
    FormatCode code;
    PreGroup tr1, tr3, tr4, tr5, other;
};
using G = PreGroup;
constexpr GroupRow kGroups[] = {
    {11, G::Pbm, G::Pbm, G::Pbm, G::Pbm, G::Pbm},      // cmu
    {46, G::Pbm, G::Pbm, G::Pbm, G::Pbm, G::Pbm},      // mac
    {59, G::Pbm, G::Pbm, G::Pbm, G::Pbm, G::Pbm},      // pi3
    {97, G::Pbm, G::Pbm, G::Pbm, G::None, G::Pbm},     // atk
    {102, G::None, G::None, G::Pbm, G::None, G::None},  // mrf
    {125, G::Pbm, G::Pbm, G::Pbm, G::Pbm, G::Pbm},     // pic (Psion)
    {154, G::Ppm, G::Pbm, G::Pbm, G::Pbm, G::Pbm},     // pdb
    {217, G::Pbm, G::Pbm, G::Pbm, G::Pbm, G::Pbm},     // doo
    {20, G::Pgm, G::None, G::Pgm, G::Pgm, G::Pgm},     // fac
    {164, G::Pgm, G::Pgm, G::None, G::Pgm, G::Pgm},    // hf
    {218, G::Pgm, G::Pgm, G::Pgm, G::Pgm, G::Pgm},     // pic (grey)
    {58, G::Ppm, G::Ppm, G::Ppm, G::Ppm, G::Ppm},      // pi1
    {61, G::Ppm, G::None, G::Ppm, G::Ppm, G::Ppm},     // pix
    {69, G::Ppm, G::None, G::Ppm, G::Ppm, G::Ppm},     // rla
    {104, G::Ppm, G::Ppm, G::Ppm, G::Ppm, G::Ppm},     // spu
    {105, G::Ppm, G::Ppm, G::Ppm, G::Ppm, G::Ppm},     // pic (colour)
    {107, G::Ppm, G::Ppm, G::None, G::Ppm, G::Ppm},    // scr
    {123, G::Ppm, G::Ppm, G::Ppm, G::Ppm, G::Ppm},     // sld
    {155, G::Ppm, G::Ppm, G::Ppm, G::Ppm, G::Ppm},     // spc
    {172, G::Ppm, G::Ppm, G::Ppm, G::Ppm, G::Ppm},     // dis, qrt
    {183, G::Ppm, G::Ppm, G::Ppm, G::Ppm, G::Ppm},     // koa
    {184, G::Ppm, G::Ppm, G::Ppm, G::Ppm, G::Ppm},     // cmt
    {192, G::Ppm, G::None, G::None, G::None, G::Ppm},   // k25
    {207, G::Ppm, G::None, G::None, G::None, G::Ppm},
    {213, G::Ppm, G::None, G::None, G::Ppm, G::Ppm},   // zxs
    {219, G::Ppm, G::Ppm, G::Ppm, G::Ppm, G::Ppm},     // lff
    {224, G::Ppm, G::Ppm, G::Ppm, G::Ppm, G::Ppm},     // bin
    {225, G::Ppm, G::Ppm, G::Ppm, G::Ppm, G::Ppm},     // bfl
    {226, G::Ppm, G::Ppm, G::Ppm, G::Ppm, G::Ppm},     // fli
    {227, G::Ppm, G::Ppm, G::Ppm, G::Ppm, G::Ppm},     // afl
    {229, G::Ppm, G::Ppm, G::Ppm, G::Ppm, G::Ppm},     // q4
    {176, G::Bmp, G::None, G::None, G::None, G::None},  // 411
    {kHpglCode, G::Hpgl, G::Hpgl, G::Hpgl, G::Hpgl, G::Hpgl},
};

struct GroupOutput {
    const char* ext;
    FormatCode code;
};
GroupOutput group_output(PreGroup g) {
    switch (g) {
        case G::Pbm: case G::Hpgl: return {".PBM", kPbmCode};
        case G::Pgm: return {".PGM", kPgmCode};
        case G::Ppm: return {".PPM", kPpmCode};
        case G::Bmp: return {".BMP", kBmpCode};
        default: return {"", kUnlisted};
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
        *reason = !route.reason.empty() ? route.reason
                  : rc == kImagingCancel ? "it cannot be read" : "the imaging library could not write " + output;
    return rc;
}

// Makes the current source something the imaging library reads: nullopt when it is.
std::optional<RouteOutcome> make_readable(ChainCompanions& c, BatchState& state, Settings& settings, BatchHost& host,
                                          BatchFile& file, TargetRoute chain) {
    std::string reason;
    switch (file.sourceRoute) {
        case 1:
            return std::nullopt;
        case 2:
            if (!bitmap_convert(kBmpCode, settings, file.currentSource, state.workA, &reason))
                return RouteOutcome::failed(reason);
            file.currentSource = state.workA;
            return std::nullopt;
        case 3: {
            RouteOutcome pre = legacy_preconvert(c, state, settings, file, chain);
            if (pre.status != RouteStatus::Written) return pre;
            return std::nullopt;
        }
        case 6: {
            // Tmmisc or the metafile renderer makes a picture the imaging library reads.
            if (file.sourceCode == kFlcCode)
                return RouteOutcome::failed("animations are converted only to the formats of the imaging and "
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
    FormatCode intermediate;  // 0 with Final::Direct: the pre-converted source as it is
    const char* ext;
    const char* ppmSize;      // PPM size forced for the intermediate ("" none)
    int ppmColours;
    bool pbmTwoColours;
    Final final;
};
constexpr GraphcTarget kGraphcTargets[] = {
    {11, kPbmCode, ".PPM", "", 0, true, Final::Op1},  // PBM content under a PPM name
    {20, kPgmCode, ".PGM", "", 0, false, Final::Op1},
    {164, kPgmCode, ".PGM", "", 0, false, Final::Op1},
    {58, kPpmCode, ".PPM", "320x200", 2, false, Final::Op1},
    {61, kPpmCode, ".PPM", "", 0, false, Final::Op1},
    {130, kPpmCode, ".PPM", "", 0, false, Final::Op1},
    {183, kPpmCode, ".PPM", "", 0, false, Final::Op1},
    {103, kPpmCode, ".PPM", "320x200", 16, false, Final::Op1},
    {104, kPpmCode, ".PPM", "320x200", 16, false, Final::Op1},
    {140, kPbmCode, ".PBM", "", 0, false, Final::Vbm},
    {150, kPpmCode, ".PPM", "", 0, false, Final::Vrml},
    {154, kPbmCode, ".PBM", "", 0, false, Final::Palm},
};
constexpr GraphcTarget kGraphcOther = {0, kPbmCode, ".PBM", "", 0, false, Final::Op1};
// Sources that Tmgraphc or Tmhpgl pre-convert reach only these targets.
constexpr GraphcTarget kGraphcFromLegacy[] = {
    {46, kPbmCode, ".PBM", "", 0, false, Final::Op1},
    {47, kPbmCode, ".PBM", "", 0, false, Final::Op1},
    {164, kPgmCode, ".PGM", "", 0, false, Final::Op1},
    {97, 0, "", "", 0, false, Final::Direct},
    {175, 0, "", "", 0, false, Final::Direct},
    {58, kPpmCode, ".PPM", "320x200", 2, false, Final::Op1},
    {103, kPpmCode, ".PPM", "320x200", 16, false, Final::Op1},
    {59, kPbmCode, ".PBM", "320x200", 0, false, Final::Op1},
    {160, kPpmCode, ".PPM", "", 0, false, Final::Op1},
    {211, kPpmCode, ".PPM", "", 0, false, Final::Op1},
    {154, kPbmCode, ".PBM", "", 0, false, Final::Palm},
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
    int rc = 1;
    switch (final) {
        case Final::Vrml: {
            ArgVector args{"-v", "-vrmlheader"};
            rc = c.graphc35(args, 1, input, target);
            break;
        }
        case Final::Vbm: {
            ArgVector args{"-3", "-c"};
            rc = c.graphc37(args, input, target);
            break;
        }
        case Final::Palm:
            rc = c.graphc40(input, target, 1);
            break;
        default:
            rc = c.graphc1(input, target);
    }
    return companion_outcome(rc == 0, target, c, "Tmgraphc");
}

// "<base>.<ext>" of the intermediate the imaging library writes, distinct from work file C.
std::string intermediate(const BatchState& state, const char* ext) { return state.tempFolder + "fl2" + ext; }

}  // namespace

PreGroup pre_group(FormatCode source, TargetRoute chain) {
    for (const auto& row : kGroups) {
        if (row.code != source) continue;
        switch (chain) {
            case 1: return row.tr1;
            case 3: return row.tr3;
            case 4: return row.tr4;
            case 5: return row.tr5;
            default: return row.other;
        }
    }
    return G::None;
}

namespace {

// Pre-conversion 1 or 2 of file to "<base><type extension>"; file then names that picture.
RouteOutcome preconvert_to(ChainCompanions& c, const Settings& settings, BatchFile& file, TargetRoute chain,
                           const std::string& base, std::string* written) {
    const PreGroup group = pre_group(file.sourceCode, chain);
    if (group == G::None) return RouteOutcome::written();
    const GroupOutput out = group_output(group);
    const std::string output = base + out.ext;
    int rc;
    const char* library;
    if (group == G::Hpgl) {
        ArgVector args{"Tramorine", file.currentSource, "-d", std::to_string(settings.hpgl.dpi), "-r",
                       std::to_string(settings.hpgl.rotation), "-f", output, "-m", "pbm"};
        rc = c.hpgl1(args);
        library = "Tmhpgl";
    } else {
        rc = c.graphc1(file.currentSource, output);
        library = "Tmgraphc";
    }
    if (written) *written = output;
    RouteOutcome outcome = companion_outcome(rc == 0, output, c, library);
    if (outcome.status != RouteStatus::Written) return outcome;
    file.currentSource = output;
    file.sourceRoute = 1;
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
        if (entry.sourceRoute != 3) {
            pictures.push_back(entry.currentSource);
            continue;
        }
        RouteOutcome pre = preconvert_to(c, settings, entry, 1, state.tempFolder + "entry" + std::to_string(n), nullptr);
        if (pre.status == RouteStatus::Written) pictures.push_back(entry.currentSource);
        else reason = pre.reason;
    }
    if (pictures.empty()) return RouteOutcome::failed(reason);
    state.selection.paths = pictures;
    return RouteOutcome::written();
}

}  // namespace

RouteOutcome legacy_preconvert(ChainCompanions& c, BatchState& state, Settings& settings, BatchFile& file,
                               TargetRoute chain) {
    const std::string base = paths::join(paths::folder_of(state.workA), paths::base_name(state.workA));
    RouteOutcome outcome = preconvert_to(c, settings, file, chain, base, &state.workC);
    if (outcome.status == RouteStatus::Written) state.sourceCode = file.sourceCode;
    return outcome;
}

RouteFn legacy_source_route(ChainCompanions& c) {
    return [&c](BatchState& state, Settings& settings, BatchHost& host, BatchFile& file) {
        RouteOutcome pre = state.singleTarget ? preconvert_selection(c, state, settings)
                                              : legacy_preconvert(c, state, settings, file, 1);
        if (pre.status != RouteStatus::Written) return pre;
        if (state.singleTarget) {
            file.currentSource = state.selection.paths.front();
            file.sourceRoute = 1;
            file.sourceCode = state.sourceCode = source_format_code(file.currentSource);
        }
        // Then as a source the imaging library reads, special sources included.
        return default_routes().find(1, 1)->run(state, settings, host, file);
    };
}

std::string hdf_picture_pattern(const BatchState& state, const BatchFile& file) {
    return state.tempFolder + paths::base_name(file.displaySource) + "#.jpg";
}

// Tmhdf extracts the pictures as JPEGs into the work folder; each then becomes a target of
// the chosen format and options, numbered as the pages of other multi-picture sources when
// there are two or more.
RouteFn hdf_source_route(ChainCompanions& c) {
    return [&c](BatchState& state, Settings& settings, BatchHost& host, BatchFile& file) {
        const std::string pattern = hdf_picture_pattern(state, file);
        ArgVector args{"Tramorine", file.currentSource, pattern};
        const int count = c.hdf2(args);
        if (count <= 0) {
            std::string why = c.lastError();
            return RouteOutcome::failed(why.empty() ? "Tmhdf found no picture in it" : why);
        }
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
        const bool fromLegacy = file.sourceRoute == 3;
        const GraphcTarget* row = graphc_target(state.targetCode, fromLegacy);
        if (!row)
            return RouteOutcome::failed("pictures of this source are not converted to " + upper_format(file.target));
        if (auto stop = make_readable(c, state, settings, host, file, 3)) return *stop;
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
        if (file.sourceRoute == 3 && file.sourceCode == kHpglCode && settings.hpgl.dpi == 0) settings.hpgl.dpi = 300;
        if (auto stop = make_readable(c, state, settings, host, file, 4)) return *stop;
        const std::string ppm = intermediate(state, ".PPM");
        std::string reason;
        // RLE and RLA keep every colour and the size of the source: the PPM they are made
        // from is written without the colour count or size an earlier target of the batch
        // left for PPM pictures.
        const BatchOverrides overrides = std::exchange(state.overrides, BatchOverrides{});
        const int made = imaging_as(state, settings, host, file, file.currentSource, ppm, kPpmCode, &reason);
        state.overrides = overrides;
        if (made != kImagingWritten || !exists(ppm))
            return RouteOutcome::failed(reason.empty() ? "the imaging library wrote no PPM" : reason);
        ArgVector args{"-o ", file.target, ppm};
        if (state.targetCode == kRleCode) return companion_outcome(c.rle2(args, ppm, file.target) == 0, file.target, c, "Tmrle");
        if (state.targetCode != kRlaCode) return RouteOutcome::failed("Tmrle writes only RLE and RLA files");
        const std::string rle = paths::join(paths::folder_of(state.workA), paths::base_name(state.workA) + ".RLE");
        RouteOutcome first = companion_outcome(c.rle2(args, ppm, rle) == 0, rle, c, "Tmrle");
        if (first.status != RouteStatus::Written) return first;
        return companion_outcome(c.rle3(args, rle, file.target) == 0, file.target, c, "Tmrle");
    };
}

RouteFn hdf_target_route(ChainCompanions& c) {
    return [&c](BatchState& state, Settings& settings, BatchHost& host, BatchFile& file) {
        if (auto stop = make_readable(c, state, settings, host, file, 5)) return *stop;
        if (file.sourceRoute == 1 && file.sourceCode == kPdfCode) state.extractAll = true;
        std::string reason;
        if (!state.extractAll) {
            const std::string jpeg = paths::join(paths::folder_of(state.workA), paths::base_name(state.workA) + ".JPG");
            if (imaging_as(state, settings, host, file, file.currentSource, jpeg, kJpegCode, &reason) !=
                    kImagingWritten ||
                !exists(jpeg))
                return RouteOutcome::failed(reason.empty() ? "the imaging library wrote no JPEG" : reason);
            ArgVector args{"Tramorine", jpeg, file.target};
            return companion_outcome(c.hdf1(args) == 0, file.target, c, "Tmhdf");
        }
        // A series: every JPEG the imaging library writes for this source becomes
        // "<target folder>/<its base name>.hdf". The JPEGs go to the work folder, where
        // they replace no file of the user's.
        const std::string jpegFolder = state.tempFolder.empty() ? file.targetFolder : state.tempFolder;
        const FolderSnapshot before = FolderSnapshot::take(jpegFolder, series_base(state, file.currentSource), "*.jpg");
        imaging_as(state, settings, host, file, file.currentSource, file.target, kJpegCode, &reason, true, jpegFolder);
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
            ArgVector args{"Tramorine", jpeg, hdf};
            if (c.hdf1(args) == 0 && exists(hdf)) ++written;
            else reason = c.lastError();
            remove_file(jpeg);
        }
        if (written == 0) return RouteOutcome::failed(reason.empty() ? "Tmhdf wrote nothing" : reason);
        return RouteOutcome::written();
    };
}

void register_chain_routes(RouteTable& table) {
    ChainCompanions& c = real_chain_companions();
    table.set(1, 3, "a Tmgraphc or Tmhpgl pre-conversion, then the imaging library", legacy_source_route(c));
    table.set(1, 5, "HDF to pictures", hdf_source_route(c));
    table.set(3, kAnySourceRoute, "Tmgraphc", tmgraphc_target_route(c));
    table.set(4, kAnySourceRoute, "Tmrle", rle_target_route(c));
    table.set(5, kAnySourceRoute, "Tmhdf", hdf_target_route(c));
}

}  // namespace tram
