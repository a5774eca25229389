// Convert to sRGB from the embedded colour profile.
#include "operations/operation.h"

namespace tram::ops {
namespace {

class Srgb final : public Operation {
public:
    bool apply(tmgraph::Image** list, std::string* note, std::string* why) const override {
        bool converted = false;
        if (!tmgraph::ToSrgb(list, &converted)) return *why = tmgraph::LastError(), false;
        *note = converted ? "converted from its colour profile" : "no colour profile: left as it is";
        return true;
    }
    Scale scale() const override { return Scale::Same; }
};

std::unique_ptr<Operation> make(const Step&, std::string*) { return std::make_unique<Srgb>(); }

}  // namespace

extern const Kind srgb_kind = {"srgb", nullptr, "Convert to sRGB", "convert to sRGB from the embedded colour profile",
                               {},     make};

}  // namespace tram::ops
