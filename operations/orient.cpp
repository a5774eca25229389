// Turns a picture as the camera's orientation tag says; the pipeline puts it first unless
// the Settings keep the orientation as stored.
#include "operations/operation.h"

namespace tram::ops {
namespace {

class Orient final : public Operation {
public:
    bool apply(tmgraph::Image** list, std::string* note, std::string* why) const override {
        const int was = tmgraph::ImageOrientation(*list);
        bool turned = false;
        if (!tmgraph::AutoOrient(list, &turned)) return *why = tmgraph::LastError(), false;
        if (turned) *note = "turned upright (EXIF orientation " + std::to_string(was) + ")";
        return true;
    }
    // The pipeline plans with the size as it stands upright.
    Scale scale() const override { return Scale::Same; }
};

std::unique_ptr<Operation> make(const Step&, std::string*) { return std::make_unique<Orient>(); }

}  // namespace

extern const Kind orient_kind = {"orient", nullptr, "Turn upright", "turn the picture as its orientation tag says", {},
                                 make,     true};

}  // namespace tram::ops
