#include "convert/batch/plain_reason.h"

#include <cctype>
#include <regex>

#include "companions/common/paths.h"

namespace tram {

namespace {

// "Tmgraph: ", "Tmgraphc: ": the companion that passed the message on.
std::string without_companion(std::string text) {
    static const std::regex prefix(R"(^Tm[a-z]+: )");
    static const std::regex actor(R"(^Tm[a-z]+ (cannot|needs|does))");
    std::string out = std::regex_replace(text, prefix, "", std::regex_constants::format_first_only);
    return std::regex_replace(out, actor, "Tramorine $1", std::regex_constants::format_first_only);
}

// " @ error/cache.c/OpenPixelCache/4246": where in the library the message was made.
std::string without_location(const std::string& text) {
    static const std::regex location(R"( @ (error|warning|fatal)/[A-Za-z0-9_.\-]+/[A-Za-z0-9_]+/[0-9]+)");
    return std::regex_replace(text, location, "");
}

}  // namespace

std::string plain_reason(const std::string& reason, const std::string& source) {
    std::string text = without_location(without_companion(reason));
    // The path is the line's own: "/x/bad.png: the file is damaged" is said of bad.png.
    if (!text.empty() && text[0] == '/') {
        const auto colon = text.find(": ");
        if (colon != std::string::npos &&
            paths::base_name(text.substr(0, colon)) + paths::extension_of(text.substr(0, colon)) ==
                paths::base_name(source) + paths::extension_of(source))
            text = text.substr(colon + 2);
    }
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
    return text.empty() ? reason : text;
}

}  // namespace tram
