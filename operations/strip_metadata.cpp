// Keep or strip the metadata a picture carries (EXIF, XMP, IPTC, comments).
#include "operations/operation.h"

namespace tram::ops {
namespace {

class StripMetadata final : public Operation {
public:
    explicit StripMetadata(tmgraph::MetadataRule rule) : rule_(rule) {}
    bool apply(tmgraph::Image** list, std::string*, std::string* why) const override {
        if (!tmgraph::StripMetadata(list, rule_)) return *why = tmgraph::LastError(), false;
        return true;
    }
    Scale scale() const override { return Scale::Same; }

private:
    tmgraph::MetadataRule rule_;
};

std::unique_ptr<Operation> make(const Step& step, std::string* error) {
    using R = tmgraph::MetadataRule;
    if (step.value == "all") return std::make_unique<StripMetadata>(R::StripAll);
    if (step.value == "location") return std::make_unique<StripMetadata>(R::StripLocation);
    if (step.value == "keep-copyright") return std::make_unique<StripMetadata>(R::KeepCopyright);
    if (step.value == "none") return std::make_unique<StripMetadata>(R::KeepAll);
    *error = "takes all, location, keep-copyright or none, not \"" + step.value + "\"";
    return nullptr;
}

}  // namespace

extern const Kind strip_metadata_kind = {
    "strip-metadata",
    "all|location|keep-copyright",
    "Strip metadata",
    "strip all metadata, the location only, or all but the copyright and author (the colour profile stays)",
    {},
    make};

}  // namespace tram::ops
