#include "convert/routes/camera_source.h"

#include "convert/batch/driver_texts.h"
#include "tmraw/tmraw.h"

namespace tram {
namespace {

struct CameraRow {
    FormatCode code;
    const char* camera;
    bool developed;  // by Tmraw; else no reader of this build knows the camera's files
};
constexpr CameraRow kCameras[] = {
    {source_code(FormatId::K25), "Kodak DC25", true},
    {source_code(FormatId::Kdc), "Kodak digital camera", true},
    {source_code(FormatId::Cmt), "Chinon ES-1000", false},
    {source_code(FormatId::J6i), "Ricoh DC-1 / DC-2E / DC-2L", false},
    {source_code(FormatId::Pmp), "Sony DSC-F1", false},
};

}  // namespace

CameraStep camera_source(FormatCode code, const std::string& source, const std::string& ppm) {
    for (const CameraRow& row : kCameras) {
        if (row.code != code) continue;
        const std::string camera = row.camera;
        if (!row.developed) return {CameraStep::Kind::Refused, "Tramorine cannot read " + camera + " pictures"};
        const tmraw::RawResult developed = tmraw::develop_to_ppm(source, ppm);
        if (developed) return {CameraStep::Kind::Developed, {}};
        const bool unknown = developed.outcome == tmraw::Outcome::Unknown;
        if (unknown && code == source_code(FormatId::Kdc)) return {};
        if (unknown)
            return {CameraStep::Kind::Refused, "Tramorine cannot read this file: it is no " + camera + " picture"};
        return {CameraStep::Kind::Refused,
                damaged_text("it cannot be decoded as a " + camera + " picture: " + developed.error)};
    }
    return {};
}

}  // namespace tram
