#include "operations/registry.h"

#include <algorithm>

namespace tram::ops {

// One line per operation, in the order the window lists them and applies them; each
// names the Kind that its own file defines as <line>_kind.
#define TM_OPERATIONS(X) \
    X(orient)            \
    X(resize)            \
    X(crop)              \
    X(rotate)            \
    X(flip)              \
    X(trim)              \
    X(pad)               \
    X(srgb)              \
    X(grey)              \
    X(strip_metadata)    \
    X(watermark)

#define TM_DECLARE(id) extern const Kind id##_kind;
TM_OPERATIONS(TM_DECLARE)
#undef TM_DECLARE

namespace {
#define TM_LIST(id) &id##_kind,
constexpr const Kind* kKinds[] = {TM_OPERATIONS(TM_LIST)};
#undef TM_LIST
constexpr char kSeparator = '\x1f';
}  // namespace

std::span<const Kind* const> kinds() { return kKinds; }

const Kind* find_kind(const std::string& name) {
    for (const Kind* k : kKinds)
        if (name == k->name) return k;
    return nullptr;
}

std::string encode_step(const Step& step) {
    std::string out = step.name + kSeparator + step.value;
    for (const auto& [key, value] : step.options) out += kSeparator + key + '=' + value;
    return out;
}

std::optional<Step> decode_step(const std::string& text) {
    std::vector<std::string> parts;
    std::size_t from = 0;
    for (std::size_t at; (at = text.find(kSeparator, from)) != std::string::npos; from = at + 1)
        parts.push_back(text.substr(from, at - from));
    parts.push_back(text.substr(from));
    if (parts.size() < 2 || parts[0].empty()) return std::nullopt;
    Step step{parts[0], parts[1], {}};
    for (std::size_t i = 2; i < parts.size(); ++i) {
        const std::size_t eq = parts[i].find('=');
        if (eq == std::string::npos || eq == 0) return std::nullopt;
        step.options.emplace_back(parts[i].substr(0, eq), parts[i].substr(eq + 1));
    }
    return step;
}

std::string step_text(const Step& step) {
    std::string text = step.name;
    if (!step.value.empty()) text += " " + step.value;
    for (const auto& [key, value] : step.options) text += " " + key + "=" + value;
    return text;
}

std::optional<Chain> make_chain(const std::vector<std::string>& encodedSteps, std::string* error) {
    Chain chain;
    for (const std::string& encoded : encodedSteps) {
        const std::optional<Step> step = decode_step(encoded);
        const Kind* kind = step ? find_kind(step->name) : nullptr;
        if (kind == nullptr) {
            *error = "no operation \"" + (step ? step->name : encoded) + "\"";
            return std::nullopt;
        }
        for (const auto& [key, value] : step->options) {
            const auto line = std::find_if(kind->options.begin(), kind->options.end(),
                                           [&](const OptionLine& l) { return key == l.key; });
            if (line == kind->options.end()) {
                *error = std::string("--") + kind->name + " has no option " + key;
                return std::nullopt;
            }
            if (!fits_line(*line, value, error)) {
                *error = std::string("--") + kind->name + "-" + key + ": " + *error;
                return std::nullopt;
            }
        }
        std::string why;
        std::unique_ptr<Operation> op = kind->make(*step, &why);
        if (op == nullptr) {
            *error = std::string("--") + kind->name + ": " + why;
            return std::nullopt;
        }
        chain.operations.push_back(std::move(op));
        chain.names.push_back(step_text(*step));
    }
    return chain;
}

}  // namespace tram::ops
