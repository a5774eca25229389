// Make the picture grey.
#include "operations/operation.h"

namespace tram::ops {
namespace {

class Grey final : public Operation {
public:
    bool apply(tmgraph::Image** list, std::string*, std::string* why) const override {
        if (!tmgraph::ToGrey(list)) return *why = tmgraph::LastError(), false;
        return true;
    }
    Scale scale() const override { return Scale::Same; }
};

std::unique_ptr<Operation> make(const Step&, std::string*) { return std::make_unique<Grey>(); }

}  // namespace

extern const Kind grey_kind = {"grey", nullptr, "Greyscale", "make the picture grey", {}, make};

}  // namespace tram::ops
