// libFuzzer harness: the DICOM reader on arbitrary bytes. It must return (a picture or a
// reason) without reading outside what GDCM decoded; a picture must hold the samples of the
// frames it read, each within its depth.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tmdicom/tmdicom.h"

namespace {

std::string file_name() {
    static const std::string name = [] {
        const char* tmp = std::getenv("TMPDIR");
        return std::string(tmp && *tmp ? tmp : "/tmp") + "/tmdicom-fuzz-" + std::to_string(::getpid()) + ".dcm";
    }();
    return name;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    (void)tmdicom::signature(bytes.substr(0, tmdicom::kSignatureBytes));
    const std::string path = file_name();
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    for (const bool headersOnly : {true, false}) {
        tmdicom::Picture p;
        std::string why;
        if (!tmdicom::read(path, p, why, {headersOnly, 4})) {
            if (why.empty() || !p.samples.empty()) std::abort();
            continue;
        }
        if (headersOnly) continue;
        const std::size_t frame = p.frameSamples();
        if (frame == 0 || p.samples.size() % frame != 0 || p.samples.size() / frame > 4) std::abort();
        for (uint16_t v : p.samples)
            if (p.depth == 8 && v > 255) std::abort();
    }
    return 0;
}
