#pragma once
// A VideoCompanions for route tests: records every call; the decoder writes tiny frame
// files, the imaging conversion copies its source to its target.
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "companions/common/paths.h"
#include "convert/route_video_args.h"
#include "convert/route_video_companions.h"

namespace tram::test {

class RecordingVideo : public VideoCompanions {
public:
    struct Imaging {
        std::string source, target;
        std::vector<std::string> selection;  // the SelectionList during the call
        bool singleTarget;
    };

    int decodeMpeg(const std::string& target, const std::string& mpeg, ProgressWindow* progress) override {
        decodes.push_back({target, mpeg});
        decodeProgress = progress;
        std::string folder = paths::folder_of(target);
        for (int n = 0; writeFrames && n < frames; ++n)
            std::ofstream(decoded_frame_path(folder, n)) << "P6\n1 1\n255\nabc";
        error = frames > 0 ? "" : "no picture in it";
        return frames;
    }
    int aviToMpeg(const std::string& avi, const std::string& target, ArgVector& args) override {
        aviCalls.push_back({avi, target});
        aviArgs.push_back(args.items());
        return finish(target);
    }
    int aviSoundtrack(const std::string& avi, const std::string& wav) override {
        soundtracks.push_back({avi, wav});
        return finish(wav);
    }
    int imaging(BatchState& state, const Settings&, BatchHost&, const std::string&,
                const std::string& source, const std::string& target) override {
        imagings.push_back({source, target, state.selection.paths, state.singleTarget});
        if (failImaging.count(static_cast<int>(imagings.size()) - 1)) {
            error = "cannot write it";
            return 0;
        }
        if (std::filesystem::exists(source))
            std::filesystem::copy_file(source, target, std::filesystem::copy_options::overwrite_existing);
        error.clear();
        return 1;
    }
    std::string lastError() const override { return error; }

    // Script.
    int frames = 3;
    bool writeFrames = true;
    int aviResult = 0;
    std::set<int> failImaging;  // call numbers, from 0

    // Record.
    std::vector<std::pair<std::string, std::string>> decodes, aviCalls, soundtracks;
    std::vector<std::vector<std::string>> aviArgs;
    std::vector<Imaging> imagings;
    ProgressWindow* decodeProgress = nullptr;
    std::string error;

private:
    int finish(const std::string& out) {
        if (aviResult == 0) std::ofstream(out) << "written";
        error = aviResult == 0 ? "" : "bad AVI";
        return aviResult;
    }
};

}  // namespace tram::test
