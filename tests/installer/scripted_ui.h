#pragma once
#include <deque>
#include <string>
#include <vector>

#include "installer/install_actions.h"

namespace tram::test {

// Records what the installation shows; answers copy errors and floppy questions from
// queues (then "Ignorer" and OK).
struct ScriptedUi : install::InstallUi {
    std::vector<std::string> froms, tos, errors, floppies, told, noted;
    std::deque<bool> ignore, floppyOk;

    void status(const std::string& from, const std::string& to) override {
        froms.push_back(from);
        tos.push_back(to);
    }
    bool copy_error(const std::string& text) override {
        errors.push_back(text);
        if (ignore.empty()) return true;
        const bool a = ignore.front();
        ignore.pop_front();
        return a;
    }
    bool floppy(const std::string& q) override {
        floppies.push_back(q);
        if (floppyOk.empty()) return true;
        const bool a = floppyOk.front();
        floppyOk.pop_front();
        return a;
    }
    void tell(const std::string& text) override { told.push_back(text); }
    void note(const std::string& text) override { noted.push_back(text); }
};

}  // namespace tram::test
