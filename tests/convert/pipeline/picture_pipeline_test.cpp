// The pipeline's plan for a JPEG source: decoded at the smallest DCT scale that still
// covers what the first resize needs, through the steps before it that only turn or cut
// in proportion; at full size whenever a step before it works in pixels. And the chain's
// steps as the command line and the window write them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "convert/routes/picture_pipeline.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_folder.h"

namespace tram::test {
namespace {

std::string step(const std::string& name, const std::string& value = {}) { return ops::encode_step({name, value, {}}); }

class PicturePipelineTest : public TempFolder {
protected:
    PicturePipelineTest() : TempFolder("pipeline") {}
    std::string picture(const std::string& name, const std::vector<std::string>& tags = {}) {
        ProgramRun r = run_program({"convert", "-size", "1600x1200", "xc:gray", at(name)});
        EXPECT_EQ(r.status, 0) << r.err;
        if (!tags.empty()) {
            std::vector<std::string> argv{"exiftool", "-q", "-overwrite_original"};
            argv.insert(argv.end(), tags.begin(), tags.end());
            argv.push_back(at(name));
            EXPECT_EQ(run_program(argv).status, 0);
        }
        return at(name);
    }
    std::string reduced(const std::string& source, const std::vector<std::string>& steps,
                        bool keepOrientation = false) {
        begin_picture_file();
        BatchState state;
        state.actions = steps;
        Settings settings;
        settings.root.keepOrientation = keepOrientation ? 1 : 0;
        PicturePipeline pipeline(state, settings);
        EXPECT_EQ(pipeline.error(), "");
        return pipeline.reducedSize(source);
    }
};

TEST_F(PicturePipelineTest, DecodeSizeFollowsTheFirstResize) {
    const std::string plain = picture("plain.jpg");
    const std::string turned = picture("turned.jpg", {"-Orientation#=6"});
    const std::string png = picture("plain.png");
    struct Case {
        const char* what;
        std::string source;
        std::vector<std::string> steps;
        const char* size;
        bool keepOrientation = false;
    };
    const Case cases[] = {
        {"an eighth", plain, {step("resize", "200x200")}, "200x150"},
        {"more than a half: full size", plain, {step("resize", "1000x1000")}, ""},
        {"only enlarge", plain, {step("resize", "3000x3000<")}, ""},
        {"upright before the box", turned, {step("resize", "150x200")}, "200x150"},
        {"kept as stored", turned, {step("resize", "150x200")}, "151x113", true},
        {"after a quarter turn", plain, {step("rotate", "90"), step("resize", "150x200")}, "200x150"},
        {"after an aspect crop", plain, {step("crop", "1:1"), step("resize", "100x100")}, "134x100"},
        {"after grey and metadata",
         plain,
         {step("grey"), step("strip-metadata", "all"), step("resize", "400x400")},
         "400x300"},
        // A quarter of a quarter read would be a sixteenth.
        {"a percent", plain, {step("resize", "25%")}, ""},
        {"an area", plain, {step("resize", "120000@")}, "400x300"},
        {"a box in pixels first", plain, {step("crop", "800x600+0+0"), step("resize", "100x100")}, ""},
        {"a canvas first", plain, {step("pad", "2000x2000"), step("resize", "100x100")}, ""},
        {"no resize", plain, {step("grey")}, ""},
        {"not a JPEG", png, {step("resize", "200x200")}, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(reduced(c.source, c.steps, c.keepOrientation), c.size) << c.what;
}

TEST_F(PicturePipelineTest, TheChainIsAppliedOncePerFile) {
    BatchState state;
    state.actions = {step("rotate", "90")};
    Settings settings;
    begin_picture_file();
    PicturePipeline first(state, settings);
    EXPECT_TRUE(first.active());
    first.finish();
    // A route reading the file's picture again (an intermediate) finds it done.
    EXPECT_FALSE(PicturePipeline(state, settings).active());
    begin_picture_file();
    EXPECT_TRUE(PicturePipeline(state, settings).active());

    state.actions = {step("nosuch")};
    EXPECT_NE(PicturePipeline(state, settings).error(), "");
    EXPECT_EQ(ops::decode_step(step("watermark", "a=b;c")).value().value, "a=b;c");
}

// A picture decoded by bands: what a first crop keeps and what a first resize lets it be
// averaged down to, of a 6000x4000 picture stored turned (6) for a library that holds 8 Mpixel.
TEST_F(PicturePipelineTest, BandPlanKeepsTheFirstBoxAndTwiceTheFirstResize) {
    struct Case {
        std::vector<std::string> steps;
        bool ok;
        const char* plan;  // box and reduced size ("" when refused)
    };
    const Case cases[] = {
        {{step("resize", "1000x1000")}, true, "0+0 4000x6000 -> 1334x2001"},
        // Filling a box: twice the larger factor, so both sides keep twice.
        {{step("resize", "1000x1000^")}, true, "0+0 4000x6000 -> 2000x3000"},
        {{step("crop", "1000x2000+100+200")}, true, "100+200 1000x2000 -> 1000x2000"},
        {{step("crop", "1000x2000+100+200"), step("resize", "100x100")}, true, "100+200 1000x2000 -> 100x200"},
        // Turns and greys scale with the picture: done on the smaller one.
        {{step("grey"), step("rotate", "90"), step("resize", "1000x1000")}, true, "0+0 4000x6000 -> 1334x2001"},
        // A percent would make less of a smaller picture; a canvas in pixels needs it whole.
        {{step("resize", "10%")}, false, ""},
        {{step("pad", "7000x7000"), step("resize", "100x100")}, false, ""},
        // Twice would be more than the library holds: as much as it does.
        {{step("resize", "3000x3000")}, true, "0+0 4000x6000 -> 2363x3544"},
        {{step("resize", "3600x3600")}, false, ""},
        {{step("crop", "5000x100+0+0")}, false, ""},
    };
    const auto holds = [](std::size_t w, std::size_t h) { return w * h <= (8u << 20); };
    for (const Case& c : cases) {
        BatchState state;
        state.actions = c.steps;
        Settings settings;
        const PicturePipeline::BandPlan plan =
            PicturePipeline::planFor(state, settings, {6000, 4000}, 6, 8u << 20, holds);
        EXPECT_EQ(plan.ok, c.ok) << c.steps.back() << ": " << plan.why;
        if (!plan.ok) {
            EXPECT_NE(plan.why.find("4000x6000"), std::string::npos) << plan.why;
            continue;
        }
        EXPECT_EQ(std::to_string(plan.boxX) + "+" + std::to_string(plan.boxY) + " " + std::to_string(plan.boxWidth) +
                      "x" + std::to_string(plan.boxHeight) + " -> " + std::to_string(plan.width) + "x" +
                      std::to_string(plan.height),
                  c.plan)
            << c.steps.back();
    }
}

}  // namespace
}  // namespace tram::test
