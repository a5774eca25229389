// Cut a border of one colour away.
#include <cstdlib>

#include "operations/operation.h"

namespace tram::ops {
namespace {

constexpr OptionLine kOptions[] = {
    {"fuzz", "int", "0..100", "0", "Colours within this percentage of the corner's count as the border"},
};

class Trim final : public Operation {
public:
    explicit Trim(double fuzz) : fuzz_(fuzz) {}
    bool apply(tmgraph::Image** list, std::string* note, std::string* why) const override {
        const tmgraph::PictureSize from = tmgraph::ListSize(*list);
        if (!tmgraph::Trim(list, fuzz_)) return *why = tmgraph::LastError(), false;
        const tmgraph::PictureSize to = tmgraph::ListSize(*list);
        *note = std::to_string(from.width) + "x" + std::to_string(from.height) + " -> " + std::to_string(to.width) +
                "x" + std::to_string(to.height);
        return true;
    }

private:
    double fuzz_;
};

std::unique_ptr<Operation> make(const Step& step, std::string*) {
    return std::make_unique<Trim>(std::atof(option_of(kOptions, step, "fuzz").c_str()));
}

}  // namespace

extern const Kind trim_kind = {"trim",   nullptr, "Trim", "cut away a border of one colour (--trim-fuzz N%)",
                               kOptions, make};

}  // namespace tram::ops
