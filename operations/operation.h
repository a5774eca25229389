#pragma once
// A picture operation: one named step between the read and the write of a picture. Each
// operation is a Kind in a file of its own (its name, what its value is, its options) and
// one line of registry.cpp; the command line, the window's Actions dialog and the per-file
// report come from that record.
#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "tmgraph/picture_ops.h"

namespace tram::ops {

// One option of an operation, in the option schema's shape: key, type ("int", "text",
// "choice", "colour"), range ("0..100", "a|b|c", "" for any), first value, caption.
struct OptionLine {
    const char* key;
    const char* type;
    const char* range;
    const char* first;
    const char* caption;
};

// A step as a user gives it: the operation's name, its value ("" for a switch without
// one) and the options given with it (key, value), in their order.
struct Step {
    std::string name;
    std::string value;
    std::vector<std::pair<std::string, std::string>> options;
};

class Operation {
public:
    virtual ~Operation() = default;
    // Changes every picture of *list (which it may replace). False with *why when it
    // cannot; *note: what it did, for the report ("6000x4000 -> 1920x1280").
    virtual bool apply(tmgraph::Image** list, std::string* note, std::string* why) const = 0;

    // How the step treats a picture read smaller than stored (a JPEG decoded at a DCT
    // scale): Same when the result would differ only in sharpness, having the size
    // size_after gives; Resize when the step sets the size itself; Stops when a smaller
    // read would change the result (a box in pixels, a canvas size).
    enum class Scale { Same, Resize, Stops };
    virtual Scale scale() const { return Scale::Stops; }
    virtual tmgraph::PictureSize size_after(tmgraph::PictureSize in) const { return in; }

    // The box in pixels a step keeps of the picture (a crop to WxH+X+Y), for a decoder that
    // can keep it alone; nullopt for every other step.
    struct Box {
        std::size_t width = 0, height = 0;
        long x = 0, y = 0;
    };
    virtual std::optional<Box> box() const { return std::nullopt; }
};

struct Kind {
    const char* name;  // "resize": --resize on the command line, "resize" in a chain
    // What its value is ("GEOMETRY"); nullptr: it takes none. Lower-case words joined by
    // "|" ("90|180|270") are the only values it takes, and the window offers them as a list.
    const char* value;
    const char* caption;  // for the window ("Resize")
    const char* help;     // one line for --help
    std::span<const OptionLine> options;
    // The operation a step makes, nullptr with *error when the value or an option is wrong.
    std::unique_ptr<Operation> (*make)(const Step& step, std::string* error);
    // Put in by the pipeline itself (orientation), never chosen as a step.
    bool automatic = false;
};

// The value of option key of step, else the option's first value.
std::string option_of(std::span<const OptionLine> lines, const Step& step, const std::string& key);
// Checks a value against its line (an int in range, a choice of the list, a colour).
bool fits_line(const OptionLine& line, const std::string& value, std::string* error);

// A gravity by its short or long name ("se", "south-east", "southeast", "centre").
std::optional<tmgraph::Gravity> gravity_named(const std::string& name);
inline constexpr const char* kGravities = "nw|n|ne|w|centre|e|sw|s|se";

}  // namespace tram::ops
