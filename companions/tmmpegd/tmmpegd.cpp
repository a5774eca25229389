// MPEG-1/2 video decoding to numbered PPM frames with libavformat/libavcodec.
#include "tmmpegd/tmmpegd.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "common/paths.h"
#include "common/temp_target.h"
#include "tmmpeg/avkit.h"

namespace tmmpegd {
namespace {

constexpr const char* kName = "Tmmpegd";

std::string frame_path(const std::string& folder, int n) {
    char name[32];
    std::snprintf(name, sizeof name, "Tramorine%04d.ppm", n);
    return folder + (folder.back() == '/' ? "" : "/") + name;
}

// Writes the decoded frames; on failure every frame written so far is removed again, so
// the caller finds either the whole series or nothing.
class FrameWriter {
public:
    FrameWriter(std::string folder, int width, int height)
        : folder_(std::move(folder)), scaler_(AV_PIX_FMT_RGB24, width, height) {}
    ~FrameWriter() {
        if (!done_)
            for (const auto& f : written_) std::remove(f.c_str());
    }

    bool write(const AVFrame* frame, std::string& error) {
        avkit::FramePtr rgb = scaler_.convert(frame);
        if (!rgb) {
            error = "cannot convert a decoded picture";
            return false;
        }
        std::string path = frame_path(folder_, count());
        tram::TempTarget temp(path, ".ppm");
        if (!temp.ok() || !avkit::write_ppm(temp.path(), rgb->width, rgb->height, rgb->data[0], rgb->linesize[0]) ||
            !temp.commit()) {
            error = "cannot write " + path;
            return false;
        }
        written_.push_back(path);
        return true;
    }
    int count() const { return static_cast<int>(written_.size()); }
    void keep() { done_ = true; }

private:
    std::string folder_;
    std::vector<std::string> written_;
    avkit::Scaler scaler_;
    bool done_ = false;
};

bool is_mpeg_video(AVCodecID id) { return id == AV_CODEC_ID_MPEG1VIDEO || id == AV_CODEC_ID_MPEG2VIDEO; }

int decode(const std::string& folder, const std::string& source, tram::ProgressWindow* progress) {
    std::string error;
    avkit::Input input;
    if (!input.open(source, error, avkit::kFilmDemuxers)) return avkit::report(kName, error), 0;
    int stream = input.open_decoder(AVMEDIA_TYPE_VIDEO, error);
    if (stream < 0) {
        avkit::report(kName, error.empty() ? source + " holds no video" : error);
        return 0;
    }
    if (!is_mpeg_video(input.stream(stream)->codecpar->codec_id)) {
        avkit::report(kName, source + " is not MPEG-1 or MPEG-2 video");
        return 0;
    }
    AVCodecContext* dec = input.decoder(stream);
    if (dec->width < 1 || dec->height < 1) return avkit::report(kName, source + ": no picture size"), 0;
    FrameWriter writer(folder.empty() ? "." : folder, dec->width, dec->height);
    int lastPercent = -1;
    auto sink = [&](int, AVFrame* frame) {
        // A sequence may change its picture size; the frames keep the size of the first.
        if (!writer.write(frame, error)) return false;
        int percent = static_cast<int>(std::lround(input.position() * 100));
        if (progress && percent != lastPercent) {
            progress->command(tram::kCmdFileProgress, percent);
            lastPercent = percent;
        }
        return true;
    };
    // A damaged picture costs that picture only; the rest of the film still decodes.
    if (!input.decode_all(sink, avkit::Input::OnBadPacket::Skip, error)) {
        avkit::report(kName, error);
        return 0;
    }
    if (writer.count() == 0) {
        avkit::report(kName, source + " holds no decodable picture");
        return 0;
    }
    if (progress && lastPercent != 100) progress->command(tram::kCmdFileProgress, 100);
    writer.keep();
    return writer.count();
}

}  // namespace

tram::CountResult mpeg_to_frames(const std::string& mpeg, const std::string& folder, tram::ProgressWindow* progress) {
    avkit::Diagnostics diagnostics;
    if (mpeg.empty()) return {0, "Tmmpegd: the call needs a film"};
    const int frames = decode(folder, mpeg, progress);
    return {frames, frames > 0 ? std::string() : diagnostics.message()};
}

}  // namespace tmmpegd
