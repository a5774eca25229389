#pragma once
// A SoundCompanions double: records every call and its arguments, answers with the
// scripted result and, when told to, writes the output file a library would write.
#include <fstream>
#include <string>
#include <vector>

#include "convert/route_sound_companions.h"

namespace tram::test {

class RecordingCompanions : public SoundCompanions {
public:
    struct Call {
        std::string op;
        std::vector<std::string> args;
        ProgressWindow* progress = nullptr;
    };

    int toWav(ProgressWindow* p, ArgVector& a) override {
        return answer({"toWAV", a.items(), p}, a[a.count() - 2]);
    }
    int convertSound(ArgVector& a) override { return answer({"sound", a.items()}, a[a.count() - 1]); }
    int modToMidi(const std::string& install, const std::string& mod, const std::string& midi) override {
        return answer({"modToMidi", {install, mod, midi}}, midi);
    }
    int j6sToUl(const std::string& j6s, const std::string& ul) override {
        return answer({"j6sToUl", {j6s, ul}}, ul);
    }
    int encodeMp3(ProgressWindow* main, ProgressWindow* bar, ArgVector& a) override {
        (void)main;
        return answer({"mp3", a.items(), bar}, a[a.count() - 1], 1, 0);  // Tmmp3: 1 = written
    }
    int encodeSound(ProgressWindow* bar, const std::string& source, const std::string& target,
                    const tmsound::EncodeOptions& o) override {
        encoded = o;
        return answer({"encode", {source, target}, bar}, target);
    }
    int carryTags(const std::string& source, const std::string& target) override {
        calls.push_back({"tags", {source, target}});
        return tagsOk ? 0 : 1;
    }
    std::vector<std::string> lastDropped() const override { return dropped; }
    int convertText(const std::string& source, const std::string& folder, int code) override {
        std::string base = source.substr(source.rfind('/') + 1);
        base = base.substr(0, base.rfind('.'));
        return answer({"text", {source, folder, std::to_string(code)}}, folder + "/" + base + ".txt");
    }
    std::string lastError() const override { return error; }

    // Script.
    bool ok = true;           // the library reports success
    bool writeOutput = true;  // and leaves its output file
    std::string error;
    std::vector<std::string> dropped;  // what the library names as left behind
    bool tagsOk = true;                // carrying the tags succeeds
    // Record.
    tmsound::EncodeOptions encoded;
    std::vector<Call> calls;

private:
    int answer(Call call, const std::string& output, int success = 0, int failure = 1) {
        calls.push_back(std::move(call));
        if (writeOutput && ok) std::ofstream(output) << "output";
        return ok ? success : failure;
    }
};

}  // namespace tram::test
