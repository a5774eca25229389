// Mirror the picture, top to bottom (as the imaging library's flip) or left to right.
#include "operations/operation.h"

namespace tram::ops {
namespace {

constexpr OptionLine kOptions[] = {
    {"axis", "choice", "vertical|horizontal", "vertical", "vertical: top to bottom; horizontal: left to right"},
};

class Flip final : public Operation {
public:
    explicit Flip(bool vertical) : vertical_(vertical) {}
    bool apply(tmgraph::Image** list, std::string*, std::string* why) const override {
        if (!tmgraph::Flip(list, vertical_)) return *why = tmgraph::LastError(), false;
        return true;
    }
    Scale scale() const override { return Scale::Same; }

private:
    bool vertical_;
};

std::unique_ptr<Operation> make(const Step& step, std::string*) {
    return std::make_unique<Flip>(option_of(kOptions, step, "axis") == "vertical");
}

}  // namespace

extern const Kind flip_kind = {
    "flip", nullptr, "Flip", "mirror top to bottom (--flip-axis horizontal: left to right)", kOptions, make};

}  // namespace tram::ops
