#include "operations/operation.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace tram::ops {

std::string option_of(std::span<const OptionLine> lines, const Step& step, const std::string& key) {
    for (auto it = step.options.rbegin(); it != step.options.rend(); ++it)
        if (it->first == key) return it->second;
    for (const OptionLine& line : lines)
        if (key == line.key) return line.first;
    return {};
}

bool fits_line(const OptionLine& line, const std::string& value, std::string* error) {
    const std::string type = line.type, range = line.range;
    if (type == "int") {
        char* end = nullptr;
        const long n = std::strtol(value.c_str(), &end, 10);
        const std::size_t dots = range.find("..");
        const long low = std::atol(range.substr(0, dots).c_str()), high = std::atol(range.substr(dots + 2).c_str());
        if (value.empty() || *end != '\0' || n < low || n > high) {
            *error = "a whole number from " + std::to_string(low) + " to " + std::to_string(high) + ", not \"" + value +
                     "\"";
            return false;
        }
        return true;
    }
    if (type == "choice") {
        std::string choices = "|" + range + "|";
        if (choices.find("|" + value + "|") != std::string::npos && !value.empty()) return true;
        if (line.key == std::string("at") && gravity_named(value)) return true;
        std::replace(choices.begin(), choices.end(), '|', ' ');
        *error = "one of" + choices.substr(0, choices.size() - 1) + ", not \"" + value + "\"";
        return false;
    }
    if (type == "colour" && !tmgraph::IsColour(value)) {
        *error = "no colour \"" + value + "\" (a name such as white, or #RRGGBB)";
        return false;
    }
    return true;
}

std::optional<tmgraph::Gravity> gravity_named(const std::string& given) {
    std::string name;
    for (char c : given)
        if (c != '-' && c != '_' && c != ' ') name += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    using G = tmgraph::Gravity;
    struct Row {
        const char* shortName;
        const char* longName;
        G gravity;
    };
    static constexpr Row kRows[] = {{"nw", "northwest", G::NorthWest}, {"n", "north", G::North},
                                    {"ne", "northeast", G::NorthEast}, {"w", "west", G::West},
                                    {"c", "centre", G::Centre},        {"e", "east", G::East},
                                    {"sw", "southwest", G::SouthWest}, {"s", "south", G::South},
                                    {"se", "southeast", G::SouthEast}};
    for (const Row& r : kRows)
        if (name == r.shortName || name == r.longName) return r.gravity;
    if (name == "center") return G::Centre;
    return std::nullopt;
}

}  // namespace tram::ops
