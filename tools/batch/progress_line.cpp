#include "progress_line.h"

#include <algorithm>
#include <cstdio>

namespace tram::cli {

ProgressLine::ProgressLine(int files, std::uint64_t bytes, Clock::time_point start)
    : files_(files), bytes_(bytes), start_(start) {}

void ProgressLine::fileDone(std::uint64_t bytes) {
    ++filesDone_;
    bytesDone_ += bytes;
    currentBytes_ = 0;
    currentPercent_ = 0;
}

void ProgressLine::setCurrent(std::uint64_t bytes, int percent) {
    currentBytes_ = bytes;
    currentPercent_ = std::clamp(percent, 0, 100);
}

double ProgressLine::doneBytes() const {
    return static_cast<double>(bytesDone_) + static_cast<double>(currentBytes_) * currentPercent_ / 100.0;
}

int ProgressLine::percent() const {
    if (bytes_ == 0) return files_ > 0 ? filesDone_ * 100 / files_ : 0;
    return std::clamp(static_cast<int>(doneBytes() * 100.0 / static_cast<double>(bytes_)), 0, 100);
}

std::string ProgressLine::clock_text(double seconds) {
    const long s = seconds < 0 ? 0 : static_cast<long>(seconds + 0.5);
    char text[32];
    if (s >= 3600)
        std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
    else
        std::snprintf(text, sizeof text, "%ld:%02ld", s / 60, s % 60);
    return text;
}

std::string ProgressLine::text(Clock::time_point now, const std::string& name) const {
    const double elapsed = std::chrono::duration<double>(now - start_).count();
    const double done = bytes_   ? doneBytes() / static_cast<double>(bytes_)
                        : files_ ? static_cast<double>(filesDone_) / files_
                                 : 0.0;
    // A second's work and some progress before judging the rest by it.
    const std::string left = done > 0 && elapsed >= 1.0 ? clock_text(elapsed * (1.0 - done) / done) : "--:--";
    char line[128];
    std::snprintf(line, sizeof line, "%d/%d %3d%%  %s elapsed  %s left", filesDone_, files_, percent(),
                  clock_text(elapsed).c_str(), left.c_str());
    return name.empty() ? std::string(line) : std::string(line) + "  " + name;
}

}  // namespace tram::cli
