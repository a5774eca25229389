// libFuzzer harness: the preview's own readers (WAV samples, picture header sizes, text
// heads) on arbitrary bytes. Each must return without reading outside its input.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "preview/header_size.h"
#include "preview/sound_preview.h"
#include "preview/text_preview.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = [] {
        char name[] = "/tmp/preview-fuzz-XXXXXX";
        const int fd = ::mkstemp(name);
        if (fd >= 0) ::close(fd);
        return std::string(name);
    }();
    if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    tram::preview::SoundSummary sound;
    std::string why;
    if (tram::preview::read_wav_summary(path, 64, &sound, &why)) {
        if (sound.peaks.size() > 128 || sound.peaks.size() % 2) std::abort();
        for (float p : sound.peaks)
            if (!(p >= -1.0f && p <= 1.0f)) std::abort();
    }
    tram::preview::HeaderSize header;
    tram::preview::read_header_size(path, &header);
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto head = tram::preview::read_text_head(text, size % 2 == 0, 8, 32);
    if (head.lines.size() > 8) std::abort();
    for (const auto& line : head.lines)
        if (line.size() > 32) std::abort();
    return 0;
}
