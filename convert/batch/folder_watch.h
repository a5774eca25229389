#pragma once
// A watched folder: files dropped into it are taken once they have stopped changing (their
// size and time the same for the settle time), each once in each state; a file that
// changes after it was taken is taken again when it settles. Files whose name begins with
// "." (partial downloads, our own temporaries) and those the caller ignores are never taken.
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace tram {

class FolderWatch {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds kSettle{2000};

    // accept: whether a file is one to convert (its type); empty: every file.
    explicit FolderWatch(std::string folder, std::function<bool(const std::string&)> accept = {},
                         std::chrono::milliseconds settle = kSettle);

    // Looks at the folder now; the files that have settled and were not taken as they are,
    // in name order. They count as taken.
    std::vector<std::string> poll(Clock::time_point now = Clock::now());
    // Never take this file (one the watch wrote itself).
    void ignore(const std::string& path) { ignored_.insert(path); }
    // Why the folder cannot be watched ("" while it can).
    const std::string& error() const { return error_; }
    const std::string& folder() const { return folder_; }

private:
    struct Seen {
        uint64_t size = 0;
        int64_t modified = 0;
        Clock::time_point since;
        bool taken = false;
    };
    std::string folder_;
    std::function<bool(const std::string&)> accept_;
    std::chrono::milliseconds settle_;
    std::map<std::string, Seen> seen_;
    std::set<std::string> ignored_;
    std::string error_;
};

}  // namespace tram
