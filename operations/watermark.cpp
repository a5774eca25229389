// A picture or a text laid over the picture.
#include <cstdlib>
#include <filesystem>

#include "common/imaging_name.h"
#include "operations/operation.h"

namespace tram::ops {
namespace {

constexpr OptionLine kOptions[] = {
    {"at", "choice", kGravities, "se", "Where the mark lies"},
    {"margin", "int", "0..10000", "16", "Pixels from the edges"},
    {"opacity", "int", "0..100", "50", "Opacity, percent"},
    {"scale", "int", "1..100", "20", "The mark's width against the picture's, percent"},
};

class Watermark final : public Operation {
public:
    explicit Watermark(tmgraph::Watermark mark) : mark_(std::move(mark)) {}
    bool apply(tmgraph::Image** list, std::string*, std::string* why) const override {
        if (!tmgraph::AddWatermark(list, mark_)) return *why = tmgraph::LastError(), false;
        return true;
    }

private:
    tmgraph::Watermark mark_;
};

// What a user means as a file: a folder in it, or a picture's extension.
bool looks_like_a_file(const std::string& value) {
    if (value.find('/') != std::string::npos) return true;
    const std::string ext = std::filesystem::path(value).extension().string();
    for (const char* e : {".png", ".jpg", ".jpeg", ".gif", ".tif", ".tiff", ".bmp", ".webp", ".svg", ".PNG", ".JPG"})
        if (ext == e) return true;
    return false;
}

std::unique_ptr<Operation> make(const Step& step, std::string* error) {
    tmgraph::Watermark mark;
    std::error_code ec;
    if (step.value.rfind("text:", 0) == 0) {
        mark.text = step.value.substr(5);
    } else if (std::filesystem::is_regular_file(step.value, ec)) {
        mark.picture = imaging_name("", step.value);
    } else if (looks_like_a_file(step.value)) {
        *error = "the picture " + step.value +
                 " does not exist (a text that looks like a file name: text:" + step.value + ")";
        return nullptr;
    } else {
        mark.text = step.value;
    }
    if (mark.picture.empty() && mark.text.empty()) {
        *error = "takes a picture file or a text";
        return nullptr;
    }
    mark.gravity = gravity_named(option_of(kOptions, step, "at")).value_or(tmgraph::Gravity::SouthEast);
    mark.margin = std::strtoul(option_of(kOptions, step, "margin").c_str(), nullptr, 10);
    mark.opacityPercent = std::atoi(option_of(kOptions, step, "opacity").c_str());
    mark.scalePercent = std::atoi(option_of(kOptions, step, "scale").c_str());
    return std::make_unique<Watermark>(std::move(mark));
}

}  // namespace

extern const Kind watermark_kind = {
    "watermark", "FILE|TEXT",
    "Watermark", "lay a picture or a text over it (--watermark-at, -margin, -opacity, -scale)",
    kOptions,    make};

}  // namespace tram::ops
