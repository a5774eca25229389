// Rotate clockwise by a quarter, a half or three quarters of a turn (no resampling).
#include "operations/operation.h"

namespace tram::ops {
namespace {

class Rotate final : public Operation {
public:
    explicit Rotate(int degrees) : degrees_(degrees) {}
    bool apply(tmgraph::Image** list, std::string*, std::string* why) const override {
        if (!tmgraph::Rotate(list, degrees_)) return *why = tmgraph::LastError(), false;
        return true;
    }
    Scale scale() const override { return Scale::Same; }
    tmgraph::PictureSize size_after(tmgraph::PictureSize in) const override {
        return degrees_ == 180 ? in : tmgraph::PictureSize{in.height, in.width};
    }

private:
    int degrees_;
};

std::unique_ptr<Operation> make(const Step& step, std::string* error) {
    for (int degrees : {90, 180, 270})
        if (step.value == std::to_string(degrees)) return std::make_unique<Rotate>(degrees);
    *error = "takes 90, 180 or 270 (degrees clockwise), not \"" + step.value + "\"";
    return nullptr;
}

}  // namespace

extern const Kind rotate_kind = {"rotate", "90|180|270", "Rotate", "rotate clockwise", {}, make};

}  // namespace tram::ops
