#pragma once
// Which General MIDI sound a module instrument becomes, read from "Tmsound.map" (and the
// program names of "Tmsound.ins") in the installation folder. The format is described at
// the top of the shipped Tmsound.map.
#include <string>
#include <vector>

namespace tmsound {

struct MidiSound {
    bool drum = false;  // played on channel 10 with a fixed key
    int value = 0;      // program 0-127, or the percussion key
};

class InstrumentMap {
public:
    // Rules from text; unreadable lines are skipped. programNames: "<n> <name>" lines.
    static InstrumentMap parse(const std::string& mapText, const std::string& programNames);
    // The two files of folder; without a map every instrument is a piano.
    static InstrumentMap load(const std::string& folder);

    // instrument: 1-based number in the module; name: its name there.
    MidiSound sound_for(int instrument, const std::string& name) const;

private:
    struct Rule {
        int number = 0;    // > 0: matches that instrument number
        std::string word;  // lower case; "*" matches everything
        MidiSound sound;
    };
    std::vector<Rule> rules_;
};

}  // namespace tmsound
