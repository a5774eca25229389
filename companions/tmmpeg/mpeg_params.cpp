#include "tmmpeg/mpeg_params.h"

#include <cctype>
#include <cstdlib>
#include <sstream>
#include <vector>

namespace tmmpeg {
namespace {

// Leading numbers of one line; false when fewer than count are there.
template <typename T>
bool numbers(const std::string& line, T* out, int count) {
    const char* p = line.c_str();
    for (int i = 0; i < count; ++i) {
        char* end = nullptr;
        double v = std::strtod(p, &end);
        if (end == p) return false;
        out[i] = static_cast<T>(v);
        p = end;
    }
    return true;
}

}  // namespace

bool parse_params(const std::string& text, MpegParams& p, std::string& error) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    if (static_cast<int>(lines.size()) < kParameterLines) {
        error = "parameter file has " + std::to_string(lines.size()) + " lines, " + std::to_string(kParameterLines) +
                " expected";
        return false;
    }
    p.title = lines[0];
    p.framePattern = lines[1];
    p.reconPattern = lines[2];
    p.intraMatrix = lines[3];
    p.interMatrix = lines[4];
    p.statsFile = lines[5];
    p.timecode = lines[9];

    struct IntLine {
        int line;
        int* value;
    };
    const IntLine ints[] = {
        {7, &p.inputFormat},
        {8, &p.frameCount},
        {9, &p.firstFrame},
        {11, &p.gopSize},
        {12, &p.ipDistance},
        {13, &p.mpeg1},
        {14, &p.fieldPictures},
        {15, &p.width},
        {16, &p.height},
        {17, &p.aspectCode},
        {18, &p.frameRateCode},
        {20, &p.vbvSize},
        {21, &p.lowDelay},
        {22, &p.constrained},
        {23, &p.profile},
        {24, &p.level},
        {25, &p.progressiveSequence},
        {26, &p.chromaFormat},
        {27, &p.videoFormat},
        {28, &p.colorPrimaries},
        {29, &p.transfer},
        {30, &p.matrix},
        {31, &p.displayWidth},
        {32, &p.displayHeight},
        {33, &p.intraDcPrecision},
        {34, &p.topFieldFirst},
        {40, &p.repeatFirstField},
        {41, &p.progressiveFrame},
        {42, &p.intraSliceRefresh},
    };
    struct TripleLine {
        int line;
        std::array<int, 3>* value;
    };
    const TripleLine triples[] = {
        {35, &p.framePredDct}, {36, &p.concealment}, {37, &p.qscaleType}, {38, &p.intraVlc}, {39, &p.alternateScan},
    };
    auto bad = [&](int line) {
        error = "parameter file line " + std::to_string(line) + " does not hold the expected numbers";
        return false;
    };
    for (const auto& l : ints)
        if (!numbers(lines[static_cast<size_t>(l.line - 1)], l.value, 1)) return bad(l.line);
    for (const auto& l : triples)
        if (!numbers(lines[static_cast<size_t>(l.line - 1)], l.value->data(), 3)) return bad(l.line);
    if (!numbers(lines[18], &p.bitRate, 1)) return bad(19);
    for (int i = 0; i < 8; ++i)
        if (!numbers(lines[static_cast<size_t>(42 + i)], &p.rateControl[static_cast<size_t>(i)], 1)) return bad(43 + i);
    for (int i = 0; i < 5; ++i)
        if (!numbers(lines[static_cast<size_t>(50 + i)], p.motion[static_cast<size_t>(i)].data(), 4))
            return bad(51 + i);
    return true;
}

std::string frame_name(const std::string& pattern, int n) {
    std::string out;
    int conversions = 0;
    for (size_t i = 0; i < pattern.size(); ++i) {
        char c = pattern[i];
        if (c != '%') {
            out += c;
            continue;
        }
        if (i + 1 < pattern.size() && pattern[i + 1] == '%') {
            out += '%';
            ++i;
            continue;
        }
        // %[0][width]d
        size_t j = i + 1;
        bool zero = j < pattern.size() && pattern[j] == '0';
        if (zero) ++j;
        int width = 0;
        while (j < pattern.size() && std::isdigit(static_cast<unsigned char>(pattern[j])) && width < 100)
            width = width * 10 + (pattern[j++] - '0');
        if (j >= pattern.size() || pattern[j] != 'd' || width >= 100) return "";
        std::string digits = std::to_string(n);
        if (static_cast<int>(digits.size()) < width)
            digits.insert(0, static_cast<size_t>(width) - digits.size(), zero ? '0' : ' ');
        out += digits;
        ++conversions;
        i = j;
    }
    return conversions == 1 ? out : "";
}

}  // namespace tmmpeg
