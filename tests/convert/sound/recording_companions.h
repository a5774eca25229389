#pragma once
// A SoundCompanions double: records every call and its arguments, answers with the
// scripted result and, when told to, writes the output file a library would write.
#include <fstream>
#include <string>
#include <vector>

#include "convert/routes/route_sound_companions.h"

namespace tram::test {

class RecordingCompanions : public SoundCompanions {
public:
    struct Call {
        std::string op;
        std::vector<std::string> args;
        ProgressWindow* progress = nullptr;
    };

    // The request as source, target, rate and channels (0 mixed, 1 stereo, 2 left, 3 right,
    // 4 the source's own).
    WriteResult toWav(ProgressWindow* p, const tmaudio::WavRequest& r) override {
        const std::vector<std::string> request{r.source, r.wav, std::to_string(r.rate),
                                               std::to_string(static_cast<int>(r.channels))};
        return result(answer({"toWAV", request, p}, r.wav));
    }
    tmsound::SoundResult convertSound(const tmsound::ConvertRequest& r) override {
        const bool done = answer({"sound", {r.source, r.target}}, r.target) == 0;
        return {done, done ? "" : error, done ? dropped : std::vector<std::string>{}, done ? warning : ""};
    }
    WriteResult modToMidi(const std::string& install, const std::string& mod, const std::string& midi) override {
        return result(answer({"modToMidi", {install, mod, midi}}, midi));
    }
    WriteResult j6sToUl(const std::string& j6s, const std::string& ul) override {
        return result(answer({"j6sToUl", {j6s, ul}}, ul));
    }
    tmmp3::Mp3Result encodeMp3(ProgressWindow* bar, const tmmp3::Mp3Request& r) override {
        mp3 = r;
        const bool done = answer({"mp3", {r.source, r.target}, bar}, r.target) == 0;
        return {done, done ? "" : error, done ? dropped : std::vector<std::string>{}, done ? warning : ""};
    }
    tmsound::SoundResult encodeSound(ProgressWindow* bar, const std::string& source, const std::string& target,
                                     const tmsound::EncodeOptions& o) override {
        encoded = o;
        const bool done = answer({"encode", {source, target}, bar}, target) == 0;
        return {done, done ? "" : error, done ? dropped : std::vector<std::string>{}, {}};
    }
    tmsound::SoundResult carryTags(const std::string& source, const std::string& target) override {
        calls.push_back({"tags", {source, target}});
        return {tagsOk, tagsOk ? "" : error, tagsOk ? dropped : std::vector<std::string>{}, {}};
    }
    WriteResult convertText(const std::string& source, const std::string& folder, tmtext::LineEnding ending) override {
        return result(answer({"text", {source, folder, std::to_string(static_cast<int>(ending))}},
                             tmtext::target_path(source, folder)));
    }

    // Script.
    bool ok = true;           // the library reports success
    bool writeOutput = true;  // and leaves its output file
    std::string error;
    std::vector<std::string> dropped;  // what the library names as left behind
    std::string warning;               // what a conversion names as passed over
    bool tagsOk = true;                // carrying the tags succeeds
    // Record.
    tmsound::EncodeOptions encoded;
    tmmp3::Mp3Request mp3;
    std::vector<Call> calls;

private:
    WriteResult result(int answered) const {
        return answered == 0 ? WriteResult::written() : WriteResult::failed(error);
    }
    int answer(Call call, const std::string& output, int success = 0, int failure = 1) {
        calls.push_back(std::move(call));
        if (writeOutput && ok) std::ofstream(output) << "output";
        return ok ? success : failure;
    }
};

}  // namespace tram::test
