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

thread_local std::string g_error;

int failed(std::string why, int result) {
    g_error = std::move(why);
    return result;
}

}  // namespace

int develop_file(const char* cameraPath, const DevelopSettings& settings, Developed* out) {
    g_error.clear();
    if (!cameraPath || !*cameraPath || !out) return failed("Tmraw: the call needs a path", kDamaged);
    std::ifstream in(cameraPath, std::ios::binary);
    if (!in) return failed(std::string("cannot open ") + cameraPath, kDamaged);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return failed(std::string("cannot read ") + cameraPath, kDamaged);
    std::string why;
    switch (develop(bytes, settings, out, &why)) {
        case Outcome::Unknown:
            return failed("it is no camera picture that LibRaw knows", kUnknown);
        case Outcome::Damaged:
            return failed(why, kDamaged);
        case Outcome::Developed:
            break;
    }
    return kWritten;
}

int op1(const char* cameraPath, const char* ppmPath) {
    g_error.clear();
    if (!cameraPath || !*cameraPath || !ppmPath || !*ppmPath)
        return failed("Tmraw: the call needs two paths", kDamaged);
    Developed picture;
    if (int rc = develop_file(cameraPath, DevelopSettings{}, &picture); rc != kWritten) return rc;
    std::string why;
    const std::string ppm = tram::netpbm::encode_ppm(
        picture.width, picture.height, reinterpret_cast<const uint8_t*>(picture.rgb.data()), size_t(picture.width) * 3);
    if (!tram::write_whole_file(ppmPath, ppm, &why)) return failed(why, kDamaged);
    return kWritten;
}

const char* last_error() { return g_error.c_str(); }

}  // namespace tmraw
