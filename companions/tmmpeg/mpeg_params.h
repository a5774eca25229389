#pragma once
// The MPEG-2 encoder parameter file: 55 lines, one item a line, in a fixed order.
// Number lines may carry a comment after the value, as such files often do.
#include <array>
#include <string>

namespace tmmpeg {

struct MpegParams {
    std::string title;
    std::string framePattern;  // printf-style, one integer conversion ("%04d")
    std::string reconPattern;  // "-" = none
    std::string intraMatrix;   // "-" = default
    std::string interMatrix;   // "-" = default
    std::string statsFile;     // empty = none
    int inputFormat = 2;       // 0 YUV, 1 combined YUV, 2 PPM
    int frameCount = 0;
    int firstFrame = 0;
    std::string timecode;  // "hh:mm:ss:ff"
    int gopSize = 15;      // N
    int ipDistance = 3;    // M
    int mpeg1 = 0;
    int fieldPictures = 0;
    int width = 0, height = 0;
    int aspectCode = 0;
    int frameRateCode = 0;
    double bitRate = 0;
    int vbvSize = 0;  // units of 16 kbit
    int lowDelay = 0;
    int constrained = 0;
    int profile = 4, level = 8;
    int progressiveSequence = 1;
    int chromaFormat = 1;
    int videoFormat = 2;
    int colorPrimaries = 5, transfer = 5, matrix = 4;
    int displayWidth = 0, displayHeight = 0;
    int intraDcPrecision = 0;
    int topFieldFirst = 0;
    std::array<int, 3> framePredDct{}, concealment{}, qscaleType{}, intraVlc{}, alternateScan{};
    int repeatFirstField = 0;
    int progressiveFrame = 1;
    int intraSliceRefresh = 0;
    std::array<double, 8> rateControl{};
    // Motion lines: P forward, B1 forward, B1 backward, B2 forward, B2 backward;
    // each horizontal f-code, vertical f-code, horizontal and vertical search range.
    std::array<std::array<int, 4>, 5> motion{};
};

inline constexpr int kParameterLines = 55;

// Parses the text of a parameter file. false with a message in error when a line is
// missing or a number line does not start with a number.
bool parse_params(const std::string& text, MpegParams& params, std::string& error);

// The name of frame number n from the pattern; "" when the pattern does not hold exactly
// one integer conversion (%d, %0Nd, %Nd) besides "%%".
std::string frame_name(const std::string& pattern, int n);

}  // namespace tmmpeg
