#pragma once
// Operation steps from switches, as the command line takes them and presets store them:
// --NAME [VALUE] adds a step; --NAME-KEY VALUE sets option KEY of the last NAME step before
// it (of the next one when none came before).
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "operations/operation.h"

namespace tram::ops {

struct Switch {
    const Kind* kind;
    std::string key;  // empty: the step itself
    bool takesValue() const { return !key.empty() || kind->value != nullptr; }
};
// The switch a word ("--resize", "--watermark-at") names, or nullopt.
std::optional<Switch> find_switch(const std::string& word);

class SwitchSteps {
public:
    void add(const Switch& s, const std::string& value);
    // The encoded steps, appended to *encoded, or the error of the first wrong one.
    std::string finish(std::vector<std::string>* encoded) const;

private:
    std::vector<Step> steps_;
    std::vector<std::pair<const Kind*, std::pair<std::string, std::string>>> pending_;
};

// Words as a preset stores them ("--resize=1920x1920", "--flip") into encoded steps;
// nullopt with *error when one is no operation or is wrong.
std::optional<std::vector<std::string>> steps_of_words(const std::vector<std::string>& words, std::string* error);

}  // namespace tram::ops
