#include "convert/routes/picture_pipeline.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "tmgraph/picture_ops.h"
#include "tmgraph/strips.h"

namespace tram {
namespace {

struct FileRecord {
    bool applied = false;
    std::size_t doneBefore = std::size_t(-1);
    std::vector<std::string> notes;
};
thread_local FileRecord current;
thread_local std::map<std::string, DecodedPicture> handed;

// Whether a resize makes the same of a picture read smaller by factor (but for a pixel of
// rounding): a resize to a box does, one by percent would make less of it.
bool same_from_smaller(const ops::Operation& op, tmgraph::PictureSize size, double factor) {
    const tmgraph::PictureSize after = op.size_after(size);
    const tmgraph::PictureSize again =
        op.size_after({std::size_t(std::ceil(size.width * factor)), std::size_t(std::ceil(size.height * factor))});
    const auto near = [](std::size_t a, std::size_t b) { return (a > b ? a - b : b - a) <= 1; };
    return near(again.width, after.width) && near(again.height, after.height);
}

std::vector<std::string> with_orientation(const std::vector<std::string>& steps, bool orient) {
    std::vector<std::string> all;
    if (orient) all.push_back(ops::encode_step({"orient", "", {}}));
    all.insert(all.end(), steps.begin(), steps.end());
    return all;
}

}  // namespace

void begin_picture_file() {
    current = {};
    handed.clear();
}

void hand_picture(const std::string& name, DecodedPicture picture) {
    handed.insert_or_assign(name, std::move(picture));
}

void forget_handed_picture(const std::string& name) { handed.erase(name); }

const DecodedPicture* handed_picture(const std::string& name) {
    const auto it = handed.find(name);
    return it == handed.end() ? nullptr : &it->second;
}

std::vector<std::string> take_picture_notes() { return std::exchange(current.notes, {}); }

void note_picture_step(const std::string& note) { current.notes.push_back(note); }

PicturePipeline::PicturePipeline(const BatchState& state, const Settings& settings) {
    if (current.applied) return;
    orient_ = settings.root.keepOrientation == 0;
    userSteps_ = !state.actions.empty();
    chain_ = ops::make_chain(with_orientation(state.actions, orient_), &error_);
    active_ = chain_.has_value() && !chain_->operations.empty();
}

std::string PicturePipeline::reducedSize(const std::string& sourcePath) const {
    if (!active_ || !userSteps_) return {};
    const tmgraph::PictureSize stored = tmgraph::JpegSize(sourcePath);
    if (stored.width == 0 || stored.height == 0) return {};
    const int orientation = orient_ ? tmgraph::JpegOrientation(sourcePath) : 0;
    tmgraph::PictureSize size = orientation >= 5 ? tmgraph::PictureSize{stored.height, stored.width} : stored;
    for (const auto& op : chain_->operations) {
        using S = ops::Operation::Scale;
        if (op->scale() == S::Stops) return {};
        const tmgraph::PictureSize after = op->size_after(size);
        if (after.width == 0 || after.height == 0) return {};
        if (op->scale() == S::Same) {
            size = after;
            continue;
        }
        // Every earlier step scales with the picture: a read smaller by the resize's factor
        // gives the resize all it needs.
        const double factor = std::max(double(after.width) / size.width, double(after.height) / size.height);
        if (factor >= 0.5) return {};  // the decoder's scales start at a half
        if (!same_from_smaller(*op, size, factor)) return {};
        const auto need = [&](std::size_t side) { return std::to_string(std::size_t(std::ceil(side * factor))); };
        return need(stored.width) + "x" + need(stored.height);
    }
    return {};
}

namespace {

PicturePipeline::BandPlan plan_of(const ops::Chain* chain, bool orient, tmgraph::PictureSize upright,
                                  std::size_t libraryPixels,
                                  const std::function<bool(std::size_t, std::size_t)>& holds) {
    PicturePipeline::BandPlan plan;
    const auto text = [](tmgraph::PictureSize s) { return std::to_string(s.width) + "x" + std::to_string(s.height); };
    const auto refuse = [&](const std::string& step) {
        plan.why = "a picture of " + text(upright) + " pixels is more than the imaging library holds in memory (" +
                   std::to_string(libraryPixels >> 20) +
                   " megapixels at most, within its width and height limits), which " + step +
                   " needs whole; a chain that begins with a resize to a box (--resize 4000x4000) or a crop to a box "
                   "(--crop WxH+X+Y) reads it by bands, and so does a conversion without operations";
        return plan;
    };
    if (chain == nullptr || chain->operations.empty() || upright.width == 0 || upright.height == 0)
        return refuse("the conversion");
    const auto& chain_ = chain;
    tmgraph::PictureSize size = upright;
    plan.boxWidth = upright.width;
    plan.boxHeight = upright.height;
    double factor = 1;
    const std::size_t first = orient ? 1 : 0;
    std::size_t i = first;
    for (; i < chain_->operations.size(); ++i) {
        const ops::Operation& op = *chain_->operations[i];
        if (i == first)
            if (const std::optional<ops::Operation::Box> b = op.box()) {
                if (b->x < 0 || b->y < 0 || b->x + b->width > upright.width || b->y + b->height > upright.height) {
                    plan.why = chain_->names[i] + ": the box " + std::to_string(b->width) + "x" +
                               std::to_string(b->height) + "+" + std::to_string(b->x) + "+" + std::to_string(b->y) +
                               " is not inside the picture (" + text(upright) + ")";
                    return plan;
                }
                plan.boxX = std::size_t(b->x), plan.boxY = std::size_t(b->y);
                plan.boxWidth = b->width, plan.boxHeight = b->height;
                plan.boxStep = i;
                size = {b->width, b->height};
                continue;
            }
        using S = ops::Operation::Scale;
        if (op.scale() == S::Stops) break;
        const tmgraph::PictureSize after = op.size_after(size);
        if (after.width == 0 || after.height == 0) break;
        if (op.scale() == S::Same) {
            size = after;
            continue;
        }
        // Twice the resize's result in each direction, when that is smaller than what it
        // resizes; else as much as the library holds, still no smaller than the result.
        const double r = std::max(double(after.width) / size.width, double(after.height) / size.height);
        double f = std::min(1.0, 2 * r);
        const double area = double(plan.boxWidth) * double(plan.boxHeight);
        if (f * f * area > double(libraryPixels)) f = std::min(f, std::sqrt(double(libraryPixels) / area) * 0.999);
        if (f < 1 && f >= r && same_from_smaller(op, size, f)) factor = f;
        break;
    }
    const std::size_t failing = std::min(i, chain_->operations.size() - 1);
    plan.width = std::max<std::size_t>(1, std::size_t(std::ceil(plan.boxWidth * factor)));
    plan.height = std::max<std::size_t>(1, std::size_t(std::ceil(plan.boxHeight * factor)));
    if (factor == 1) plan.width = plan.boxWidth, plan.height = plan.boxHeight;
    if (!holds(plan.width, plan.height)) return refuse(chain_->names[failing]);
    plan.ok = true;
    return plan;
}

}  // namespace

PicturePipeline::BandPlan PicturePipeline::bandPlan(tmgraph::PictureSize upright, std::size_t libraryPixels,
                                                    const std::function<bool(std::size_t, std::size_t)>& holds) const {
    return plan_of(active_ && chain_ ? &*chain_ : nullptr, orient_, upright, libraryPixels, holds);
}

PicturePipeline::BandPlan PicturePipeline::planFor(const BatchState& state, const Settings& settings,
                                                   tmgraph::PictureSize stored, int orientation,
                                                   std::size_t libraryPixels,
                                                   const std::function<bool(std::size_t, std::size_t)>& holds) {
    const bool orient = settings.root.keepOrientation == 0;
    std::string error;
    const std::optional<ops::Chain> chain = ops::make_chain(with_orientation(state.actions, orient), &error);
    const tmgraph::PictureSize upright =
        orient && orientation >= 5 ? tmgraph::PictureSize{stored.height, stored.width} : stored;
    return plan_of(chain ? &*chain : nullptr, orient, upright, libraryPixels, holds);
}

void PicturePipeline::done_before(std::size_t index, const std::string& note) {
    current.doneBefore = index;
    current.notes.push_back(note);
}

bool PicturePipeline::apply(tmgraph::Image** list, std::string* why) {
    if (!active_) return true;
    for (std::size_t i = 0; i < chain_->operations.size(); ++i) {
        if (i == current.doneBefore) continue;
        std::string note;
        if (!chain_->operations[i]->apply(list, &note, why)) {
            // The step names itself once, in the user's words, without the library's prefix.
            for (std::size_t at; (at = why->find("Tmgraph: ")) != std::string::npos;) why->erase(at, 9);
            const std::string name = chain_->names[i].substr(0, chain_->names[i].find(' ')) + ": ";
            if (why->rfind(name, 0) == 0) why->erase(0, name.size());
            *why = chain_->names[i] + ": " + *why;
            return false;
        }
        const bool automatic = orient_ && i == 0;
        if (!automatic || !note.empty()) current.notes.push_back(chain_->names[i] + (note.empty() ? "" : ": " + note));
    }
    return true;
}

void PicturePipeline::finish() {
    if (active_) current.applied = true;
}

}  // namespace tram
