// Naming patterns (with fields read from real files), the size search, presets in the
// hive and in files, and the watched folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>

#include "catalogue/format_lists.h"
#include "convert/batch/batch_presets.h"
#include "convert/batch/batch_session.h"
#include "convert/batch/folder_watch.h"
#include "convert/batch/name_facts.h"
#include "convert/batch/name_pattern.h"
#include "convert/batch/size_target.h"
#include "platform/registry_hive.h"
#include "tests/support/files.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_folder.h"

namespace fs = std::filesystem;
using namespace tram;
using tram::test::run_program;

namespace {

class BatchSessionTest : public tram::test::TempFolder {
protected:
    BatchSessionTest() : TempFolder("batch") {}
};

std::string expand(const std::string& pattern, const std::string& source, int index, NameFacts facts = {}) {
    PatternedName n = expand_name_pattern(pattern, source, index, [&] { return facts; });
    return n.error.empty() ? n.relative : "error: " + n.error;
}

TEST(NamePattern, FieldsCountersAndFolders) {
    NameFacts facts;
    facts.width = 640;
    facts.height = 480;
    facts.artist = "AC/DC";
    facts.title = "..";
    facts.track = "07";
    struct Case {
        const char* pattern;
        int index;
        const char* name;
    } cases[] = {
        {"{name}", 0, "photo"},
        {"{n:3}_{name}", 11, "012_photo"},
        {"{n}", 11, "12"},
        {"{name}.{ext}", 0, "photo.png"},
        {"{w}x{h}", 0, "640x480"},
        // Values from a file never make folders or climb out of one.
        {"{artist}/{track} {title}", 0, "AC_DC/07 _"},
        {"{{{name}}}", 0, "{photo}"},
        // Empty folder names are dropped; a pattern ending in a folder takes the source's name.
        {"a//b/", 0, "a/b/photo"},
    };
    for (const auto& c : cases) EXPECT_EQ(expand(c.pattern, "/in/photo.png", c.index, facts), c.name) << c.pattern;
}

TEST(NamePattern, RefusedPatterns) {
    for (const char* p : {"", "/abs/{name}", "../{name}", "a/../{name}", "{nam}", "{name", "name}", "{n:0}", "{n:x}",
                          "{w:3}", "{date:}"})
        EXPECT_NE(name_pattern_error(p), "") << p;
    // ".." inside a longer name is a name.
    EXPECT_EQ(name_pattern_error("a..b/{name}"), "");
    EXPECT_TRUE(name_pattern_reads_files("{date}"));
    EXPECT_FALSE(name_pattern_reads_files("{n:2}-{name}"));
}

TEST_F(BatchSessionTest, FactsFromExifTagsAndTheFile) {
    const std::string jpg = at("shot.jpg"), mp3 = at("song.mp3"), plain = at("plain.png");
    ASSERT_EQ(run_program({"convert", "-size", "64x48", "xc:red", jpg}).status, 0);
    ASSERT_EQ(
        run_program({"exiftool", "-q", "-overwrite_original", "-DateTimeOriginal=2019:03:04 05:06:07", jpg}).status, 0);
    ASSERT_EQ(run_program({"convert", "-size", "20x10", "xc:blue", plain}).status, 0);
    ASSERT_EQ(run_program({"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "sine=d=0.2", "-metadata", "artist=Band",
                           "-metadata", "title=First", "-metadata", "track=3", "-id3v2_version", "3", mp3})
                  .status,
              0);
    auto name = [](const std::string& pattern, const std::string& source) {
        PatternedName n = patterned_target(pattern, "/out/x.jpg", "/out", source, 0);
        return n.error.empty() ? n.relative : n.error;
    };
    EXPECT_EQ(name("{date:%Y/%m-%d}_{w}x{h}", jpg), "/out/2019/03-04_64x48.jpg");
    EXPECT_EQ(name("{artist} - {track} {title}", mp3), "/out/Band - 03 First.jpg");
    // Without EXIF: the file's own time.
    fs::last_write_time(plain, fs::file_time_type::clock::now() - std::chrono::hours(24 * 400));
    const NameFacts facts = read_name_facts(plain);
    ASSERT_TRUE(facts.date);
    EXPECT_EQ(*facts.width, 20);
    EXPECT_LT(*facts.date, std::time(nullptr) - 24 * 3600 * 300);
}

TEST_F(BatchSessionTest, ThePlanIsWhatTheBatchNames) {
    BatchState state;
    for (const char* n : {"a.png", "b.gif"}) state.selection.paths.push_back(at(n));
    const auto& items = target_list_items(TargetKind::Image);
    const auto png =
        std::find_if(items.begin(), items.end(), [](const std::string& t) { return t.rfind("PNG", 0) == 0; });
    ASSERT_NE(png, items.end());
    state.targetList = {TargetKind::Image, static_cast<int>(png - items.begin()), *png};
    SessionOptions session;
    session.namePattern = "set/{n:2}-{name}";
    state.session = &session;
    Settings settings;
    const auto plan = plan_targets(state, settings, "/out");
    ASSERT_EQ(plan.size(), 2u);
    EXPECT_EQ(plan[0].target, "/out/set/01-a.png");
    EXPECT_EQ(plan[1].target, "/out/set/02-b.png");
}

TEST(SizeTarget, SizesAndTheQualityRow) {
    EXPECT_EQ(parse_size("300K"), 300000);
    EXPECT_EQ(parse_size("2mb"), 2000000);
    EXPECT_EQ(parse_size("1500"), 1500);
    for (const char* bad : {"", "K", "3.5K", "-3K", "300Q", "99999999999"}) EXPECT_FALSE(parse_size(bad)) << bad;
    EXPECT_NE(quality_option("/out/a.JPG"), nullptr);
    EXPECT_EQ(quality_option("/out/a.png"), nullptr);
}

// A writer whose file size falls with the quality as a photograph's does, and with the
// pixel count.
struct FakeWriter {
    std::string path;
    double scale = 1;
    std::map<int, int> writes;
    long long size(int q) const { return static_cast<long long>(400000 * std::exp((q - 85) / 25.0) * scale * scale); }
    SizeWriter writer() {
        return {[this](int q) -> std::optional<long long> {
                    ++writes[q];
                    std::ofstream(path, std::ios::binary | std::ios::trunc)
                        << std::string(static_cast<size_t>(size(q)), 'x');
                    return size(q);
                },
                [this](double f) {
                    scale *= f;
                    return true;
                }};
    }
};

TEST_F(BatchSessionTest, TheSearchFindsTheHighestQualityThatFits) {
    const QualityOption& jpeg = *quality_option("x.jpg");
    struct Case {
        long long max;
        int start;
    } cases[] = {{500000, 85}, {300000, 85}, {150000, 90}, {60000, 75}};
    for (const auto& c : cases) {
        FakeWriter w{at("t.jpg"), 1, {}};
        const SizeChoice choice = fit_to_size(w.path, c.max, c.start, jpeg, w.writer());
        // The answer by trying every quality.
        int best = 0;
        for (int q = jpeg.lowest; q <= c.start; ++q)
            if (w.size(q) <= c.max) best = q;
        SCOPED_TRACE(c.max);
        ASSERT_TRUE(choice.fits);
        EXPECT_EQ(choice.quality, best);
        EXPECT_EQ(choice.percent, 100);
        EXPECT_LE(choice.writes, 8);
        // The file left is the chosen one.
        EXPECT_EQ(static_cast<long long>(fs::file_size(w.path)), w.size(best));
        // A quality that fits from the start is never lowered.
        if (w.size(c.start) <= c.max) {
            EXPECT_EQ(choice.writes, 1);
        }
    }
}

TEST_F(BatchSessionTest, BelowTheLowestQualityThePictureShrinks) {
    const QualityOption& jpeg = *quality_option("x.jpg");
    FakeWriter w{at("t.jpg"), 1, {}};
    const SizeChoice choice = fit_to_size(w.path, 20000, 85, jpeg, w.writer());
    EXPECT_TRUE(choice.fits);
    EXPECT_EQ(choice.quality, jpeg.lowest);
    EXPECT_LT(choice.percent, 100);
    EXPECT_LE(static_cast<long long>(fs::file_size(w.path)), 20000);
    // A writer that cannot shrink leaves the smallest file and says it does not fit.
    FakeWriter stuck{at("u.jpg"), 1, {}};
    SizeWriter noShrink = stuck.writer();
    noShrink.shrink = {};
    const SizeChoice over = fit_to_size(stuck.path, 20000, 85, jpeg, noShrink);
    EXPECT_FALSE(over.fits);
    EXPECT_EQ(over.bytes, stuck.size(jpeg.lowest));
}

TEST_F(BatchSessionTest, PresetsLiveInAGroupOfTheirOwn) {
    const std::string file = at("user.reg");
    {
        HiveRegistry hive(file);
        long rc = 0;
        auto key = hive.create("Software\\Tramorine\\JPEG", &rc);
        key->setDword("quality", 85);
        key->close();
    }
    const std::string before = test::read_file(file);
    Preset web{"web small",   "JPG", {"JPEG/quality=80"}, 300000, {"--resize=1920x1920>", "--strip-metadata=all"},
               "{n:3}_{name}"};
    Preset other{"other", "PNG", {}, 0, {}, ""};
    {
        HiveRegistry hive(file);
        std::string error;
        ASSERT_TRUE(save_preset(hive, web, &error)) << error;
        ASSERT_TRUE(save_preset(hive, other, &error)) << error;
        // Saved again under another case: replaced, lines it lost gone.
        Preset shorter = web;
        shorter.name = "WEB SMALL";
        shorter.actions.clear();
        ASSERT_TRUE(save_preset(hive, shorter, &error)) << error;
    }
    HiveRegistry hive(file);
    EXPECT_EQ(preset_names(hive), (std::vector<std::string>{"web small", "other"}));
    std::optional<Preset> loaded = load_preset(hive, "Web Small");
    ASSERT_TRUE(loaded);
    Preset expected = web;
    expected.actions.clear();
    EXPECT_EQ(*loaded, expected);
    std::string error;
    ASSERT_TRUE(remove_preset(hive, "web small", &error));
    ASSERT_TRUE(remove_preset(hive, "other", &error));
    EXPECT_FALSE(remove_preset(hive, "other", &error));
    hive.removeTree("Software\\Tramorine\\Presets");
    // Every other byte of the hive is as it was.
    EXPECT_EQ(test::read_file(file), before);
}

TEST(PresetOptions, TakenByNameOrCaptionAndRefusedWhole) {
    Settings settings;
    settings.jpeg.quality = 75;
    std::string error;
    ASSERT_TRUE(apply_preset_options({"jpeg/QUALITY=40", "GIF/nbcolors=16"}, settings, &error)) << error;
    EXPECT_EQ(settings.jpeg.quality, 40u);
    EXPECT_EQ(settings.gif.nbcolors, 16u);
    // One refused option leaves every field as it was.
    for (const char* bad : {"JPEG/quality=500", "JPEG/nothing=1", "JPEG/quality=high"}) {
        EXPECT_FALSE(apply_preset_options({"GIF/nbcolors=2", bad}, settings, &error)) << bad;
        EXPECT_EQ(settings.gif.nbcolors, 16u) << bad;
    }
}

TEST(PresetFile, RoundTripAndRefusals) {
    const std::vector<Preset> presets = {{"a", "JPG", {"JPEG/quality=70"}, 50000, {"--flip"}, "{name}-small"},
                                         {"b", "", {}, 0, {}, ""}};
    std::string error;
    auto back = parse_presets_file(presets_file_text(presets), &error);
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(*back, presets);
    for (const char* bad : {"target=JPG\n", "[a]\ncolour=red\n", "[a]\nname=../x\n", "[a/b]\n", "[a]\nset=quality\n",
                            "[a]\naction=resize\n", "# nothing\n"})
        EXPECT_FALSE(parse_presets_file(bad, &error)) << bad;
}

TEST_F(BatchSessionTest, AWatchedFileIsTakenOnceItSettles) {
    using namespace std::chrono_literals;
    FolderWatch watch(root.string(), [](const std::string& p) { return p.ends_with(".png"); });
    const auto t0 = FolderWatch::Clock::now();
    std::ofstream(at("a.png")) << "1";
    std::ofstream(at(".partial.png")) << "1";
    std::ofstream(at("notes.txt")) << "1";
    EXPECT_TRUE(watch.poll(t0).empty());
    EXPECT_TRUE(watch.poll(t0 + 1500ms).empty());
    // Growing restarts the wait.
    std::ofstream(at("a.png"), std::ios::app) << "22";
    EXPECT_TRUE(watch.poll(t0 + 2100ms).empty());
    EXPECT_EQ(watch.poll(t0 + 4200ms), std::vector<std::string>{at("a.png")});
    EXPECT_TRUE(watch.poll(t0 + 9000ms).empty());  // once
    // Replaced after it was taken: taken again when it settles.
    std::ofstream(at("a.png"), std::ios::app) << "333";
    EXPECT_TRUE(watch.poll(t0 + 9100ms).empty());
    EXPECT_EQ(watch.poll(t0 + 11200ms).size(), 1u);
    watch.ignore(at("b.png"));
    std::ofstream(at("b.png")) << "1";
    watch.poll(t0 + 12000ms);
    EXPECT_TRUE(watch.poll(t0 + 15000ms).empty());
}

}  // namespace
