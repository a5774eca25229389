// Resize by a geometry of the imaging library: fit, only shrink, only enlarge, exact,
// percent, megapixels, one side.
#include "operations/operation.h"

namespace tram::ops {
namespace {

constexpr OptionLine kOptions[] = {
    {"filter", "choice", "lanczos|mitchell|triangle|catrom|box|point", "lanczos", "Filter"},
};

class Resize final : public Operation {
public:
    Resize(std::string geometry, std::string filter) : geometry_(std::move(geometry)), filter_(std::move(filter)) {}
    bool apply(tmgraph::Image** list, std::string* note, std::string* why) const override {
        const tmgraph::PictureSize from = tmgraph::ListSize(*list);
        if (!tmgraph::Resize(list, geometry_, filter_)) return *why = tmgraph::LastError(), false;
        const tmgraph::PictureSize to = tmgraph::ListSize(*list);
        *note = std::to_string(from.width) + "x" + std::to_string(from.height) + " -> " + std::to_string(to.width) +
                "x" + std::to_string(to.height);
        return true;
    }
    Scale scale() const override { return Scale::Resize; }
    tmgraph::PictureSize size_after(tmgraph::PictureSize in) const override {
        return tmgraph::ResizedSize(geometry_, in);
    }

private:
    std::string geometry_, filter_;
};

std::unique_ptr<Operation> make(const Step& step, std::string* error) {
    if (tmgraph::ResizedSize(step.value, {1000, 1000}).width == 0) {
        *error = "takes a geometry (1920x1920, 1080x1080^, 1920x1920>, 1920x1920!, 50%, 2000000@, x1080), not \"" +
                 step.value + "\"";
        return nullptr;
    }
    return std::make_unique<Resize>(step.value, option_of(kOptions, step, "filter"));
}

}  // namespace

extern const Kind resize_kind = {
    "resize", "GEOMETRY",
    "Resize", "WxH fit (long side), WxH^ fill (short side), WxH> only shrink, WxH! exact, N%, N@ pixels, xH",
    kOptions, make};

}  // namespace tram::ops
