// Whole batches to the bitmap library's targets from the sources other companions read:
// Tmgraphc and Tmhpgl pictures, Tmmisc pictures and metafiles, FLC frames. Each target is
// read back by netpbm's own readers.
#include "bitmap_files.h"
#include "catalogue/format_lists.h"
#include "convert/batch/driver.h"
#include "misc_builders.h"
#include "scripted_host.h"

namespace bitmaptest {
namespace {

using tram::FileOutcome;
using tram::FileStatus;

class BitmapChain : public Folder {
protected:
    void SetUp() override {
        Folder::SetUp();
        settings.hpgl.dpi = 75;
        settings.iff.compress = 1;
        // The user's BMP options, which the intermediates must neither take nor change.
        settings.bmp = {16, 1, 100, 50};
    }
    tram::BatchResult convert(const std::vector<std::string>& sources, const std::string& target) {
        state = {};
        state.selection.paths = sources;
        const auto& items = tram::target_list_items(tram::TargetKind::Image);
        int index = 0;
        while (size_t(index) < items.size() && items[size_t(index)].rfind(target, 0) != 0) ++index;
        EXPECT_LT(size_t(index), items.size()) << target;
        host.list = {tram::TargetKind::Image, index, items[size_t(index)]};
        return tram::convert_batch(state, settings, host, "", (root / "out").string());
    }
    FileOutcome convert_one(const std::string& source, const std::string& target) {
        tram::BatchResult r = convert({source}, target);
        EXPECT_EQ(r.files.size(), 1u);
        return r.files.empty() ? FileOutcome{} : r.files[0];
    }
    // The target read back by a netpbm reader, as a PPM in the test folder.
    std::string read_back(const std::string& reader, const std::string& target) {
        const std::string ppm = at(fs::path(target).filename().string() + ".ppm");
        EXPECT_TRUE(netpbm_to(reader, target, ppm)) << reader << " " << target;
        return ppm;
    }
    std::string pixel(const std::string& path, int x, int y) { return misctest::pixel(path, x, y); }

    tram::BatchState state;
    tram::Settings settings;
    tram::test::ScriptedHost host;
};

TEST_F(BitmapChain, LegacySourcesReachTheBitmapTargets) {
    // A Degas picture and an HPGL drawing, each made by an independent writer.
    const std::string ppm = picture("made.ppm", 320, 200, {"-colors", "8"});  // Degas holds 16 colours
    ASSERT_TRUE(netpbm_to("ppmtopi1", ppm, at("degas.pi1")));
    ASSERT_TRUE(netpbm_to("pi1toppm", at("degas.pi1"), at("degas.ppm")));
    misctest::write_bytes(at("plot.hgl"), "IN;SP1;PU0,0;PD1016,0,1016,508,0,508,0,0;PU;SP0;");  // 1 x 0.5 inch

    FileOutcome iff = convert_one(at("degas.pi1"), "IFF");
    ASSERT_EQ(iff.status, FileStatus::Written) << iff.reason;
    // pi1toppm gives 3-bit levels (maxval 7); the IFF holds them as 8-bit ones.
    EXPECT_EQ(differing_pixels(read_back("ilbmtoppm", out("degas.iff")), at("degas.ppm"), "1%"), 0);
    // Two colours for GEM IMG: the intermediate takes the target's depth.
    FileOutcome img = convert_one(at("degas.pi1"), "IMG");
    ASSERT_EQ(img.status, FileStatus::Written) << img.reason;
    EXPECT_EQ(identify(read_back("gemtopnm", out("degas.img"))), "PBM 320 200");

    FileOutcome lbm = convert_one(at("plot.hgl"), "LBM");
    ASSERT_EQ(lbm.status, FileStatus::Written) << lbm.reason;
    int w = 0, h = 0;
    std::sscanf(identify(read_back("ilbmtoppm", out("plot.lbm"))).c_str(), "PPM %d %d", &w, &h);
    EXPECT_NEAR(w, 75, 8);
    EXPECT_NEAR(h, 38, 8);

    EXPECT_EQ(settings.bmp.nbcolors, 16u);
    EXPECT_EQ(settings.bmp.width, 100u);
    EXPECT_TRUE(host.messages.empty()) << host.messages[0].text;
}

TEST_F(BitmapChain, TmmiscSourcesAndMetafilesReachTheBitmapTargets) {
    // An Atari NEOchrome screen of colour 1 (red) everywhere, and metafiles whose left
    // half is red on white.
    std::string neo(4, '\0');
    for (int i = 0; i < 16; ++i) neo += std::string{char(i == 1 ? 0x07 : 0), '\0'};
    neo.resize(128, '\0');
    std::string screen(32000, '\0');
    for (size_t g = 0; g < screen.size(); g += 8) screen[g] = screen[g + 1] = char(0xFF);
    misctest::write_bytes(at("atari.neo"), neo + screen);
    misctest::write_bytes(at("card.emf"), misctest::red_left_half_emf(79, 39));
    misctest::write_bytes(at("plan.wmf"), misctest::red_left_half_wmf());
    host.wmfSize = tram::WmfSize{60, 30};

    tram::BatchResult r = convert({at("atari.neo"), at("card.emf"), at("plan.wmf")}, "IFF");
    ASSERT_EQ(r.files.size(), 3u);
    for (const auto& f : r.files) EXPECT_EQ(f.status, FileStatus::Written) << f.source << ": " << f.reason;
    const std::string atari = read_back("ilbmtoppm", out("atari.iff"));
    EXPECT_EQ(identify(atari), "PPM 320 200");
    EXPECT_EQ(pixel(atari, 10, 10), "255,0,0");
    const std::string card = read_back("ilbmtoppm", out("card.iff"));
    EXPECT_EQ(identify(card), "PPM 80 40");
    EXPECT_EQ(pixel(card, 10, 20), "255,0,0");
    EXPECT_EQ(pixel(card, 70, 20), "255,255,255");
    const std::string plan = read_back("ilbmtoppm", out("plan.iff"));
    EXPECT_EQ(identify(plan), "PPM 60 30");
    EXPECT_EQ(pixel(plan, 10, 15), "255,0,0");
    EXPECT_EQ(pixel(plan, 50, 15), "255,255,255");

    // A source Tmmisc cannot read says so and writes nothing.
    misctest::write_bytes(at("drawing.awg"), "no Ability Draw file");
    FileOutcome awg = convert_one(at("drawing.awg"), "LBM");
    EXPECT_EQ(awg.status, FileStatus::NotWritten);
    EXPECT_NE(awg.reason.find("cannot read"), std::string::npos) << awg.reason;
    EXPECT_FALSE(fs::exists(out("drawing.lbm")));
}

TEST_F(BitmapChain, EveryFlcFrameBecomesANumberedTarget) {
    // Three frames of one grey level each (palette entry i is i, 0, 255 - i).
    std::string palette;
    misctest::put16(palette, 1);
    palette += std::string("\0\0", 2);
    for (int i = 0; i < 256; ++i) palette += std::string{char(i), char(0), char(255 - i)};
    std::vector<std::string> frames;
    for (int f = 0; f < 3; ++f) {
        std::vector<std::string> chunks;
        if (f == 0) chunks.push_back(misctest::sub_chunk(4, palette));
        chunks.push_back(misctest::sub_chunk(16, std::string(16 * 8, char(40 * f))));
        frames.push_back(misctest::frame_chunk(chunks));
    }
    misctest::write_bytes(at("spin.flc"), misctest::flc_file(0xAF12, 3, 16, 8, frames));
    host.createProgress(tram::ProgressBars::One, 1);

    FileOutcome o = convert_one(at("spin.flc"), "LBM");
    ASSERT_EQ(o.status, FileStatus::Written) << o.reason;
    // Frames 1 to n: the last frame is written too.
    EXPECT_EQ(written(), (std::vector<std::string>{"spin.0001.lbm", "spin.0002.lbm", "spin.0003.lbm"}));
    const char* colours[] = {"0,0,255", "40,0,215", "80,0,175"};
    for (int k = 1; k <= 3; ++k) {
        const std::string frame = read_back("ilbmtoppm", out("spin.000" + std::to_string(k) + ".lbm"));
        EXPECT_EQ(identify(frame), "PPM 16 8");
        EXPECT_EQ(pixel(frame, 3, 3), colours[k - 1]) << k;
    }
    // No frame picture is left behind.
    for (const auto& e : fs::recursive_directory_iterator(fs::temp_directory_path())) {
        const std::string name = e.path().filename().string();
        for (const char* frame : {"spin.0001.ppm", "spin.0003.ppm", "spin.0001.bmp", "spin.0003.bmp"})
            EXPECT_NE(name, frame) << e.path();
    }
}

}  // namespace
}  // namespace bitmaptest
