#pragma once
// The progress of a run as one line: files done of all, the share done, the time spent and
// the time left. The share and the time left are measured in bytes of source (a big photo
// weighs what it costs), not in files; the current file counts by its own progress.
#include <chrono>
#include <cstdint>
#include <string>

namespace tram::cli {

class ProgressLine {
public:
    using Clock = std::chrono::steady_clock;
    // Redrawn at most this often.
    static constexpr std::chrono::milliseconds kInterval{100};

    ProgressLine(int files, std::uint64_t bytes, Clock::time_point start);

    // One file reached its outcome.
    void fileDone(std::uint64_t bytes);
    // The file being converted and how far it got (0 to 100).
    void setCurrent(std::uint64_t bytes, int percent);

    int filesDone() const { return filesDone_; }
    // 0 to 100.
    int percent() const;
    // "3/30  10%  0:12 elapsed  1:48 left  name"; the time left reads "--:--" until there
    // is something to judge it by.
    std::string text(Clock::time_point now, const std::string& name) const;

    // Whether a redraw at now keeps to kInterval; the first is always due.
    bool due(Clock::time_point now) const { return !drawn_ || now - lastDraw_ >= kInterval; }
    void drawn(Clock::time_point now) {
        lastDraw_ = now;
        drawn_ = true;
    }

    // "0:07", "12:34", "1:02:03".
    static std::string clock_text(double seconds);

private:
    double doneBytes() const;

    int files_;
    std::uint64_t bytes_;
    Clock::time_point start_, lastDraw_;
    bool drawn_ = false;
    int filesDone_ = 0;
    std::uint64_t bytesDone_ = 0, currentBytes_ = 0;
    int currentPercent_ = 0;
};

}  // namespace tram::cli
