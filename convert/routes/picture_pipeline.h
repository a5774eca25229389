#pragma once
// decode -> operations -> encode: the batch's chain of picture operations, applied to each
// picture the imaging route reads for a file, before the target format's own options and
// writer. What each step did is noted for the file's report.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "companions/common/decoded_picture.h"
#include "convert/batch/batch_state.h"
#include "operations/registry.h"
#include "settings/settings.h"
#include "tmgraph/tmgraph.h"

namespace tram {

// A new file of the batch (this thread): no chain applied to it yet, nothing noted.
void begin_picture_file();
// What the chain did to the file since begin_picture_file ("resize 1920x1920: 6000x4000 ->
// 1920x1280"), taken once.
std::vector<std::string> take_picture_notes();
// A step done outside the chain for the file (a picture turned upright by a route that
// decodes it itself), noted as the chain notes its own: "orient: turned upright ...".
void note_picture_step(const std::string& note);

// Pictures a reader of ours decoded for this file (this thread), handed to the imaging route
// in memory: each stands under the name of the work file it replaces, which is never
// written, and the route's read of that name takes the picture from here. Dropped with the
// next begin_picture_file.
void hand_picture(const std::string& name, DecodedPicture picture);
// The picture handed under name, nullptr when none is.
const DecodedPicture* handed_picture(const std::string& name);
// A file of that name is written: reads of it take the file from now on.
void forget_handed_picture(const std::string& name);

class PicturePipeline {
public:
    // The batch's steps, after the orientation step unless the Settings keep it as stored.
    // The chain is applied once per file: a route that reads the file's picture again (an
    // intermediate of a chain) reads what the first pass wrote.
    PicturePipeline(const BatchState& state, const Settings& settings);

    // Whether there is anything to do for this file (user steps, or orientation).
    bool active() const { return active_; }
    // Steps chosen by the user (orientation aside).
    bool hasUserSteps() const { return userSteps_; }
    const std::string& error() const { return error_; }

    // The size a JPEG source may be decoded at ("WxH" for the decoder's DCT scaling: the
    // smallest scale that still covers what the first resize needs), "" for the full size.
    std::string reducedSize(const std::string& sourcePath) const;

    // How a picture too big for the imaging library (size: as it stands upright) may be made
    // smaller while it is decoded by bands, so that the chain gives what it gives for the
    // whole picture: the box a first crop keeps, and the size to average that box down to,
    // at least twice what a first resize makes of it, so that the resize's own filter still
    // makes the final pixels. ok false: the chain needs the picture whole (why says so).
    struct BandPlan {
        bool ok = false;
        std::string why;
        std::size_t boxX = 0, boxY = 0, boxWidth = 0, boxHeight = 0;  // the upright picture's
        std::size_t width = 0, height = 0;                            // after the box, reduced
        std::size_t boxStep = std::size_t(-1);                        // the chain's step the box stands for
    };
    // libraryPixels: the library's limit, for the message; holds: whether it holds a size.
    BandPlan bandPlan(tmgraph::PictureSize upright, std::size_t libraryPixels,
                      const std::function<bool(std::size_t, std::size_t)>& holds) const;
    // The same plan made of the batch's steps alone (no file being converted), for a picture
    // stored at size with its EXIF or TIFF orientation (0: none).
    static BandPlan planFor(const BatchState& state, const Settings& settings, tmgraph::PictureSize stored,
                            int orientation, std::size_t libraryPixels,
                            const std::function<bool(std::size_t, std::size_t)>& holds);
    // Whether the steps turn the picture upright first.
    bool orients() const { return orient_; }
    // The step at index is done (by the decoder, see bandPlan), noted as note: apply skips it.
    static void done_before(std::size_t index, const std::string& note);

    // Applies every step to *list. False with *why (naming the step) when one fails.
    bool apply(tmgraph::Image** list, std::string* why);
    // Marks the file as done by this pass (after the last input of one read).
    void finish();

private:
    std::optional<ops::Chain> chain_;
    bool orient_ = false;
    bool active_ = false;
    bool userSteps_ = false;
    std::string error_;
};

}  // namespace tram
