// Converts a batch of 200 photographs (1024x768 PNG made here) to JPEG through
// imaging_convert and through plain MagickCore ReadImage/WriteImage, in one run, and
// prints both times and their ratio. Goal: the route's overhead stays under 5%. Each round
// writes into new empty folders, as a batch writes new files: a target that replaces a file
// is flushed to the disk first, which plain MagickCore never does.
// Usage: imaging_bench [count] [work folder] [--passes P] [--warmups W]
#include <magick/MagickCore.h>

#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/harness/bench_harness.h"
#include "convert/routes/imaging.h"

namespace fs = std::filesystem;

namespace {

class QuietHost : public tram::BatchHost {
public:
    tram::BoxAnswer message(const std::string&, tram::BoxIcon, tram::BoxButtons, tram::BoxOwner) override {
        return tram::BoxAnswer::Ok;
    }
    tram::ExistsChoice askIfExists(const std::string&) override { return {}; }
    std::optional<std::string> askSingleTargetName() override { return std::nullopt; }
    std::optional<tram::WmfSize> askWmfSize(const tram::WmfSize&) override { return std::nullopt; }
    tram::ProgressDialog& createProgress(tram::ProgressBars, int) override { std::abort(); }
    tram::ProgressDialog* progress() override { return nullptr; }
    void closeProgress() override {}
    tram::KeyPress pollKey() override { return tram::KeyPress::None; }
    tram::TargetListState targetList() const override { return {}; }
    void summary(const std::vector<tram::FileOutcome>&) override {}
};

// One photograph-like picture: a fractal plasma with noise, written count times.
std::vector<std::string> make_photos(const std::string& folder, int count) {
    ExceptionInfo* e = AcquireExceptionInfo();
    ImageInfo* ii = AcquireImageInfo();
    CloneString(&ii->size, "1024x768");
    std::snprintf(ii->filename, sizeof ii->filename, "plasma:fractal");
    Image* photo = ReadImage(ii, e);
    if (photo == nullptr) {
        std::fprintf(stderr, "cannot make the photographs\n");
        std::exit(1);
    }
    Image* noisy = AddNoiseImage(photo, GaussianNoise, e);
    std::vector<std::string> paths;
    for (int i = 0; i < count; ++i) {
        std::string path = folder + "/photo" + std::to_string(i) + ".png";
        std::snprintf(noisy->filename, sizeof noisy->filename, "%s", path.c_str());
        WriteImage(ii, noisy);
        paths.push_back(path);
    }
    DestroyImage(noisy);
    DestroyImage(photo);
    DestroyImageInfo(ii);
    DestroyExceptionInfo(e);
    return paths;
}

bool plain(const std::vector<std::string>& photos, const std::string& out) {
    for (const std::string& path : photos) {
        ExceptionInfo* e = AcquireExceptionInfo();
        ImageInfo* ii = AcquireImageInfo();
        std::snprintf(ii->filename, sizeof ii->filename, "%s", path.c_str());
        Image* image = ReadImage(ii, e);
        if (image == nullptr) return false;
        ii->quality = 75;
        image->quality = 75;  // the JPEG writer takes the image's quality first
        std::string target = out + "/" + fs::path(path).stem().string() + ".jpg";
        std::snprintf(image->filename, sizeof image->filename, "%s", target.c_str());
        std::snprintf(ii->filename, sizeof ii->filename, "%s", target.c_str());
        const bool written = WriteImage(ii, image) == MagickTrue;
        DestroyImage(image);
        DestroyImageInfo(ii);
        DestroyExceptionInfo(e);
        if (!written) return false;
    }
    return true;
}

bool route(const std::vector<std::string>& photos, const std::string& out) {
    tram::BatchState batch;
    tram::Settings settings;
    settings.jpeg.quality = 75;
    QuietHost host;
    batch.targetCode = tram::target_code(tram::FormatId::Jpg);
    for (const std::string& path : photos) {
        batch.selection.paths = {path};
        tram::ImagingRoute r{batch, settings, host, out, nullptr, {}, {}};
        std::string target = out + "/" + fs::path(path).stem().string() + ".jpg";
        if (tram::imaging_convert(r, path, target, true) != 1) {
            std::fprintf(stderr, "%s: %s\n", path.c_str(), r.reason.c_str());
            return false;
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    tram::bench::Bench bench(
        "imaging_bench: photographs 1024x768 PNG -> JPEG q75, imaging_convert against plain MagickCore", argc, argv);
    const auto& rest = bench.rest();
    const int count = rest.size() > 0 ? std::atoi(rest[0].c_str()) : 200;
    const fs::path work = rest.size() > 1 ? fs::path(rest[1]) : fs::temp_directory_path() / "tramorine-imaging-bench";
    if (count < 1) return tram::bench::kNoVerdict;
    fs::remove_all(work);
    fs::create_directories(work / "in");
    MagickCoreGenesis(argv[0], MagickFalse);
    std::vector<std::string> photos = make_photos((work / "in").string(), count);
    std::printf("%d photographs\n", count);
    int rounds = 0;
    fs::path plainOut, routeOut;
    auto newFolder = [&](fs::path* out, const char* name) {
        *out = work / (name + std::to_string(++rounds));
        fs::create_directories(*out);
    };
    bench.add(
        "plain MagickCore", [&] { return tram::bench::timed([&] { return plain(photos, plainOut.string()); }); },
        [&] { newFolder(&plainOut, "plain"); });
    bench.add(
        "imaging_convert", [&] { return tram::bench::timed([&] { return route(photos, routeOut.string()); }); },
        [&] { newFolder(&routeOut, "route"); });
    if (bench.measure()) bench.ratio_at_most("imaging_convert", "plain MagickCore", 1.05, "overhead under 5%");
    if (std::getenv("TM_BENCH_KEEP") == nullptr) fs::remove_all(work);
    MagickCoreTerminus();
    return bench.exit_code();
}
