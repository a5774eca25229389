// Animated GIF targets through tramorine-batch: the loop the written file carries, read
// back from its NETSCAPE2.0 block and with identify.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_folder.h"

namespace tram::test {
namespace {

namespace fs = std::filesystem;

const std::string kBatch = std::string(TM_BIN_DIR) + "/tramorine-batch";

// The loop count stored in the GIF's NETSCAPE2.0 block, -1 when there is none.
int netscape_loops(const std::string& gif) {
    const std::string bytes = read_file(gif);
    const size_t at = bytes.find("NETSCAPE2.0");
    if (at == std::string::npos || at + 15 > bytes.size()) return -1;
    return static_cast<unsigned char>(bytes[at + 13]) | static_cast<unsigned char>(bytes[at + 14]) << 8;
}

class Animation : public TempFolder {
protected:
    Animation() : TempFolder("animation") {}
};

// Endless, a count of times, or once: what reaches the written GIF.
TEST_F(Animation, LoopCountReachesTheGif) {
    if (!have_program("convert") || !have_program("identify")) GTEST_SKIP() << "ImageMagick's tools are not installed";
    std::vector<std::string> frames;
    for (const char* colour : {"red", "green", "blue"}) {
        frames.push_back(at(std::string(colour) + ".png"));
        ASSERT_EQ(run_program({"convert", "-size", "20x20", std::string("xc:") + colour, frames.back()}).status, 0);
    }
    struct Case {
        const char* loop;
        const char* count;
        int stored;              // the block's count; -1: no block
        const char* iterations;  // what identify says; nullptr: it names none
    } cases[] = {
        {"1", "0", 0, "0"},       // endless
        {"0", "3", 2, "3"},       // three times: twice more after the first
        {"0", "0", -1, nullptr},  // once: no loop block at all
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.loop) + "/" + c.count);
        std::vector<std::string> args = {kBatch,
                                         "--to",
                                         "GIF",
                                         "-o",
                                         at("out"),
                                         "--single",
                                         "anim.gif",
                                         "--on-exists",
                                         "overwrite",
                                         "--set",
                                         std::string("GIF/loop=") + c.loop,
                                         "--set",
                                         std::string("GIF/loopCount=") + c.count};
        args.insert(args.end(), frames.begin(), frames.end());
        ProgramRun r = run_program(args);
        ASSERT_EQ(r.status, 0) << r.err;
        const std::string gif = at("out/anim.gif");
        EXPECT_EQ(netscape_loops(gif), c.stored);
        const ProgramRun id = run_program({"identify", "-verbose", gif + "[0]"});
        if (c.iterations)
            EXPECT_NE(id.out.find(std::string("Iterations: ") + c.iterations + "\n"), std::string::npos);
        else
            EXPECT_EQ(id.out.find("Iterations:"), std::string::npos);
    }
}

}  // namespace
}  // namespace tram::test
