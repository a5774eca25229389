#pragma once
// A VideoCompanions for route tests: records every call; the decoder writes tiny frame
// files, the imaging conversion copies its source to its target.
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "companions/common/paths.h"
#include "convert/routes/route_video_args.h"
#include "convert/routes/route_video_companions.h"

namespace tram::test {

class RecordingVideo : public VideoCompanions {
public:
    struct Imaging {
        std::string source, target;
        std::vector<std::string> selection;  // the SelectionList during the call
        bool singleTarget;
    };

    CountResult decodeMpeg(const std::string& mpeg, const std::string& folder, ProgressWindow* progress) override {
        decodes.push_back({folder, mpeg});
        decodeProgress = progress;
        for (int n = 0; writeFrames && n < frames; ++n)
            std::ofstream(decoded_frame_path(folder, n)) << "P6\n1 1\n255\nabc";
        return {frames, frames > 0 ? "" : "no picture in it"};
    }
    WriteResult aviToMpeg(const std::string& avi, const std::string& target,
                          const tmavi::AviOptions& options) override {
        aviCalls.push_back({avi, target});
        aviOptions.push_back(options);
        return finish(target);
    }
    WriteResult aviSoundtrack(const std::string& avi, const std::string& wav) override {
        soundtracks.push_back({avi, wav});
        return finish(wav);
    }
    WriteResult imaging(BatchState& state, const Settings&, BatchHost&, const std::string&, const std::string& source,
                        const std::string& target) override {
        imagings.push_back({source, target, state.selection.paths, state.singleTarget});
        if (failImaging.count(static_cast<int>(imagings.size()) - 1)) return WriteResult::failed("cannot write it");
        if (std::filesystem::exists(source))
            std::filesystem::copy_file(source, target, std::filesystem::copy_options::overwrite_existing);
        return WriteResult::written();
    }

    // Script.
    int frames = 3;
    bool writeFrames = true;
    int aviResult = 0;
    std::set<int> failImaging;  // call numbers, from 0

    // Record.
    std::vector<std::pair<std::string, std::string>> decodes, aviCalls, soundtracks;  // decodes: folder, film
    std::vector<tmavi::AviOptions> aviOptions;
    std::vector<Imaging> imagings;
    ProgressWindow* decodeProgress = nullptr;

private:
    WriteResult finish(const std::string& out) {
        if (aviResult != 0) return WriteResult::failed("bad AVI");
        std::ofstream(out) << "written";
        return WriteResult::written();
    }
};

}  // namespace tram::test
