// Operation 2 on a tiny ProTracker module written by the test, read back with midicsv;
// the instrument map read from its text; operation 4 on a J6S file.
#include <gtest/gtest.h>
#include <xmp.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>

#include "tmsound/instrument_map.h"
#include "tmsound/tmsound.h"
#include "tool_run.h"

namespace fs = std::filesystem;
using namespace soundtest;

namespace {

// Why the conversion failed ("failed: " and the reason), "" once written.
std::string convert_failure(const fs::path& source, const fs::path& target) {
    const tmsound::SoundResult r = tmsound::convert_sound({source, target});
    return r ? "" : "failed: " + r.error;
}

// A 4-channel "M.K." module: 31 sample headers, one order list, patterns of 64 rows; or
// another tag and channel count, or the 15 sample headers and no tag of Soundtracker, or
// the track lists of Ice Tracker ("IT10") and Soundtracker 2.6 ("MTN\0"): 4 track numbers
// for each position, the tag at 1464, then tracks of 64 cells of one channel.
class ModWriter {
public:
    struct Cell {
        int sample = 0, period = 0, effect = 0, param = 0;
    };
    explicit ModWriter(std::string tag = "M.K.", int channels = 4)
        : tag_(std::move(tag)), channels_(channels), patterns_(1, std::vector<Cell>(64 * channels)) {}
    void sample(int number, const std::string& name, int volume) { samples_[number - 1] = {name, volume}; }
    // A sample of that many words (2 bytes each), with its loop in words.
    void sample(int number, const std::string& name, int volume, int words, int loopStart, int loopLength) {
        samples_[number - 1] = {name, volume, words, loopStart, loopLength};
    }
    // An entry of the order table past the song's end.
    void leftover_order(size_t index, int pattern) { leftovers_.push_back({index, pattern}); }
    void cell(int pattern, int row, int channel, Cell c) {
        if (pattern >= static_cast<int>(patterns_.size()))
            patterns_.resize(pattern + 1, std::vector<Cell>(64 * channels_));
        patterns_[pattern][row * channels_ + channel] = c;
    }
    void orders(std::vector<int> o) { orders_ = std::move(o); }

    std::string bytes() const {
        std::string out = pad("tiny song", 20);
        for (size_t i = 0; i < (tag_.empty() ? 15u : 31u); ++i) {
            const Sample& s = samples_[i];
            out += pad(s.name, 22);
            out += be16(words(s));
            out += '\0';
            out += static_cast<char>(s.volume);
            out += be16(s.loopStart);
            out += be16(s.loopLength);
        }
        auto cell = [&](const Cell& c) {
            out += static_cast<char>((c.sample & 0xF0) | ((c.period >> 8) & 0x0F));
            out += static_cast<char>(c.period & 0xFF);
            out += static_cast<char>(((c.sample & 0x0F) << 4) | (c.effect & 0x0F));
            out += static_cast<char>(c.param);
        };
        out += static_cast<char>(orders_.size());
        if (tag_ == "IT10" || tag_ == std::string("MTN\0", 4)) {
            out += static_cast<char>(patterns_.size() * 4);
            std::string positions(512, '\0');
            for (size_t i = 0; i < orders_.size(); ++i)
                for (size_t c = 0; c < 4; ++c) positions[i * 4 + c] = static_cast<char>(orders_[i] * 4 + int(c));
            out += positions + tag_;
            for (const auto& p : patterns_)
                for (int c = 0; c < 4; ++c)
                    for (int row = 0; row < 64; ++row) cell(p[size_t(row * 4 + c)]);
        } else {
            out += static_cast<char>(127);
            std::string table(128, '\0');
            for (size_t i = 0; i < orders_.size(); ++i) table[i] = static_cast<char>(orders_[i]);
            for (auto [index, pattern] : leftovers_) table[index] = static_cast<char>(pattern);
            out += table + tag_;
            for (const auto& p : patterns_)
                for (const Cell& c : p) cell(c);
        }
        for (size_t i = 0; i < (tag_.empty() ? 15u : 31u); ++i)
            for (int k = 0; k < 2 * words(samples_[i]); ++k) out += static_cast<char>(k % 32 < 16 ? 0x40 : 0xC0);
        return out;
    }

private:
    struct Sample {
        std::string name;
        int volume = 0;
        int words = -1;  // -1: 16 words of a square wave when named, else none
        int loopStart = 0, loopLength = 1;
    };
    static int words(const Sample& s) { return s.words >= 0 ? s.words : s.name.empty() ? 0 : 16; }
    static std::string pad(const std::string& s, size_t n) { return (s + std::string(n, '\0')).substr(0, n); }
    static std::string be16(int v) { return {static_cast<char>(v >> 8), static_cast<char>(v & 0xFF)}; }
    std::string tag_;
    int channels_;
    Sample samples_[31];
    std::vector<std::vector<Cell>> patterns_;
    std::vector<int> orders_{0};
    std::vector<std::pair<size_t, int>> leftovers_;
};

// Periods of ProTracker's C-1, C-2, E-2, G-2 and C-3 (MIDI 48, 60, 64, 67, 72).
constexpr int kC1 = 856, kC2 = 428, kE2 = 339, kG2 = 285, kC3 = 214;

struct MidiEvent {
    int track;
    long tick;
    std::string type;
    int channel, a, b;
    bool operator==(const MidiEvent&) const = default;
};
void PrintTo(const MidiEvent& e, std::ostream* os) {
    *os << "{track " << e.track << " tick " << e.tick << " " << e.type << " ch " << e.channel << " " << e.a << " "
        << e.b << "}";
}

// The file as midicsv reads it: note and program events, and the tempo and division.
struct MidiFile {
    std::vector<MidiEvent> events;
    int division = 0, format = -1;
    long tempo = 0;
    long end = 0;  // the tick of the last track's end
    double seconds() const { return division ? double(end) / division * double(tempo) / 1e6 : -1; }
};

MidiFile read_midi(const fs::path& path) {
    MidiFile m;
    ProgramRun r = run_program({"midicsv", path.string()});
    std::istringstream lines(r.out);
    std::string line;
    while (std::getline(lines, line)) {
        std::vector<std::string> f;
        std::istringstream fields(line);
        std::string x;
        while (std::getline(fields, x, ',')) f.push_back(x.substr(x.find_first_not_of(' ')));
        if (f.size() < 3) continue;
        const std::string& type = f[2];
        if (type == "Header") {
            m.format = std::stoi(f[3]);
            m.division = std::stoi(f[5]);
        } else if (type == "Tempo" && !m.tempo) {
            m.tempo = std::stol(f[3]);
        } else if (type == "End_track") {
            m.end = std::max(m.end, std::stol(f[1]));
        } else if (type == "Note_on_c" || type == "Note_off_c" || type == "Program_c") {
            MidiEvent e{std::stoi(f[0]), std::stol(f[1]), type,
                        std::stoi(f[3]), std::stoi(f[4]), f.size() > 5 ? std::stoi(f[5]) : 0};
            if (type == "Note_off_c") e.b = 0;
            m.events.push_back(e);
        }
    }
    return m;
}

std::vector<MidiEvent> only(const MidiFile& m, const std::string& type) {
    std::vector<MidiEvent> out;
    for (const auto& e : m.events)
        if (e.type == type) out.push_back(e);
    return out;
}

class ModToMidi : public ::testing::Test {
protected:
    void SetUp() override {
        TM_REQUIRE_TOOLS("midicsv");
        dir_ = fresh_folder("tmsound-mod");
        install_ = dir_ / "install";
        fs::create_directories(install_);
        fs::copy_file(fs::path(TM_SOURCE_DIR) / "resources/sound/Tmsound.map", install_ / "Tmsound.map");
        fs::copy_file(fs::path(TM_SOURCE_DIR) / "resources/sound/Tmsound.ins", install_ / "Tmsound.ins");
    }
    MidiFile convert(const ModWriter& mod, const std::string& name = "song") {
        write_file(dir_ / (name + ".mod"), mod.bytes());
        fs::path midi = dir_ / (name + ".mid");
        const tram::WriteResult written = tmsound::mod_to_midi(install_, dir_ / (name + ".mod"), midi);
        EXPECT_TRUE(written) << written.error;
        return read_midi(midi);
    }
    fs::path dir_, install_;
};

TEST_F(ModToMidi, NotesInstrumentsAndTimingOfATinyModule) {
    ModWriter mod;
    mod.sample(1, "grand piano", 64);
    mod.sample(2, "fat bass", 32);
    mod.sample(3, "snare 1", 64);
    mod.cell(0, 0, 0, {1, kC2});
    mod.cell(0, 4, 0, {1, kE2});
    mod.cell(0, 8, 0, {1, kG2, 0xC, 32});  // volume 32
    mod.cell(0, 0, 1, {2, kC1});
    mod.cell(0, 8, 2, {3, kC3});
    mod.cell(0, 12, 3, {0, 0, 0xD, 0});  // pattern break: the song ends after 13 rows
    MidiFile m = convert(mod);

    EXPECT_EQ(m.format, 1);
    EXPECT_EQ(m.division, 24);
    EXPECT_EQ(m.tempo, 480000);  // 125 bpm
    // Speed 6: a row lasts 6 ticks.
    std::vector<MidiEvent> on = only(m, "Note_on_c");
    std::vector<MidiEvent> expected = {
        {2, 0, "Note_on_c", 0, 60, 127}, {3, 0, "Note_on_c", 1, 48, 63},   {2, 24, "Note_on_c", 0, 64, 127},
        {2, 48, "Note_on_c", 0, 67, 63}, {4, 48, "Note_on_c", 9, 38, 127},
    };
    std::sort(on.begin(), on.end(),
              [](auto& a, auto& b) { return std::tie(a.tick, a.track) < std::tie(b.tick, b.track); });
    EXPECT_EQ(on, expected);
    // Piano and fingered bass by name; the drum goes to channel 10 without a program.
    std::vector<MidiEvent> programs = only(m, "Program_c");
    ASSERT_EQ(programs.size(), 2u);
    EXPECT_EQ(programs[0].a, 0);
    EXPECT_EQ(programs[1].a, 33);
    // Every note ends, the last ones at the end of the song.
    std::vector<MidiEvent> off = only(m, "Note_off_c");
    EXPECT_EQ(off.size(), on.size());
    for (const auto& e : off) {
        if (e.a == 67 || e.a == 48 || e.a == 38) {
            EXPECT_EQ(e.tick, 13 * 6) << e.a;
        }
    }
}

TEST_F(ModToMidi, SpeedTempoAndALoopingSongEndOnce) {
    ModWriter mod;
    mod.sample(1, "lead", 64);
    mod.cell(0, 0, 0, {1, kC2, 0xF, 3});  // speed 3
    mod.cell(0, 0, 1, {0, 0, 0xF, 150});  // 150 bpm
    mod.cell(0, 2, 0, {1, kE2});
    mod.cell(0, 3, 0, {0, 0, 0xB, 0});  // jump back to the start: a loop
    MidiFile m = convert(mod, "loop");
    EXPECT_EQ(m.tempo, 400000);
    std::vector<MidiEvent> on = only(m, "Note_on_c");
    ASSERT_EQ(on.size(), 2u);
    EXPECT_EQ(on[1].tick, 6);
    for (const auto& e : only(m, "Note_off_c")) EXPECT_LE(e.tick, 12);
}

// Layouts beside M.K.: six channels tagged 6CHN, and 15-instrument Soundtracker modules
// as collections hold them: a sample name with bytes after its end and a control byte, the
// sample data cut short. (libxmp 4.5's test of the layout refuses the last two.) The
// second note, on the last channel one row later, shows the channels as the layout has them.
TEST_F(ModToMidi, SixChannelAndFifteenInstrumentModules) {
    struct Case {
        const char* name;
        std::string tag;
        int channels;
        std::string sampleName;
        size_t cut;  // bytes taken off the end
    };
    const Case cases[] = {
        {"six", "6CHN", 6, "lead", 0},
        {"fifteen", "", 4, "lead", 0},
        {"garbled", "", 4, std::string("st-01:lead\0\x9a\x01zz", 15), 0},
        {"cut", "", 4, "lead", 20},
        {"garbled-cut", "", 4, std::string("lead\x0d\x01", 6), 32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ModWriter mod(c.tag, c.channels);
        mod.sample(1, c.sampleName, 64);
        mod.cell(0, 0, 0, {1, kC2});
        mod.cell(0, 1, c.channels - 1, {1, kE2});
        std::string bytes = mod.bytes();
        bytes.resize(bytes.size() - c.cut);
        write_file(dir_ / (std::string(c.name) + ".mod"), bytes);
        const fs::path midi = dir_ / (std::string(c.name) + ".mid");
        const tram::WriteResult written = tmsound::mod_to_midi(install_, dir_ / (std::string(c.name) + ".mod"), midi);
        ASSERT_TRUE(written) << written.error;
        std::vector<MidiEvent> on = only(read_midi(midi), "Note_on_c");
        ASSERT_EQ(on.size(), 2u);
        EXPECT_EQ(on[0].tick, 0);
        EXPECT_EQ(on[0].channel, 0);
        EXPECT_EQ(on[0].a, 60);
        EXPECT_EQ(on[1].tick, 6);
        EXPECT_EQ(on[1].channel, c.channels - 1);
        EXPECT_EQ(on[1].a, 64);
    }
}

// How long libxmp's own player plays a module file, in seconds; -1 when its loader refuses it.
double libxmp_seconds(const fs::path& mod) {
    xmp_context ctx = xmp_create_context();
    double seconds = -1;
    if (xmp_load_module(ctx, mod.c_str()) == 0) {
        xmp_frame_info info{};
        if (xmp_start_player(ctx, 44100, 0) == 0) {
            xmp_get_frame_info(ctx, &info);
            seconds = info.total_time / 1000.0;
            xmp_end_player(ctx);
        }
        xmp_release_module(ctx);
    }
    xmp_free_context(ctx);
    return seconds;
}

// How long libopenmpt, another loader (through ffprobe), plays it; -1 when it cannot.
double openmpt_seconds(const fs::path& mod) {
    ProgramRun r =
        run_program({"ffprobe", "-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", mod.string()});
    return r.status == 0 && !r.out.empty() && r.out[0] != 'N' ? std::atof(r.out.c_str()) : -1;
}

// Other tags and odd samples, as real modules have them: M!K! and 4CHN, Ice Tracker's and
// Soundtracker 2.6's track lists, a sample of no length that is played and loops past their
// sample's end, and a 15-instrument module whose orders past the song's end name patterns
// that are not in the file (which libxmp refuses as it stands). Each MIDI file lasts as long
// as libxmp's player plays the module, and as libopenmpt does where the two agree on the
// tempo (an old Soundtracker's tempo byte they read differently); the notes fall on the
// module's first and last channels.
TEST_F(ModToMidi, OtherLayoutsLastAsLongAsTheLoadersPlayThem) {
    TM_REQUIRE_TOOLS("ffprobe");
    auto song = [](std::string tag) {
        ModWriter mod(std::move(tag));
        mod.sample(1, "lead", 64);
        mod.cell(0, 0, 0, {1, kC2});
        mod.cell(0, 1, 3, {1, kE2});
        mod.cell(1, 0, 0, {1, kG2});
        mod.orders({0, 1});
        return mod;
    };
    ModWriter odd = song("M.K.");
    odd.sample(1, "lead", 64, 16, 8, 16);  // its loop runs 8 words past its end
    odd.sample(2, "none", 64, 0, 0, 1);    // no sound at all, and played
    odd.sample(3, "far", 64, 8, 100, 50);  // its loop begins past its end
    odd.cell(0, 2, 1, {2, kC3});
    odd.cell(0, 3, 2, {3, kC3});
    ModWriter leftovers = song("");
    leftovers.leftover_order(50, 60);
    const struct {
        const char* name;
        ModWriter mod;
        bool libxmpAsItStands, sameTempoElsewhere;
    } kCases[] = {
        {"mk-bang", song("M!K!"), true, true}, {"4chn", song("4CHN"), true, true},
        {"ice", song("IT10"), true, true},     {"st26", song(std::string("MTN\0", 4)), true, true},
        {"odd-samples", odd, true, true},      {"leftover-orders", leftovers, false, false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const fs::path mod = dir_ / (std::string(c.name) + ".mod"), midi = dir_ / (std::string(c.name) + ".mid");
        write_file(mod, c.mod.bytes());
        const double libxmp = libxmp_seconds(mod);
        const double openmpt = openmpt_seconds(mod);
        ASSERT_GT(openmpt, 0) << "libopenmpt reads no module in the fixture";
        if (c.libxmpAsItStands) ASSERT_GT(libxmp, 0) << "libxmp " << xmp_version << " refuses the fixture";
        const tram::WriteResult written = tmsound::mod_to_midi(install_, mod, midi);
        ASSERT_TRUE(written) << written.error;
        const MidiFile m = read_midi(midi);
        // Two patterns of 64 rows, 6 ticks a row.
        EXPECT_EQ(m.end, 2 * 64 * 6);
        if (libxmp > 0) EXPECT_NEAR(m.seconds(), libxmp, 0.05) << "libxmp " << xmp_version;
        if (c.sameTempoElsewhere) EXPECT_NEAR(m.seconds(), openmpt, 0.05);
        std::vector<MidiEvent> on = only(m, "Note_on_c");
        ASSERT_GE(on.size(), 3u);
        EXPECT_EQ(on.front(), (MidiEvent{on.front().track, 0, "Note_on_c", 0, 60, 127}));
        auto at = [&](long tick, int channel, int key) {
            return std::any_of(on.begin(), on.end(), [&](const MidiEvent& e) {
                return e.tick == tick && e.channel == channel && e.a == key;
            });
        };
        EXPECT_TRUE(at(6, 3, 64));
        EXPECT_TRUE(at(64 * 6, 0, 67));
    }
}

// A 15-instrument module cut inside its patterns is damaged: nothing is written.
TEST_F(ModToMidi, FifteenInstrumentModuleCutInsideItsSongWritesNothing) {
    ModWriter mod("");
    mod.sample(1, std::string("lead\0\xff", 6), 64);
    mod.cell(0, 0, 0, {1, kC2});
    write_file(dir_ / "short.mod", mod.bytes().substr(0, 600 + 512));
    const tram::WriteResult cut = tmsound::mod_to_midi(install_, dir_ / "short.mod", dir_ / "short.mid");
    EXPECT_FALSE(cut);
    EXPECT_NE(cut.error, "");
    EXPECT_FALSE(fs::exists(dir_ / "short.mid"));
}

TEST_F(ModToMidi, NotAModuleWritesNothing) {
    write_file(dir_ / "junk.mod", std::string(3000, 'j'));
    const tram::WriteResult junk = tmsound::mod_to_midi(install_, dir_ / "junk.mod", dir_ / "junk.mid");
    EXPECT_FALSE(junk);
    EXPECT_NE(junk.error.find("no tracker module"), std::string::npos) << junk.error;
    EXPECT_FALSE(fs::exists(dir_ / "junk.mid"));
}

TEST_F(ModToMidi, WithoutAMapEveryInstrumentIsAPiano) {
    ModWriter mod;
    mod.sample(1, "bass", 64);
    mod.cell(0, 0, 0, {1, kC2});
    write_file(dir_ / "nomap.mod", mod.bytes());
    fs::path midi = dir_ / "nomap.mid";
    ASSERT_TRUE(tmsound::mod_to_midi(dir_ / "nowhere", dir_ / "nomap.mod", midi));
    auto programs = only(read_midi(midi), "Program_c");
    ASSERT_EQ(programs.size(), 1u);
    EXPECT_EQ(programs[0].a, 0);
}

TEST(InstrumentMap, NumbersFirstThenWordsInOrderThenTheDefault) {
    auto map = tmsound::InstrumentMap::parse(
        "# comment\n"
        "3 41          # the third instrument is a violin\n"
        "kick drum 36\n"
        "bass Electric Bass (finger)\n"
        "broken line here\n"
        "drum drum 200\n"
        "* 5\n",
        "34 Electric Bass (finger)\n");
    EXPECT_EQ(map.sound_for(3, "kick").value, 40);
    EXPECT_TRUE(map.sound_for(1, "BIG KICK").drum);
    EXPECT_EQ(map.sound_for(1, "BIG KICK").value, 36);
    EXPECT_EQ(map.sound_for(2, "Bass 2").value, 33);
    EXPECT_FALSE(map.sound_for(2, "drum loop").drum);  // the key 200 line is skipped
    EXPECT_EQ(map.sound_for(9, "unknown").value, 4);
    EXPECT_EQ(map.sound_for(0, "").value, 4);  // a note before any instrument
    EXPECT_EQ(tmsound::InstrumentMap::parse("", "").sound_for(1, "x").value, 0);
}

}  // namespace

namespace {

// A camera sound made by the test: a header of 172 bytes, then G.721 (G.726 at 32 kbit/s,
// written by ffmpeg) of a 440 Hz tone, one second at 8 kHz.
TEST(J6sToUl, DecodesTheAdpcmAfterTheHeader) {
    TM_REQUIRE_TOOLS("ffmpeg", "sox", "soxi");
    fs::path dir = fresh_folder("tmsound-j6s");
    ASSERT_EQ(run_program({"ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                           "sine=frequency=440:sample_rate=8000:duration=1", "-c:a", "g726", "-b:a", "32k", "-f",
                           "g726", (dir / "tone.g726").string()})
                  .status,
              0);
    write_file(dir / "memo.j6s", std::string(172, '\x01') + read_file(dir / "tone.g726"));
    fs::path ul = dir / "memo.ul";
    ASSERT_TRUE(tmsound::j6s_to_ul(dir / "memo.j6s", ul));
    // One mu-law byte a sample.
    EXPECT_NEAR(static_cast<double>(fs::file_size(ul)), 8000, 16);
    // SoX reads it back as the tone: mostly 440 Hz, clearly not silence.
    auto stat = run_program({"sh", "-c", "sox -t ul -r 8000 -c 1 \"$0\" -n stat 2>&1", ul.string()}).out;
    auto value = [&](const std::string& key) {
        auto at = stat.find(key);
        return at == std::string::npos ? -1.0 : std::stod(stat.substr(stat.find(':', at) + 1));
    };
    EXPECT_GT(value("RMS     amplitude"), 0.05);  // lavfi's sine has an amplitude of 1/8
    EXPECT_NEAR(value("Rough   frequency"), 440, 30);
    // The work file then converts like any other sound.
    ASSERT_EQ(convert_failure(ul, (dir / "memo.wav")), "");
    EXPECT_EQ(soxi("-r", (dir / "memo.wav").string()), 8000);
}

TEST(J6sToUl, AFileWithoutSoundWritesNothing) {
    fs::path dir = fresh_folder("tmsound-j6s-bad");
    write_file(dir / "short.j6s", std::string(100, '\0'));
    for (const char* source : {"short.j6s", "missing.j6s"}) {
        const tram::WriteResult r = tmsound::j6s_to_ul(dir / source, dir / "short.ul");
        EXPECT_FALSE(r) << source;
        EXPECT_NE(r.error, "") << source;
    }
    EXPECT_FALSE(fs::exists(dir / "short.ul"));
}

}  // namespace
