// Put the picture on a canvas of a given size and colour.
#include <cstdio>

#include "operations/operation.h"

namespace tram::ops {
namespace {

constexpr OptionLine kOptions[] = {
    {"at", "choice", kGravities, "centre", "Where the picture lies on the canvas"},
};

class Pad final : public Operation {
public:
    Pad(std::size_t w, std::size_t h, std::string colour, tmgraph::Gravity at)
        : w_(w), h_(h), colour_(std::move(colour)), at_(at) {}
    bool apply(tmgraph::Image** list, std::string*, std::string* why) const override {
        if (!tmgraph::Pad(list, w_, h_, colour_, at_)) return *why = tmgraph::LastError(), false;
        return true;
    }

private:
    std::size_t w_, h_;
    std::string colour_;
    tmgraph::Gravity at_;
};

std::unique_ptr<Operation> make(const Step& step, std::string* error) {
    const std::size_t colon = step.value.find(':');
    const std::string size = step.value.substr(0, colon);
    const std::string colour = colon == std::string::npos ? "white" : step.value.substr(colon + 1);
    unsigned long w = 0, h = 0;
    char rest = 0;
    if (std::sscanf(size.c_str(), "%lux%lu%c", &w, &h, &rest) != 2 || w == 0 || h == 0 || w > 65535 || h > 65535) {
        *error = "takes WxH[:COLOUR] (1920x1080:black), not \"" + step.value + "\"";
        return nullptr;
    }
    if (!tmgraph::IsColour(colour)) {
        *error = "no colour \"" + colour + "\" (a name such as white, or #RRGGBB)";
        return nullptr;
    }
    const auto at = gravity_named(option_of(kOptions, step, "at"));
    return std::make_unique<Pad>(w, h, colour, at.value_or(tmgraph::Gravity::Centre));
}

}  // namespace

extern const Kind pad_kind = {
    "pad", "WxH[:COLOUR]", "Pad", "put the picture on a canvas of that size (white unless given)", kOptions, make};

}  // namespace tram::ops
