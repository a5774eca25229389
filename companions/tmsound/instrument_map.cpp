#include "tmsound/instrument_map.h"

#include "common/paths.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

namespace tmsound {
namespace {

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

std::string trim(const std::string& s) {
    auto b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(" \t\r") - b + 1);
}

bool to_int(const std::string& s, int& out) {
    if (s.empty() || !std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isdigit(c); })) return false;
    out = std::stoi(s.substr(0, 9));
    return true;
}

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// "1 Acoustic Grand Piano" lines: lower-case name to program 1-128.
std::map<std::string, int> program_table(const std::string& text) {
    std::map<std::string, int> table;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        line = trim(line.substr(0, line.find('#')));
        std::istringstream fields(line);
        std::string number;
        int n;
        if (!(fields >> number) || !to_int(number, n) || n < 1 || n > 128) continue;
        std::string name;
        std::getline(fields, name);
        if (!trim(name).empty()) table[lower(trim(name))] = n;
    }
    return table;
}

}  // namespace

InstrumentMap InstrumentMap::parse(const std::string& mapText, const std::string& programNames) {
    InstrumentMap map;
    auto names = program_table(programNames);
    std::istringstream lines(mapText);
    std::string line;
    while (std::getline(lines, line)) {
        line = trim(line.substr(0, line.find('#')));
        std::istringstream fields(line);
        std::string match;
        if (!(fields >> match)) continue;
        std::string sound;
        std::getline(fields, sound);
        sound = lower(trim(sound));
        Rule rule;
        int n;
        if (to_int(match, n))
            rule.number = n;
        else
            rule.word = lower(match);
        if (sound.rfind("drum", 0) == 0) {
            int key;
            if (!to_int(trim(sound.substr(4)), key) || key < 27 || key > 87) continue;
            rule.sound = {true, key};
        } else if (to_int(sound, n) && n >= 1 && n <= 128) {
            rule.sound = {false, n - 1};
        } else if (auto named = names.find(sound); named != names.end()) {
            rule.sound = {false, named->second - 1};
        } else {
            continue;
        }
        if (rule.number == 0 && rule.word.empty()) continue;
        map.rules_.push_back(rule);
    }
    return map;
}

InstrumentMap InstrumentMap::load(const std::string& folder) {
    return parse(read_file(tram::paths::join(folder, "Tmsound.map")),
                 read_file(tram::paths::join(folder, "Tmsound.ins")));
}

MidiSound InstrumentMap::sound_for(int instrument, const std::string& name) const {
    for (const Rule& r : rules_)
        if (r.number > 0 && r.number == instrument) return r.sound;
    std::string lowered = lower(name);
    for (const Rule& r : rules_)
        if (!r.word.empty() && r.word != "*" && lowered.find(r.word) != std::string::npos) return r.sound;
    for (const Rule& r : rules_)
        if (r.word == "*") return r.sound;
    return {false, 0};
}

}  // namespace tmsound
