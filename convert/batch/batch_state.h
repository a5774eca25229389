#pragma once
// Batch-wide state shared by the driver, target naming and the routes for one run of
// the converter. The driver owns the instance; routes receive it by reference.
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "catalogue/catalogue.h"
#include "catalogue/format_lists.h"
#include "convert/engine/paths.h"
#include "convert/batch/session_options.h"

namespace tram {

// The SelectionList: paths converted in insertion order.
struct SelectionList {
    static constexpr int kCapacity = 15000;
    std::vector<std::string> paths;
    // The folder tree an entry was selected from (a walk of a folder and its subfolders),
    // by entry; entries selected otherwise have none.
    std::unordered_map<std::string, std::string> treeRoots;
    int count() const { return static_cast<int>(paths.size()); }
};

// What the TargetList (control 1318) holds and shows.
struct TargetListState {
    TargetKind kind = TargetKind::Image;
    int index = 0;         // current selection, 0-based
    std::string itemText;  // text of the current item
};

// Imaging overrides that some chains set for one batch and the window resets after it.
struct BatchOverrides {
    int ppmColours = 0;   // PPM colour count forced by a chain (0 = none)
    std::string ppmSize;  // PPM geometry forced by a chain
    bool pbmTwoColours = false;
};

// What a size target's search chose for a file's target; quality 0: no search ran.
struct SizedTarget {
    int quality = 0;
    int percent = 100;  // of the picture's size
    bool fits = true;
    long long bytes = 0;
    long long limit = 0;
    bool operator==(const SizedTarget&) const = default;
};

struct BatchState {
    SelectionList selection;
    TargetListState targetList;
    bool singleTarget = false;  // toolbar 1129
    bool extractAll = false;    // toolbar 1130
    FormatCode targetCode = kUnlisted;
    FormatCode sourceCode = kUnlisted;
    bool epsVariant = false;  // set by the EPS/SYS/PDF dialogs with their FormatCode
    int multiFrameCount = 1;
    // The title of a document target (PDF): the source's base name, in single-target mode
    // the target's. Set by the driver for each file.
    std::string documentTitle;
    // The base name of the numbered series a file's route writes ("<base>0000.png"): its
    // target's, which is the source's unless that name was taken (a free name "x (2)", a
    // name the user gave). Set by the driver for each file; empty: the source's.
    std::string seriesBase;
    // Files that earlier batches of the same run wrote (another preset, a watch's earlier
    // files): like this batch's own, never replaced unasked.
    std::set<std::string> earlierTargets;
    // Set by a writer's size search for the current file (convert/batch/size_target.h).
    SizedTarget sized;
    BatchOverrides overrides;

    // Work files A to D (A and B named when the batch starts, C and D by the routes).
    std::string workA, workB, workC, workD;
    // The batch's private temporary folder, ending with "/": the "temporary folder" of
    // every intermediate name. Everything in it is removed after each file.
    std::string tempFolder;

    // The picture operations of the batch, in order: steps as operations/registry.h
    // encodes them; applied to every picture between its read and its write.
    std::vector<std::string> actions;

    // The option dialogs' choices kept for the run only (WAV channel mode, MP3 tags ...),
    // owned by the caller; nullptr reads as all empty.
    const SessionOptions* session = nullptr;
};

// The base name of the numbered series written from source: BatchState::seriesBase, else
// the source's own.
inline std::string series_base(const BatchState& state, const std::string& source) {
    return state.seriesBase.empty() ? paths::base_name(source) : state.seriesBase;
}

}  // namespace tram
