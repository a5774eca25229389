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
    std::vector<std::string> notes;
};
thread_local FileRecord current;
thread_local std::map<std::string, DecodedPicture> handed;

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
        const auto need = [&](std::size_t side) { return std::to_string(std::size_t(std::ceil(side * factor))); };
        return need(stored.width) + "x" + need(stored.height);
    }
    return {};
}

bool PicturePipeline::apply(tmgraph::Image** list, std::string* why) {
    if (!active_) return true;
    for (std::size_t i = 0; i < chain_->operations.size(); ++i) {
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
