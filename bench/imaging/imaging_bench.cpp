// Converts a batch of 200 photographs (1024x768 PNG made here) to JPEG through
// imaging_convert and through plain MagickCore ReadImage/WriteImage, in one run, and
// prints both times and their ratio. Goal: the route's overhead stays under 5%.
// Usage: imaging_bench [count] [work folder]
#include <magick/MagickCore.h>

#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "convert/imaging.h"

namespace fs = std::filesystem;

namespace {

class QuietHost : public tram::BatchHost {
public:
    tram::BoxAnswer message(const std::string&, tram::BoxIcon, tram::BoxButtons, tram::BoxOwner) override {
        return tram::BoxAnswer::Ok;
    }
    tram::ExistsChoice askIfExists(const std::string&) override { return {}; }
    std::optional<std::string> askSingleTargetName() override { return std::nullopt; }
    std::optional<tram::WmfSize> askWmfSize() override { return std::nullopt; }
    tram::ProgressDialog& createProgress(tram::ProgressBars, int) override { std::abort(); }
    tram::ProgressDialog* progress() override { return nullptr; }
    void closeProgress() override {}
    tram::KeyPress pollKey() override { return tram::KeyPress::None; }
    tram::TargetListState targetList() const override { return {}; }
    void summary(const std::vector<tram::FileOutcome>&) override {}
};

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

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

double plain(const std::vector<std::string>& photos, const std::string& out) {
    auto start = std::chrono::steady_clock::now();
    for (const std::string& path : photos) {
        ExceptionInfo* e = AcquireExceptionInfo();
        ImageInfo* ii = AcquireImageInfo();
        std::snprintf(ii->filename, sizeof ii->filename, "%s", path.c_str());
        Image* image = ReadImage(ii, e);
        ii->quality = 75;
        image->quality = 75;  // the JPEG writer takes the image's quality first
        std::string target = out + "/" + fs::path(path).stem().string() + ".jpg";
        std::snprintf(image->filename, sizeof image->filename, "%s", target.c_str());
        std::snprintf(ii->filename, sizeof ii->filename, "%s", target.c_str());
        WriteImage(ii, image);
        DestroyImage(image);
        DestroyImageInfo(ii);
        DestroyExceptionInfo(e);
    }
    return seconds_since(start);
}

double route(const std::vector<std::string>& photos, const std::string& out) {
    tram::BatchState batch;
    tram::Settings settings;
    settings.jpeg.quality = 75;
    QuietHost host;
    batch.targetCode = 43;
    auto start = std::chrono::steady_clock::now();
    for (const std::string& path : photos) {
        batch.selection.paths = {path};
        tram::ImagingRoute r{batch, settings, host, out, nullptr, {}, {}};
        std::string target = out + "/" + fs::path(path).stem().string() + ".jpg";
        if (tram::imaging_convert(r, path, target, true) != 1) {
            std::fprintf(stderr, "%s: %s\n", path.c_str(), r.reason.c_str());
            std::exit(1);
        }
    }
    return seconds_since(start);
}

}  // namespace

int main(int argc, char** argv) {
    const int count = argc > 1 ? std::atoi(argv[1]) : 200;
    const fs::path work = argc > 2 ? fs::path(argv[2]) : fs::temp_directory_path() / "tramorine-imaging-bench";
    fs::remove_all(work);
    fs::create_directories(work / "in");
    fs::create_directories(work / "plain");
    fs::create_directories(work / "route");
    MagickCoreGenesis(argv[0], MagickFalse);
    std::vector<std::string> photos = make_photos((work / "in").string(), count);
    // Warm up both paths once, then alternate so that caches favour neither.
    plain({photos.front()}, (work / "plain").string());
    route({photos.front()}, (work / "route").string());
    double p = plain(photos, (work / "plain").string());
    double r = route(photos, (work / "route").string());
    p += plain(photos, (work / "plain").string());
    r += route(photos, (work / "route").string());
    std::printf("%d photographs 1024x768 PNG -> JPEG, two passes each\n", count);
    std::printf("plain MagickCore: %.3f s\n", p);
    std::printf("imaging_convert:  %.3f s\n", r);
    std::printf("ratio: %.3f (overhead %.1f%%, goal < 5%%)\n", r / p, (r / p - 1.0) * 100.0);
    if (std::getenv("TM_BENCH_KEEP") == nullptr) fs::remove_all(work);
    return r / p < 1.05 ? 0 : 2;
}
