#pragma once
// The message a companion left after its last call, kept for the routes' lastError().
#include <string>

namespace tram {

struct CompanionError {
    // Passes the companion's result through and keeps its message ("" for none).
    int keep(int result, const char* message) {
        text = message ? message : "";
        return result;
    }
    std::string text;
};

}  // namespace tram
