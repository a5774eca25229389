// libFuzzer harness: the JPEG header reader on arbitrary bytes. It must return without
// reading outside the file, and data it lets through must be a whole frame of its kind
// that ends within the file.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tmgraph/jpeg_header.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = [] {
        const char* tmp = std::getenv("TMPDIR");
        return std::string(tmp && *tmp ? tmp : "/tmp") + "/jpeg-header-fuzz-" + std::to_string(::getpid()) + ".jpg";
    }();
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    const tmgraph::JpegHeader h = tmgraph::ReadJpegHeader(path);
    if (!h.fault.empty()) return 0;
    if (h.dataLength < 4 || h.dataLength > size || h.width == 0 || h.height == 0 || h.bits != 8) std::abort();
    if (h.components != 1 && h.components != 3 && h.components != 4) std::abort();
    if (data[h.dataLength - 2] != 0xFF || data[h.dataLength - 1] != 0xD9 || h.icc.size() > size) std::abort();
    return 0;
}
