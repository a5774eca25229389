#include "convert/batch/size_target.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

#include "convert/engine/paths.h"

namespace tram {

namespace {

// Probes of the quality search: a handful closes the bracket on nearly every picture; the
// bound keeps a picture whose sizes jump about from taking many more.
constexpr int kMostQualityWrites = 7;
// Steps of the size search after it.
constexpr int kMostShrinks = 6;
// A photograph's file roughly halves for every 20 quality points in the middle range: the
// first guess below a quality that was too big.
constexpr double kHalvingPoints = 20.0;
// A file this close under the target is as good as the search gets: one quality point
// more changes the size by about as much, so more writes would buy nothing visible.
constexpr double kCloseEnough = 0.97;
// Guesses aim a little under the target, so that a guess more often fits at once.
constexpr double kAim = 0.98;

std::optional<std::string> read_whole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), {});
}

bool write_whole(const std::string& path, const std::string& bytes) {
    const std::string temporary = path + ".size-target";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out.write(bytes.data(), static_cast<std::streamsize>(bytes.size())) || !out.flush()) {
            paths::remove_file(temporary);
            return false;
        }
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        paths::remove_file(temporary);
        return false;
    }
    return true;
}

// Between a quality known to fit (fit, of fitSize bytes; 0 when none is known yet) and one
// known not to (big, of bigSize), where the target size should fall: log-size taken as
// linear in the quality, its slope from the two points, else from the two last that were
// too big (higher, of higherSize), else the usual halving.
int next_quality(int fit, long long fitSize, int big, long long bigSize, int higher, long long higherSize,
                 long long maxBytes, int lowest) {
    const double aim = maxBytes * kAim;
    double guess;
    if (fitSize > 0 && bigSize > fitSize) {
        const double t = std::log(aim / fitSize) / std::log(static_cast<double>(bigSize) / fitSize);
        guess = fit + t * (big - fit);
    } else if (higherSize > bigSize && higher > big) {
        const double perPoint = std::log(static_cast<double>(higherSize) / bigSize) / (higher - big);
        guess = big - std::log(bigSize / aim) / perPoint;
    } else {
        guess = big - kHalvingPoints * std::log2(static_cast<double>(bigSize) / aim);
    }
    // Always strictly inside the bracket, so that every write narrows it.
    const int low = fitSize > 0 ? fit + 1 : lowest;
    return std::clamp(static_cast<int>(std::floor(guess)), low, big - 1);
}

}  // namespace

const QualityOption* quality_option(const std::string& target) {
    const std::string ext = paths::lower_extension(target);
    for (const QualityOption& row : kQualityOptions)
        if (ext == row.extension) return &row;
    return nullptr;
}

std::optional<long long> parse_size(const std::string& text) {
    if (text.empty()) return std::nullopt;
    size_t digits = 0;
    long long n = 0;
    while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') {
        n = n * 10 + (text[digits] - '0');
        if (n > kMostMaxBytes) return std::nullopt;
        ++digits;
    }
    if (digits == 0) return std::nullopt;
    std::string unit = text.substr(digits);
    for (char& c : unit) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    long long factor = 0;
    if (unit.empty() || unit == "B")
        factor = 1;
    else if (unit == "K" || unit == "KB")
        factor = 1000;
    else if (unit == "M" || unit == "MB")
        factor = 1000000;
    if (!factor || n * factor > kMostMaxBytes) return std::nullopt;
    return n * factor;
}

std::string size_text(long long bytes) {
    if (bytes >= 1000 && bytes % 1000 == 0) return std::to_string(bytes / 1000) + "K";
    return std::to_string(bytes) + " bytes";
}

SizeChoice fit_to_size(const std::string& path, long long maxBytes, int start, const QualityOption& row,
                       const SizeWriter& writer) {
    SizeChoice choice;
    choice.applied = true;
    int big = 0, higher = 0;
    long long bigSize = 0, higherSize = 0;
    int fit = 0;
    long long fitSize = 0;
    std::string fitBytes;  // the best fitting file, when the last write was not it
    int lastWritten = 0;

    auto probe = [&](int quality) -> std::optional<long long> {
        ++choice.writes;
        lastWritten = quality;
        return writer.write(quality);
    };
    // The best fitting file so far is kept when a later write may replace it.
    auto keep_fit = [&](int quality, long long size) {
        fit = quality;
        fitSize = size;
        if (auto bytes = read_whole(path)) fitBytes = std::move(*bytes);
    };

    int quality = std::clamp(start > 0 ? start : row.first, row.lowest, row.highest);
    std::optional<long long> size = probe(quality);
    if (!size) return choice;
    if (*size <= maxBytes) {
        choice.fits = true;
        choice.quality = quality;
        choice.bytes = *size;
        return choice;
    }
    big = quality;
    bigSize = *size;
    while (big - (fitSize > 0 ? fit : row.lowest - 1) > 1 && choice.writes < kMostQualityWrites &&
           fitSize < maxBytes * kCloseEnough) {
        quality = next_quality(fit, fitSize, big, bigSize, higher, higherSize, maxBytes, row.lowest);
        size = probe(quality);
        if (!size) return choice;
        if (*size <= maxBytes) {
            keep_fit(quality, *size);
        } else {
            higher = big;
            higherSize = bigSize;
            big = quality;
            bigSize = *size;
        }
    }
    if (fitSize > 0) {
        choice.fits = true;
        choice.quality = fit;
        choice.bytes = fitSize;
        if (lastWritten != fit && !write_whole(path, fitBytes)) {
            // The fitting file could not be put back: write it again.
            if (auto again = writer.write(fit)) choice.bytes = *again;
            ++choice.writes;
        }
        return choice;
    }
    // Even the lowest quality is too big: smaller pictures at the lowest quality.
    quality = row.lowest;
    if (lastWritten != quality) {
        size = probe(quality);
        if (!size) return choice;
    } else {
        size = bigSize;
    }
    double percent = 100;
    for (int step = 0; step<kMostShrinks&& * size> maxBytes; ++step) {
        // The file shrinks about with the pixel count; a little more, so that most pictures
        // fit at the first step.
        const double factor = std::clamp(std::sqrt(static_cast<double>(maxBytes) / *size) * 0.95, 0.1, 0.95);
        if (!writer.shrink || !writer.shrink(factor)) break;
        percent *= factor;
        size = probe(quality);
        if (!size) return choice;
    }
    choice.quality = quality;
    choice.percent = std::max(1, static_cast<int>(std::lround(percent)));
    choice.bytes = *size;
    choice.fits = *size <= maxBytes;
    return choice;
}

void note_size_choice(BatchState& state, const SizeChoice& choice) {
    if (!choice.applied) return;
    state.sized.quality = choice.quality;
    state.sized.percent = choice.percent;
    state.sized.fits = choice.fits;
    state.sized.bytes = choice.bytes;
    state.sized.limit = state.session ? state.session->maxBytes : 0;
}

}  // namespace tram
