// tramorine-batch on AVI films as cameras and broken copies leave them: MJPEG frames without
// Huffman tables beside interleaved PCM, OpenDML indexes, an idx1 cut short or missing, files
// cut off mid-frame, MPEG-4 with packed B-frames under the DivX and XviD FourCCs, at
// 30000/1001 and 60000/1001 frames a second. ffmpeg makes each film, the test reshapes it
// byte by byte, and every frame count is set against ffprobe's decoding of the same file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/readers.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_folder.h"

namespace fs = std::filesystem;
using tram::test::ProgramRun;
using tram::test::run_program;

namespace {

const std::string kBatch = std::string(TM_BIN_DIR) + "/tramorine-batch";

uint32_t get32(const std::string& s, size_t at) {
    auto b = [&](size_t i) { return uint32_t(static_cast<unsigned char>(s[at + i])); };
    return b(0) | b(1) << 8 | b(2) << 16 | b(3) << 24;
}
std::string le(uint64_t v, int bytes) {
    std::string out;
    for (int i = 0; i < bytes; ++i) out += char(v >> (8 * i) & 0xFF);
    return out;
}
std::string chunk(const std::string& id, const std::string& data) {
    return id + le(data.size(), 4) + data + (data.size() % 2 ? std::string(1, '\0') : "");
}
std::string list(const std::string& type, const std::string& body) { return chunk("LIST", type + body); }

struct Chunk {
    std::string id, data;
    bool key = true;  // idx1's key-frame flag
};

// The chunks of a RIFF list's body between two offsets.
std::vector<Chunk> children(const std::string& b, size_t at, size_t end) {
    std::vector<Chunk> out;
    while (at + 8 <= end) {
        const uint32_t size = get32(b, at + 4);
        out.push_back({b.substr(at, 4), b.substr(at + 8, size)});
        at += 8 + size + size % 2;
    }
    return out;
}

// An AVI as ffmpeg writes it, taken apart: the header list's chunks, and the movi chunks in
// order with their key-frame flags from idx1.
struct Avi {
    std::vector<Chunk> header, movi;
};

Avi take_apart(const std::string& file) {
    Avi avi;
    std::vector<Chunk> index;
    for (const Chunk& c : children(file, 12, file.size())) {
        const std::string type = c.data.substr(0, 4);
        if (c.id == "LIST" && type == "hdrl") avi.header = children(c.data, 4, c.data.size());
        if (c.id == "LIST" && type == "movi") avi.movi = children(c.data, 4, c.data.size());
        if (c.id == "idx1")
            for (size_t e = 0; e + 16 <= c.data.size(); e += 16)
                index.push_back({"", "", (get32(c.data, e + 4) & 0x10) != 0});
    }
    for (size_t i = 0; i < avi.movi.size() && i < index.size(); ++i) avi.movi[i].key = index[i].key;
    return avi;
}

enum class Index { Whole, Half, None };
struct Layout {
    Index idx1 = Index::Whole;
    bool odml = false;   // an OpenDML 'indx' in each stream header, pointing at 'ix##' chunks in movi
    std::string fourcc;  // the video's FourCC in place of ffmpeg's
};

// The film put together again: ffmpeg's stream headers (their JUNK is the room it keeps for
// an OpenDML index), the movi chunks and the indexes the layout asks for.
std::string put_together(const Avi& avi, const Layout& layout) {
    struct Stream {
        std::string tag;      // "00dc", "01wb"
        uint64_t ixAt = 0;    // where its ix## chunk starts in the file
        uint32_t ixSize = 0;  // that chunk's size with its header
        uint32_t count = 0;
    };
    std::vector<Stream> streams;
    for (const Chunk& c : avi.movi)
        if (std::none_of(streams.begin(), streams.end(), [&](const Stream& s) { return s.tag == c.id; }))
            streams.push_back({c.id});
    for (Stream& s : streams)
        s.count =
            uint32_t(std::count_if(avi.movi.begin(), avi.movi.end(), [&](const Chunk& c) { return c.id == s.tag; }));
    auto header = [&] {
        std::string body;
        size_t number = 0;
        for (const Chunk& c : avi.header) {
            if (c.id != "LIST" || c.data.substr(0, 4) != "strl") {
                body += chunk(c.id, c.data);
                continue;
            }
            const std::string tag = (number < 10 ? "0" : "") + std::to_string(number);
            ++number;
            std::string strl;
            bool video = false;
            for (Chunk s : children(c.data, 4, c.data.size())) {
                if (s.id == "strh") video = s.data.substr(0, 4) == "vids";
                if (video && !layout.fourcc.empty() && s.id == "strh") s.data.replace(4, 4, layout.fourcc);
                if (video && !layout.fourcc.empty() && s.id == "strf") s.data.replace(16, 4, layout.fourcc);
                auto stream = std::find_if(streams.begin(), streams.end(),
                                           [&](const Stream& st) { return st.tag.substr(0, 2) == tag; });
                if (layout.odml && s.id == "JUNK" && stream != streams.end()) {
                    s.id = "indx";  // a super index of one standard index
                    s.data = le(4, 2) + le(0, 1) + le(0, 1) + le(1, 4) + stream->tag + std::string(12, '\0') +
                             le(stream->ixAt, 8) + le(stream->ixSize, 4) + le(stream->count, 4);
                }
                strl += chunk(s.id, s.data);
            }
            body += list("strl", strl);
        }
        return list("hdrl", body);
    };
    const size_t moviAt = 12 + header().size();  // the index entries do not change its size
    std::string movi, idx1;
    std::vector<std::string> entries(streams.size());
    size_t at = moviAt + 12;
    for (const Chunk& c : avi.movi) {
        const uint32_t flags = c.key ? 0x10 : 0;
        idx1 += c.id + le(flags, 4) + le(at - (moviAt + 8), 4) + le(c.data.size(), 4);
        for (size_t s = 0; s < streams.size(); ++s)
            if (streams[s].tag == c.id) entries[s] += le(at + 8, 4) + le(c.data.size() | (c.key ? 0 : 0x80000000u), 4);
        const std::string bytes = chunk(c.id, c.data);
        movi += bytes;
        at += bytes.size();
    }
    if (layout.odml)
        for (size_t s = 0; s < streams.size(); ++s) {
            const std::string ix =
                chunk("ix" + streams[s].tag.substr(0, 2), le(2, 2) + le(0, 1) + le(1, 1) + le(streams[s].count, 4) +
                                                              streams[s].tag + le(0, 8) + le(0, 4) + entries[s]);
            streams[s].ixAt = at;
            streams[s].ixSize = uint32_t(ix.size());
            movi += ix;
            at += ix.size();
        }
    std::string body = header() + list("movi", movi);
    if (layout.idx1 == Index::Half) idx1.resize(idx1.size() / 32 * 16);
    if (layout.idx1 != Index::None) body += chunk("idx1", idx1);
    return "RIFF" + le(body.size() + 4, 4) + "AVI " + body;
}

// A camera's MJPEG frame: the standard Huffman tables are left out (no DHT segment).
std::string without_huffman_tables(const std::string& jpeg) {
    std::string out = jpeg.substr(0, 2);
    size_t at = 2;
    while (at + 4 <= jpeg.size()) {
        const auto marker = static_cast<unsigned char>(jpeg[at + 1]);
        if (marker == 0xDA) return out + jpeg.substr(at);  // the scan runs to the end
        const size_t length =
            size_t(static_cast<unsigned char>(jpeg[at + 2])) << 8 | static_cast<unsigned char>(jpeg[at + 3]);
        if (marker != 0xC4) out += jpeg.substr(at, 2 + length);
        at += 2 + length;
    }
    return out;
}

// MPEG-4 Part 2 as DivX 5 and XviD store B-frames, "packed": the P-frame that follows them
// in decoding order shares a chunk with the first, the others follow alone, and a
// not-coded VOP (N-VOP) fills the slot left over; the VOL's user data says "p" for packed,
// or (as some writers leave it) nothing at all.
int vop_type(const std::string& frame) {
    const size_t at = frame.find(std::string("\0\0\1\xB6", 4));
    return at == std::string::npos ? -1 : static_cast<unsigned char>(frame[at + 4]) >> 6;
}
constexpr int kBVop = 2;
// ffmpeg gives the VOL its frame rate's time base: 30000 or 60000 ticks a second, a VOP
// time increment of 15 or 16 bits.
std::string not_coded_vop(const std::string& pFrame, int incrementBits) {
    const size_t at = pFrame.find(std::string("\0\0\1\xB6", 4)) + 4;
    std::string bits;
    for (size_t i = at; i < at + 8 && i < pFrame.size(); ++i)
        for (int b = 7; b >= 0; --b) bits += (static_cast<unsigned char>(pFrame[i]) >> b & 1) ? '1' : '0';
    size_t n = 2;  // coding type, then modulo_time_base: ones ended by a zero
    while (bits[n] == '1') ++n;
    n += 1 + 1 + size_t(incrementBits) + 1;           // its zero, a marker, the increment, a marker
    std::string out = bits.substr(0, n) + "0" + "0";  // vop_coded 0, then stuffing
    while (out.size() % 8) out += '1';
    std::string vop("\0\0\1\xB6", 4);
    for (size_t i = 0; i < out.size(); i += 8) vop += char(std::stoi(out.substr(i, 8), nullptr, 2));
    return vop;
}
std::string divx_user_data(const std::string& frame) {
    const size_t at = frame.find(std::string("\0\0\1\xB2", 4));
    if (at == std::string::npos) return frame;
    const size_t next = frame.find(std::string("\0\0\1", 3), at + 4);
    return frame.substr(0, at) + std::string("\0\0\1\xB2", 4) + "DivX503b1393p" + frame.substr(next);
}
void pack_b_frames(Avi& avi, int incrementBits, bool marked = true) {
    std::vector<Chunk*> video;
    for (Chunk& c : avi.movi)
        if (c.id == "00dc") video.push_back(&c);
    std::vector<std::string> packed;
    for (size_t i = 0; i < video.size();) {
        const std::string& frame = video[i]->data;
        size_t j = i + 1;
        while (j < video.size() && vop_type(video[j]->data) == kBVop) ++j;
        if (vop_type(frame) == kBVop || j == i + 1) {
            packed.push_back(frame);
            ++i;
            continue;
        }
        packed.push_back(frame + video[i + 1]->data);
        for (size_t b = i + 2; b < j; ++b) packed.push_back(video[b]->data);
        packed.push_back(not_coded_vop(frame, incrementBits));
        i = j;
    }
    ASSERT_EQ(packed.size(), video.size());
    for (size_t i = 0; i < video.size(); ++i) video[i]->data = marked ? divx_user_data(packed[i]) : packed[i];
}

class CameraFilms : public tram::test::TempFolder {
protected:
    CameraFilms() : TempFolder("camera-films") {}
    void SetUp() override {
        TempFolder::SetUp();
        for (const char* tool : {"ffmpeg", "ffprobe"})
            if (!tram::test::have_program(tool)) GTEST_SKIP() << tool << " is not installed";
        fs::create_directories(root / "out");
    }
    static void ok(const std::vector<std::string>& argv) {
        const ProgramRun r = run_program(argv);
        ASSERT_EQ(r.status, 0) << argv[0] << ": " << r.err;
    }
    // An ffmpeg film with a PCM soundtrack interleaved: the video encoder's options given.
    // Its colours turn from frame to frame, so that no frame looks like its neighbours.
    Avi film(const std::string& name, const std::string& rate, const std::string& seconds,
             const std::vector<std::string>& video) {
        std::vector<std::string> argv{"ffmpeg",
                                      "-nostdin",
                                      "-v",
                                      "error",
                                      "-y",
                                      "-f",
                                      "lavfi",
                                      "-i",
                                      "testsrc=size=160x120:rate=" + rate + ":duration=" + seconds + ",hue=h=n*50",
                                      "-f",
                                      "lavfi",
                                      "-i",
                                      "sine=frequency=440:sample_rate=22050:duration=" + seconds};
        argv.insert(argv.end(), video.begin(), video.end());
        for (const char* a : {"-c:a", "pcm_s16le"}) argv.push_back(a);
        argv.push_back(at(name));
        ok(argv);
        return take_apart(tram::test::read_file(at(name)));
    }
    Avi mjpeg_film() {
        // The encoder's own tables are the standard ones, so frames without them still decode.
        Avi avi = film("mjpeg.avi", "30000/1001", "2", {"-c:v", "mjpeg", "-huffman", "default", "-q:v", "5"});
        for (Chunk& c : avi.movi)
            if (c.id == "00dc") c.data = without_huffman_tables(c.data);
        return avi;
    }
    Avi packed_film(const std::string& name, const std::string& rate, const std::string& seconds, int bFrames,
                    int incrementBits) {
        Avi avi = film(name, rate, seconds,
                       {"-c:v", "mpeg4", "-bf", std::to_string(bFrames), "-g", "30", "-q:v", "5", "-vtag", "DX50"});
        pack_b_frames(avi, incrementBits);
        return avi;
    }
    // The pictures ffprobe decodes from the film's video.
    int decoded_by_ffprobe(const std::string& file) {
        const ProgramRun r = run_program({"ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0",
                                          "-show_entries", "stream=nb_read_frames", "-of", "csv=p=0", file});
        return r.status == 0 ? std::atoi(r.out.c_str()) : -1;
    }
    ProgramRun batch(const std::string& to, const std::string& source) {
        return run_program({kBatch, "--to", to, "--out", (root / "out").string(), "--on-exists", "overwrite", source},
                           600);
    }
    int pictures_named(const std::string& base) const {
        int n = 0;
        for (const auto& e : fs::directory_iterator(root / "out"))
            if (e.path().stem().string().rfind(base, 0) == 0 && e.path().extension() == ".png") ++n;
        return n;
    }
    std::string out(const std::string& name) const { return (root / "out" / name).string(); }
};

// Every layout: the frames as PNG, as many as ffprobe decodes, said to be whole; the MPEG
// target holds the same number of pictures and the soundtrack.
TEST_F(CameraFilms, EveryFrameOfEachLayoutIsWritten) {
    const Avi mjpeg = mjpeg_film();
    const Avi packed = packed_film("mpeg4.avi", "30000/1001", "2", 2, 15);
    const struct {
        const char* name;
        const Avi& avi;
        Layout layout;
        size_t cut = 0;  // bytes missing at the end (of idx1: every frame is there)
    } kCases[] = {
        {"mjpeg", mjpeg, {Index::Whole, false, ""}},
        {"mjpeg-half-idx1", mjpeg, {Index::Half, false, ""}},
        {"mjpeg-idx1-cut-off", mjpeg, {Index::Whole, false, ""}, 100},
        {"mjpeg-no-idx1", mjpeg, {Index::None, false, ""}},
        {"mjpeg-odml", mjpeg, {Index::Whole, true, ""}},
        {"mjpeg-odml-only", mjpeg, {Index::None, true, ""}},
        {"divx", packed, {Index::Whole, false, "DX50"}},
        {"xvid", packed, {Index::Whole, false, "XVID"}},
        {"xvid-no-idx1", packed, {Index::None, false, "XVID"}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string source = at(std::string(c.name) + ".avi");
        const std::string bytes = put_together(c.avi, c.layout);
        tram::test::write_file(source, bytes.substr(0, bytes.size() - c.cut));
        ASSERT_EQ(decoded_by_ffprobe(source), 60);  // 2 s at 29.97: the film holds 60 frames
        const ProgramRun r = batch("PNG", source);
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        EXPECT_NE(r.out.find("(60 files): ok"), std::string::npos) << r.out;
        EXPECT_EQ(pictures_named(c.name), 60);
        EXPECT_EQ(tram::test::identify(out(std::string(c.name) + "0059.png"), "%m %w %h"), "PNG 160 120");

        const ProgramRun m = batch("MPG", source);
        ASSERT_EQ(m.status, 0) << m.out << m.err;
        EXPECT_NE(m.out.find(".mpg: ok"), std::string::npos) << m.out;
        const std::string mpg = out(std::string(c.name) + ".mpg");
        EXPECT_EQ(decoded_by_ffprobe(mpg), 60);
        const ProgramRun sound = run_program({"ffprobe", "-v", "error", "-select_streams", "a:0", "-show_entries",
                                              "stream=codec_name,duration", "-of", "csv=p=0", mpg});
        EXPECT_EQ(sound.out.substr(0, 4), "mp2,") << sound.out;
        EXPECT_NEAR(std::atof(sound.out.c_str() + 4), 2.0, 0.1) << sound.out;
        for (const auto& e : fs::directory_iterator(root / "out")) fs::remove(e.path());
    }
}

// Packed B-frames come out in the order they are shown: each written frame is ffmpeg's
// picture of the same number in the film before it was packed, not its neighbour's. Without
// the mark, ffmpeg's decoder alone (as ffprobe counts) loses the B-frames packed with P-frames.
TEST_F(CameraFilms, PackedBFramesComeOutInTheirOrder) {
    Avi plain = film("plain.avi", "30000/1001", "1", {"-c:v", "mpeg4", "-bf", "2", "-g", "30", "-q:v", "5"});
    ok({"ffmpeg", "-nostdin", "-v", "error", "-y", "-i", at("plain.avi"), "-fps_mode", "passthrough",
        at("plain%04d.png")});  // one a frame, from 1
    for (bool marked : {true, false}) {
        SCOPED_TRACE(marked ? "marked" : "unmarked");
        Avi packed = plain;
        pack_b_frames(packed, 15, marked);
        const std::string name = marked ? "marked" : "unmarked";
        tram::test::write_file(at(name + ".avi"), put_together(packed, {Index::Whole, false, "XVID"}));
        if (!marked) EXPECT_LT(decoded_by_ffprobe(at(name + ".avi")), 30);
        ASSERT_EQ(batch("PNG", at(name + ".avi")).status, 0);
        ASSERT_EQ(pictures_named(name), 30);
        auto psnr = [&](int ours, int theirs) {
            char a[32], b[32];
            std::snprintf(a, sizeof a, "%04d.png", ours);
            std::snprintf(b, sizeof b, "plain%04d.png", theirs + 1);
            const ProgramRun r = run_program({"compare", "-metric", "PSNR", out(name + a), at(b), "null:"});
            return r.err == "inf" ? 100.0 : std::atof(r.err.c_str());
        };
        for (int frame : {1, 2, 3, 4, 14, 29}) {
            SCOPED_TRACE(frame);
            const double same = psnr(frame, frame);
            EXPECT_GT(same, 35);
            EXPECT_GT(same, psnr(frame, frame - 1) + 5);
        }
    }
}

// A recording broken off is written as far as it goes, and the line says the rest is missing:
// cut inside a frame with no index, cut at a chunk's end, an OpenDML film cut in half. The
// MPEG target says so too.
TEST_F(CameraFilms, ACutFilmIsWrittenAsFarAsItGoesAndSaysSo) {
    const Avi mjpeg = mjpeg_film();
    const std::string whole = put_together(mjpeg, {Index::None, false, ""});
    // The film up to the end of its 40th frame's chunk, under the header of the whole.
    Avi first = mjpeg;
    size_t videoSeen = 0;
    for (size_t i = 0; i < first.movi.size(); ++i)
        if (first.movi[i].id == "00dc" && ++videoSeen == 40) {
            first.movi.resize(i + 1);
            break;
        }
    const std::string atBoundary = whole.substr(0, put_together(first, {Index::None, false, ""}).size());
    const std::string odml = put_together(mjpeg, {Index::None, true, ""});
    const struct {
        const char* name;
        std::string bytes;
    } kCases[] = {
        {"cut", whole.substr(0, whole.size() * 2 / 3)},
        {"boundary", atBoundary},
        {"odml-cut", odml.substr(0, odml.size() / 2)},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string source = at(std::string(c.name) + ".avi");
        tram::test::write_file(source, c.bytes);
        const int frames = decoded_by_ffprobe(source);
        ASSERT_GT(frames, 10);
        ASSERT_LT(frames, 60);
        const ProgramRun r = batch("PNG", source);
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        EXPECT_EQ(pictures_named(c.name), frames);
        const std::string says = "the file is cut short: it ends after frame " + std::to_string(frames) + " of the 60";
        EXPECT_NE(r.out.find("written with warnings"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find(says), std::string::npos) << r.out;
        const ProgramRun m = batch("MPG", source);
        ASSERT_EQ(m.status, 0) << m.out << m.err;
        EXPECT_NE(m.out.find(says), std::string::npos) << m.out;
        EXPECT_EQ(decoded_by_ffprobe(out(std::string(c.name) + ".mpg")), frames);
    }
}

// A film of half a minute at 59.94 frames a second, B-frames packed under XviD without the
// mark: every one of the frames ffmpeg wrote is written (not the half that a decoder alone
// gives), in one pass.
TEST_F(CameraFilms, AHalfMinuteFilmGivesEveryFrame) {
    Avi avi = film("long.avi", "60000/1001", "31.3",
                   {"-c:v", "mpeg4", "-bf", "1", "-g", "60", "-q:v", "8", "-vtag", "XVID", "-s", "64x48"});
    const int frames = decoded_by_ffprobe(at("long.avi"));
    ASSERT_GT(frames, 1870);
    pack_b_frames(avi, 16, false);
    tram::test::write_file(at("long-packed.avi"), put_together(avi, {Index::Whole, false, "XVID"}));
    const ProgramRun r = batch("PNG", at("long-packed.avi"));
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("(" + std::to_string(frames) + " files): ok"), std::string::npos) << r.out;
    EXPECT_EQ(pictures_named("long-packed"), frames);
}

}  // namespace
