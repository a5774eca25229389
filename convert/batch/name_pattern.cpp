#include "convert/batch/name_pattern.h"

#include <time.h>

#include <cstdio>
#include <vector>

#include "convert/batch/name_facts.h"
#include "convert/engine/paths.h"

namespace tram {

namespace {

constexpr const char* kFirstDateFormat = "%Y-%m-%d";
constexpr int kMostCounterWidth = 9;
constexpr size_t kMostValueBytes = 120;

struct Field {
    std::string name, argument;
    bool hasArgument = false;
};

// The pattern as literal text and fields, in order; an error for a brace left open, a
// "}" alone or a field no one knows.
struct Piece {
    bool field = false;
    std::string text;  // literal text
    Field f;
};

bool known_field(const std::string& name) {
    for (const char* k : {"name", "n", "ext", "w", "h", "date", "artist", "title", "track"})
        if (name == k) return true;
    return false;
}

bool file_field(const std::string& name) {
    for (const char* k : {"w", "h", "date", "artist", "title", "track"})
        if (name == k) return true;
    return false;
}

std::string parse(const std::string& pattern, std::vector<Piece>& out) {
    std::string text;
    for (size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        if ((c == '{' || c == '}') && i + 1 < pattern.size() && pattern[i + 1] == c) {
            text += c;
            ++i;
            continue;
        }
        if (c == '}') return "a \"}\" without its \"{\" (a brace itself is written \"}}\")";
        if (c != '{') {
            text += c;
            continue;
        }
        const size_t end = pattern.find('}', i);
        if (end == std::string::npos) return "a \"{\" without its \"}\" (a brace itself is written \"{{\")";
        Piece p;
        p.field = true;
        const std::string inside = pattern.substr(i + 1, end - i - 1);
        const size_t colon = inside.find(':');
        p.f.name = inside.substr(0, colon);
        if (colon != std::string::npos) {
            p.f.argument = inside.substr(colon + 1);
            p.f.hasArgument = true;
        }
        if (!known_field(p.f.name))
            return "no field {" + p.f.name + "} (fields: name, n, ext, w, h, date, artist, title, track)";
        if (p.f.hasArgument && p.f.name != "n" && p.f.name != "date")
            return "{" + p.f.name + "} takes nothing after \":\"";
        if (p.f.name == "n" && p.f.hasArgument) {
            const std::string& w = p.f.argument;
            if (w.empty() || w.size() > 1 || w[0] < '1' || w[0] > '0' + kMostCounterWidth)
                return "{n:W} takes a width from 1 to 9, not \"" + w + "\"";
        }
        if (p.f.name == "date" && p.f.hasArgument && p.f.argument.empty()) return "{date:} needs a format";
        if (!text.empty()) out.push_back({false, std::move(text), {}});
        text.clear();
        out.push_back(std::move(p));
        i = end;
    }
    if (!text.empty()) out.push_back({false, std::move(text), {}});
    return {};
}

// A value from a file or a name is one component's text: no folder separator, no control
// character, never "." or ".." as a whole.
std::string one_component(std::string value) {
    // A tag may hold a paragraph: a name keeps its beginning, cut between characters.
    if (value.size() > kMostValueBytes) {
        size_t cut = kMostValueBytes;
        while (cut > 0 && (static_cast<unsigned char>(value[cut]) & 0xC0) == 0x80) --cut;
        value.resize(cut);
    }
    for (char& c : value)
        if (c == '/' || static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '_';
    if (value == "." || value == "..") value = "_";
    return value;
}

std::string date_text(long long seconds, const std::string& format) {
    const time_t t = static_cast<time_t>(seconds);
    struct tm local {};
    if (!localtime_r(&t, &local)) return {};
    char out[256];
    const size_t n = strftime(out, sizeof out, format.c_str(), &local);
    return std::string(out, n);
}

}  // namespace

std::string name_pattern_error(const std::string& pattern) {
    if (pattern.empty()) return "the name pattern is empty";
    if (pattern[0] == '/') return "the name pattern \"" + pattern + "\" is absolute: names stay in the target folder";
    std::vector<Piece> pieces;
    if (std::string e = parse(pattern, pieces); !e.empty()) return "the name pattern \"" + pattern + "\": " + e;
    // ".." written in the pattern itself; values never make one.
    std::string literal;
    for (const Piece& p : pieces) literal += p.field ? std::string("x") : p.text;
    size_t start = 0;
    while (start <= literal.size()) {
        size_t end = literal.find('/', start);
        if (end == std::string::npos) end = literal.size();
        if (literal.compare(start, end - start, "..") == 0)
            return "the name pattern \"" + pattern + "\" has \"..\": names stay in the target folder";
        start = end + 1;
    }
    return {};
}

bool name_pattern_reads_files(const std::string& pattern) {
    std::vector<Piece> pieces;
    if (!parse(pattern, pieces).empty()) return false;
    for (const Piece& p : pieces)
        if (p.field && file_field(p.f.name)) return true;
    return false;
}

PatternedName expand_name_pattern(const std::string& pattern, const std::string& source, int index,
                                  const std::function<NameFacts()>& facts) {
    if (std::string e = name_pattern_error(pattern); !e.empty()) return {{}, e};
    std::vector<Piece> pieces;
    parse(pattern, pieces);
    std::optional<NameFacts> known;
    auto fact = [&]() -> const NameFacts& {
        if (!known) known = facts ? facts() : NameFacts{};
        return *known;
    };
    std::string out;
    for (const Piece& p : pieces) {
        if (!p.field) {
            out += p.text;
            continue;
        }
        const std::string& f = p.f.name;
        std::string value;
        if (f == "name")
            value = paths::base_name(source);
        else if (f == "ext") {
            const std::string ext = paths::extension_of(source);
            value = ext.empty() ? ext : ext.substr(1);
        } else if (f == "n") {
            const int width = p.f.hasArgument ? p.f.argument[0] - '0' : 1;
            value = std::to_string(index + 1);
            if (static_cast<int>(value.size()) < width) value.insert(0, static_cast<size_t>(width) - value.size(), '0');
        } else if (f == "w") {
            if (fact().width) value = std::to_string(*fact().width);
        } else if (f == "h") {
            if (fact().height) value = std::to_string(*fact().height);
        } else if (f == "date") {
            if (fact().date) value = date_text(*fact().date, p.f.hasArgument ? p.f.argument : kFirstDateFormat);
            // A format may make folders ("%Y/%m"): each part is one component.
            std::string parts;
            size_t start = 0;
            while (start <= value.size()) {
                size_t end = value.find('/', start);
                if (end == std::string::npos) end = value.size();
                parts += (start ? "/" : "") + one_component(value.substr(start, end - start));
                start = end + 1;
            }
            out += parts;
            continue;
        } else if (f == "artist")
            value = fact().artist;
        else if (f == "title")
            value = fact().title;
        else if (f == "track")
            value = fact().track;
        out += one_component(value);
    }
    // Empty folder names are dropped; a name that comes out empty is the source's.
    std::string relative;
    size_t start = 0;
    while (start <= out.size()) {
        size_t end = out.find('/', start);
        if (end == std::string::npos) end = out.size();
        const std::string part = out.substr(start, end - start);
        if (!part.empty()) relative += (relative.empty() ? "" : "/") + part;
        start = end + 1;
    }
    const bool endsInFolder = out.empty() || out.back() == '/';
    if (endsInFolder) relative = paths::join(relative, one_component(paths::base_name(source)));
    return {relative, {}};
}

PatternedName patterned_target(const std::string& pattern, const std::string& target, const std::string& folder,
                               const std::string& source, int index) {
    if (pattern.empty() || target.empty()) return {target, {}};
    PatternedName name = expand_name_pattern(pattern, source, index, [&] { return read_name_facts(source); });
    if (!name.error.empty()) return name;
    name.relative = paths::join(folder, name.relative + paths::extension_of(target));
    return name;
}

}  // namespace tram
