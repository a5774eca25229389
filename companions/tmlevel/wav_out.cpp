#include <cerrno>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "tmlevel/sound.h"

namespace tmlevel {
namespace {

struct FileCloser {
    void operator()(std::FILE* f) const {
        if (f) std::fclose(f);
    }
};

void put(std::vector<unsigned char>& out, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<unsigned char>(v >> (8 * i)));
}
void put(std::vector<unsigned char>& out, const char* tag) { out.insert(out.end(), tag, tag + 4); }

}  // namespace

bool write_wav(const std::string& path, const Sound& sound, std::string& why) {
    const int bytesPer = sound.bits > 16 ? 3 : 2;
    const uint64_t data = uint64_t(sound.samples.size()) * uint64_t(bytesPer);
    if (data > 0xFFFFFFFFull - 44) {
        why = "the sound is longer than a WAV file can hold (4 GB)";
        return false;
    }
    std::vector<unsigned char> bytes;
    bytes.reserve(44 + size_t(data));
    put(bytes, "RIFF");
    put(bytes, uint32_t(36 + data), 4);
    put(bytes, "WAVE");
    put(bytes, "fmt ");
    put(bytes, 16, 4);
    put(bytes, 1, 2);
    put(bytes, uint32_t(sound.channels), 2);
    put(bytes, uint32_t(sound.rate), 4);
    put(bytes, uint32_t(sound.rate * sound.channels * bytesPer), 4);
    put(bytes, uint32_t(sound.channels * bytesPer), 2);
    put(bytes, uint32_t(bytesPer * 8), 2);
    put(bytes, "data");
    put(bytes, uint32_t(data), 4);
    const double scale = bytesPer == 3 ? 8388607.0 : 32767.0;
    for (float s : sound.samples) {
        const double v = std::nearbyint(std::clamp(double(s), -1.0, 1.0) * scale);
        put(bytes, uint32_t(int32_t(v)), bytesPer);
    }
    std::unique_ptr<std::FILE, FileCloser> out(std::fopen(path.c_str(), "wb"));
    if (!out || std::fwrite(bytes.data(), 1, bytes.size(), out.get()) != bytes.size() ||
        std::fclose(out.release()) != 0) {
        why = "cannot write the work file " + path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

}  // namespace tmlevel
