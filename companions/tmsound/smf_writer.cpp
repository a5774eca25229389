#include "tmsound/smf_writer.h"

#include <algorithm>

namespace tmsound {
namespace {

void put_be(std::string& out, uint32_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

void put_vlq(std::string& out, uint32_t value) {
    char buffer[5];
    int n = 0;
    buffer[n++] = static_cast<char>(value & 0x7F);
    while (value >>= 7) buffer[n++] = static_cast<char>((value & 0x7F) | 0x80);
    while (n) out += buffer[--n];
}

}  // namespace

void SmfWriter::add(int track, uint32_t tick, std::vector<uint8_t> data) {
    tracks_[static_cast<size_t>(track)].events.push_back({tick, order_++, std::move(data)});
}

void SmfWriter::tempo(uint32_t tick, uint32_t us) {
    // A later change at the same tick replaces the earlier one.
    auto& events = tracks_[0].events;
    if (!events.empty() && events.back().tick == tick && events.back().data[1] == 0x51) events.pop_back();
    add(0, tick, {0xFF, 0x51, 0x03, uint8_t(us >> 16), uint8_t(us >> 8), uint8_t(us)});
}

int SmfWriter::add_track(std::string name) {
    tracks_.push_back({std::move(name), {}});
    return static_cast<int>(tracks_.size()) - 1;
}

void SmfWriter::program(int track, uint32_t tick, int channel, int program0) {
    add(track, tick, {uint8_t(0xC0 | channel), uint8_t(program0 & 0x7F)});
}

void SmfWriter::note_on(int track, uint32_t tick, int channel, int key, int velocity) {
    add(track, tick, {uint8_t(0x90 | channel), uint8_t(key & 0x7F), uint8_t(std::clamp(velocity, 1, 127))});
}

void SmfWriter::note_off(int track, uint32_t tick, int channel, int key) {
    add(track, tick, {uint8_t(0x80 | channel), uint8_t(key & 0x7F), 0x40});
}

std::string SmfWriter::track_chunk(const std::string& name, std::vector<Event> events) {
    // A note that ends at the tick another begins must end first.
    std::stable_sort(events.begin(), events.end(), [](const Event& a, const Event& b) {
        if (a.tick != b.tick) return a.tick < b.tick;
        bool aOff = (a.data[0] & 0xF0) == 0x80, bOff = (b.data[0] & 0xF0) == 0x80;
        if (aOff != bOff) return aOff;
        return a.order < b.order;
    });
    std::string body;
    if (!name.empty()) {
        put_vlq(body, 0);
        body += "\xFF\x03";
        std::string text = name.substr(0, 127);
        put_vlq(body, static_cast<uint32_t>(text.size()));
        body += text;
    }
    uint32_t now = 0;
    for (const Event& e : events) {
        put_vlq(body, e.tick - now);
        now = e.tick;
        body.append(e.data.begin(), e.data.end());
    }
    body += std::string("\x00\xFF\x2F\x00", 4);
    std::string chunk = "MTrk";
    put_be(chunk, static_cast<uint32_t>(body.size()), 4);
    return chunk + body;
}

std::string SmfWriter::bytes() const {
    std::vector<const Track*> used{&tracks_[0]};
    for (size_t i = 1; i < tracks_.size(); ++i)
        if (!tracks_[i].events.empty()) used.push_back(&tracks_[i]);
    std::string out = "MThd";
    put_be(out, 6, 4);
    put_be(out, 1, 2);
    put_be(out, static_cast<uint32_t>(used.size()), 2);
    put_be(out, static_cast<uint32_t>(division_), 2);
    for (size_t i = 0; i < used.size(); ++i) out += track_chunk(i == 0 ? name_ : used[i]->name, used[i]->events);
    return out;
}

}  // namespace tmsound
