// Crop to an aspect ratio ("3:2", at a gravity) or to a box of the picture ("WxH+X+Y").
#include <cstdio>

#include "operations/operation.h"

namespace tram::ops {
namespace {

constexpr OptionLine kOptions[] = {
    {"at", "choice", kGravities, "centre", "Where the box of an aspect ratio lies"},
};

class CropAspect final : public Operation {
public:
    CropAspect(std::size_t w, std::size_t h, tmgraph::Gravity at) : w_(w), h_(h), at_(at) {}
    bool apply(tmgraph::Image** list, std::string* note, std::string* why) const override {
        const tmgraph::PictureSize from = tmgraph::ListSize(*list);
        if (!tmgraph::CropToAspect(list, w_, h_, at_)) return *why = tmgraph::LastError(), false;
        const tmgraph::PictureSize to = tmgraph::ListSize(*list);
        *note = std::to_string(from.width) + "x" + std::to_string(from.height) + " -> " + std::to_string(to.width) +
                "x" + std::to_string(to.height);
        return true;
    }
    Scale scale() const override { return Scale::Same; }
    tmgraph::PictureSize size_after(tmgraph::PictureSize in) const override {
        std::size_t w = in.width, h = in.width * h_ / w_;
        if (h > in.height) h = in.height, w = in.height * w_ / h_;
        return {w, h};
    }

private:
    std::size_t w_, h_;
    tmgraph::Gravity at_;
};

class CropBox final : public Operation {
public:
    CropBox(std::size_t w, std::size_t h, long x, long y) : w_(w), h_(h), x_(x), y_(y) {}
    bool apply(tmgraph::Image** list, std::string*, std::string* why) const override {
        if (!tmgraph::CropToBox(list, w_, h_, x_, y_)) return *why = tmgraph::LastError(), false;
        return true;
    }
    std::optional<Box> box() const override { return Box{w_, h_, x_, y_}; }

private:
    std::size_t w_, h_;
    long x_, y_;
};

std::unique_ptr<Operation> make(const Step& step, std::string* error) {
    unsigned long w = 0, h = 0;
    long x = 0, y = 0;
    char rest = 0;
    const char* v = step.value.c_str();
    if (std::sscanf(v, "%lu:%lu%c", &w, &h, &rest) == 2 && w > 0 && h > 0) {
        const auto at = gravity_named(option_of(kOptions, step, "at"));
        return std::make_unique<CropAspect>(w, h, at.value_or(tmgraph::Gravity::Centre));
    }
    if (std::sscanf(v, "%lux%lu+%ld+%ld%c", &w, &h, &x, &y, &rest) == 4 && w > 0 && h > 0 && x >= 0 && y >= 0)
        return std::make_unique<CropBox>(w, h, x, y);
    *error = "takes an aspect ratio W:H (3:2) or a box WxH+X+Y, not \"" + step.value + "\"";
    return nullptr;
}

}  // namespace

extern const Kind crop_kind = {"crop",   "W:H|WxH+X+Y",
                               "Crop",   "crop to an aspect ratio (the largest box, see --crop-at) or to a box",
                               kOptions, make};

}  // namespace tram::ops
