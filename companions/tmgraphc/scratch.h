#pragma once
// A private folder under $TMPDIR for the files passed between converter programs, removed
// with its content; and reading a whole file.
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "common/paths.h"

namespace tmgraphc {

class Scratch {
public:
    Scratch() {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = tram::paths::join(base && *base ? base : "/tmp", "tmconv-XXXXXX");
        if (::mkdtemp(pattern.data())) path_ = pattern;
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    ~Scratch() {
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    bool ok() const { return !path_.empty(); }
    std::string file(const char* name) const { return tram::paths::join(path_, name); }

private:
    std::string path_;
};

inline bool read_whole_file(const std::string& path, std::string* bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    *bytes = s.str();
    return true;
}

}  // namespace tmgraphc
