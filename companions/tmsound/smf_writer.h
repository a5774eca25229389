#pragma once
// A Standard MIDI File writer (format 1): a tempo track and one track per part, events
// placed by absolute tick and written with running delta times.
#include <cstdint>
#include <string>
#include <vector>

namespace tmsound {

class SmfWriter {
public:
    explicit SmfWriter(int ticksPerQuarter) : division_(ticksPerQuarter) {}

    void set_name(std::string name) { name_ = std::move(name); }
    // Tempo in microseconds per quarter note from tick on (tempo track).
    void tempo(uint32_t tick, uint32_t microsPerQuarter);
    // Returns the index of a new part track.
    int add_track(std::string name);
    void program(int track, uint32_t tick, int channel, int program0);
    void note_on(int track, uint32_t tick, int channel, int key, int velocity);
    void note_off(int track, uint32_t tick, int channel, int key);

    // The whole file; tracks without events are left out.
    std::string bytes() const;

private:
    struct Event {
        uint32_t tick;
        uint32_t order;  // keeps events of one tick in the order they were added
        std::vector<uint8_t> data;
    };
    struct Track {
        std::string name;
        std::vector<Event> events;
    };
    void add(int track, uint32_t tick, std::vector<uint8_t> data);
    static std::string track_chunk(const std::string& name, std::vector<Event> events);

    int division_;
    std::string name_;
    std::vector<Track> tracks_{Track{}};  // track 0: tempo and title
    uint32_t order_ = 0;
};

}  // namespace tmsound
