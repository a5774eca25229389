// Tmraw: camera pictures read whole, developed by LibRaw, written as PPM through a
// temporary name, so a failure leaves no partial file.
#include "tmraw/tmraw.h"

#include <fstream>
#include <iterator>
#include <string>

#include "common/netpbm.h"
#include "common/temp_target.h"
#include "tmraw/develop.h"

namespace tmraw {
namespace {

RawResult failed(Outcome outcome, std::string why) { return {outcome, std::move(why)}; }

}  // namespace

RawResult develop_file(const std::string& cameraPath, const DevelopSettings& settings, Developed* out) {
    if (cameraPath.empty() || !out) return failed(Outcome::Damaged, "Tmraw: the call needs a path");
    std::ifstream in(cameraPath, std::ios::binary);
    if (!in) return failed(Outcome::Damaged, "cannot open " + cameraPath);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return failed(Outcome::Damaged, "cannot read " + cameraPath);
    std::string why;
    switch (develop(bytes, settings, out, &why)) {
        case Outcome::Unknown:
            return failed(Outcome::Unknown, "it is no camera picture that LibRaw knows");
        case Outcome::Damaged:
            return failed(Outcome::Damaged, why);
        case Outcome::Developed:
            break;
    }
    return {Outcome::Developed, {}};
}

RawResult develop_to_ppm(const std::string& cameraPath, const std::string& ppmPath) {
    if (cameraPath.empty() || ppmPath.empty()) return failed(Outcome::Damaged, "Tmraw: the call needs two paths");
    Developed picture;
    if (RawResult developed = develop_file(cameraPath, DevelopSettings{}, &picture); !developed) return developed;
    std::string why;
    const std::string ppm = tram::netpbm::encode_ppm(
        picture.width, picture.height, reinterpret_cast<const uint8_t*>(picture.rgb.data()), size_t(picture.width) * 3);
    if (!tram::write_whole_file(ppmPath.c_str(), ppm, &why)) return failed(Outcome::Damaged, why);
    return {Outcome::Developed, {}};
}

}  // namespace tmraw
