#pragma once
// Every picture operation, and the chain a batch applies: steps as text (for the wire, the
// command line and the window), made into operations for each file.
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "operations/operation.h"

namespace tram::ops {

// Every kind, in the order the window lists them.
std::span<const Kind* const> kinds();
const Kind* find_kind(const std::string& name);

// A step as one text: name, value and options joined by the unit separator (a byte no
// file name or text of a user holds).
std::string encode_step(const Step& step);
std::optional<Step> decode_step(const std::string& text);

// "resize 1920x1920>", "watermark (c) me at=se opacity=40": a step as a user reads it.
std::string step_text(const Step& step);

// The operations of encoded steps; an empty result with *error when one is wrong.
struct Chain {
    std::vector<std::unique_ptr<Operation>> operations;
    std::vector<std::string> names;  // step_text of each
};
std::optional<Chain> make_chain(const std::vector<std::string>& encodedSteps, std::string* error);

}  // namespace tram::ops
