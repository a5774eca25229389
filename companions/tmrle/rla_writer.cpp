#include "tmrle/rla_writer.h"

#include <cstring>
#include <vector>

namespace tmrle {
namespace {

void put16(std::string& out, size_t at, int v) {
    out[at] = char((v >> 8) & 0xFF);
    out[at + 1] = char(v & 0xFF);
}
void put32(std::string& out, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + size_t(i)] = char((v >> (24 - 8 * i)) & 0xFF);
}
void put_text(std::string& out, size_t at, size_t room, const char* text) {
    std::memcpy(out.data() + at, text, std::min(room - 1, std::strlen(text)));
}

// Runs of 2 or more equal bytes become repeats; everything else literal blocks of up to 128.
std::string encode_channel(const std::vector<uint8_t>& values) {
    std::string out;
    size_t i = 0;
    while (i < values.size()) {
        size_t run = 1;
        while (i + run < values.size() && run < 128 && values[i + run] == values[i]) ++run;
        if (run >= 2) {
            out += char(run - 1);
            out += char(values[i]);
            i += run;
            continue;
        }
        size_t start = i, count = 0;
        while (i < values.size() && count < 128 && !(i + 1 < values.size() && values[i + 1] == values[i])) {
            ++i;
            ++count;
        }
        if (count == 0) {  // a lone byte right before a run
            count = 1;
            ++i;
        }
        out += char(-int(count));
        out.append(reinterpret_cast<const char*>(values.data() + start), count);
    }
    return out;
}

}  // namespace

std::string write_rla(const tmgraphc::Picture& p) {
    constexpr size_t kHeader = 740;
    std::string out(kHeader, '\0');
    // Window and active window: left, right, bottom, top.
    for (size_t w = 0; w < 2; ++w) {
        put16(out, w * 8 + 0, 0);
        put16(out, w * 8 + 2, p.width - 1);
        put16(out, w * 8 + 4, 0);
        put16(out, w * 8 + 6, p.height - 1);
    }
    put16(out, 16, 1);       // frame
    put16(out, 18, 0);       // storage type
    put16(out, 20, 3);       // colour channels
    put16(out, 22, 0);       // matte channels
    put16(out, 24, 0);       // auxiliary channels
    put16(out, 26, 0xFFFE);  // revision
    put_text(out, 28, 16, "2.2");
    put_text(out, 44, 24, "0.670 0.330");
    put_text(out, 68, 24, "0.210 0.710");
    put_text(out, 92, 24, "0.140 0.080");
    put_text(out, 116, 24, "0.310 0.316");
    put_text(out, 272, 128, "Tramorine");  // description
    put_text(out, 400, 64, "Tramorine");   // program
    put_text(out, 580, 32, "rgb");         // channel kind
    put16(out, 658, 8);                    // bits per channel
    put16(out, 662, 8);                    // matte bits

    std::string offsets(size_t(p.height) * 4, '\0');
    std::string lines;
    const size_t first = kHeader + offsets.size();
    std::vector<uint8_t> channel(size_t(p.width));
    for (int row = 0; row < p.height; ++row) {
        put32(offsets, size_t(row) * 4, uint32_t(first + lines.size()));
        const int y = p.height - 1 - row;
        for (int c = 0; c < 3; ++c) {
            for (int x = 0; x < p.width; ++x) {
                const tmgraphc::Rgb& px = p.at(x, y);
                channel[size_t(x)] = c == 0 ? px.r : c == 1 ? px.g : px.b;
            }
            std::string encoded = encode_channel(channel);
            std::string length(2, '\0');
            put16(length, 0, int(encoded.size()));
            lines += length + encoded;
        }
    }
    return out + offsets + lines;
}

}  // namespace tmrle
