#include "convert/paths.h"

#include <filesystem>
#include <system_error>

namespace tram::paths {

PathParts split(std::string_view raw) {
    const std::string path = collapse_separators(raw);
    PathParts parts;
    std::string name = path;
    if (const auto slash = path.rfind('/'); slash != std::string::npos) {
        parts.folder = slash == 0 ? "/" : path.substr(0, slash);
        name = path.substr(slash + 1);
    }
    if (const auto dot = name.rfind('.'); dot != std::string::npos) {
        parts.base = name.substr(0, dot);
        parts.extension = name.substr(dot);
    } else {
        parts.base = name;
    }
    return parts;
}

bool is_file(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

void remove_file(const std::string& path) {
    std::error_code ec;
    std::filesystem::remove(path, ec);
}

bool same_file(const std::string& a, const std::string& b) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (fs::exists(a, ec) && fs::exists(b, ec)) {
        const bool same = fs::equivalent(a, b, ec);
        if (!ec) return same;
    }
    auto normal = [&ec](const std::string& p) {
        std::string s = collapse_separators(fs::absolute(p, ec).lexically_normal().string());
        if (s.size() > 1 && s.back() == '/') s.pop_back();
        return s;
    };
    return normal(a) == normal(b);
}

}  // namespace tram::paths
