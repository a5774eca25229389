#pragma once
// What a companion's call hands back: whether it wrote what it was asked for and, when it
// did not, why, in words fit for the file's line in the batch's results. The reason travels
// with the result, so that no caller reads a message another call left behind.
#include <string>
#include <utility>

namespace tram {

struct WriteResult {
    bool ok = false;
    std::string error;  // "" after a success; may be "" on a failure the library did not explain

    explicit operator bool() const { return ok; }
    static WriteResult written() { return {true, {}}; }
    static WriteResult failed(std::string why) { return {false, std::move(why)}; }
};

// A call that writes a number of files: how many, and why none were (or why some that the
// source holds were not, when it says).
struct CountResult {
    int count = 0;
    std::string error;
};

}  // namespace tram
