#pragma once
// The one table of options: a line per value of the hive, saying where it lives (group and
// name), which field of the Settings holds it, what it may hold, its first value and the
// caption its dialog shows. The store's load and save, the first values of an
// installation, the range checks, tramorine-batch's --set and --list-settings and the
// dialogs' edit limits all read it; adding an option is adding its line (and its field).
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "settings/settings.h"

namespace tram {

// The group of the root key's values.
inline constexpr const char* kRootGroup = "Tramorine";

// What a value may hold.
enum class Allow {
    Flag,      // 0 or 1
    Range,     // min to max (and 0 when zeroToo)
    List,      // one of values (and 0 when zeroToo)
    Real,      // the bits of a float, one of reals
    Text,      // at most max characters
    PageName,  // one of kPdfPages (case ignored) or empty
    Colour,    // a COLORREF (0x00BBGGRR); --set also takes "#RRGGBB"
    Any,       // any number (codes no dialog edits)
};

// How the store treats a value: most are loaded and saved; a few only one of the two, and
// the installation's own values are neither (they are written by the installer alone).
enum class Stored { ReadWrite, ReadOnly, WriteOnly, InstallOnly };

// Where an installation takes the first value from: the line's number or text, the
// installation folder, its font folder, a folder in the user's home (the text names it),
// or the user's "Pictures" folder when there is one (else the home).
enum class FirstFrom { None, Number, Text, InstallFolder, FontFolder, HomeFolder, PicturesFolder };

struct Option {
    const char* group;                          // "Tramorine" for the root key, else its subkey ("JPEG")
    const char* name;                           // the value's name in the hive
    uint32_t* (*number)(Settings&) = nullptr;   // the field of a number
    std::string* (*text)(Settings&) = nullptr;  // the field of a text
    std::size_t capacity = 0;                   // bytes the store reads of a text, terminator included
    Stored stored = Stored::ReadWrite;

    Allow kind = Allow::Any;
    uint32_t min = 0, max = 0;
    std::span<const uint32_t> values = {};
    std::span<const float> reals = {};
    bool zeroToo = false;  // 0 is also stored: what it means is in zeroMeans
    const char* zeroMeans = nullptr;

    FirstFrom first = FirstFrom::None;
    uint32_t firstNumber = 0;
    const char* firstText = nullptr;
    // Place among its group's first values: an installation writes them in this order,
    // which is the order they keep in the hive file.
    int firstAt = 0;

    const char* caption = "";  // as the dialog shows it, with the unit where it has one
    const char* alias = "";    // the caption as a name ("bitrate"), "" when it adds nothing
    int help = 0;              // the help topic of its dialog field, 0 when it has none

    constexpr bool has_field() const { return number != nullptr || text != nullptr; }
    constexpr bool loaded() const { return stored == Stored::ReadWrite || stored == Stored::ReadOnly; }
    constexpr bool saved() const { return stored == Stored::ReadWrite || stored == Stored::WriteOnly; }

    constexpr Option first_value(uint32_t value, int at) const {
        Option o = *this;
        o.first = FirstFrom::Number, o.firstNumber = value, o.firstAt = at;
        return o;
    }
    constexpr Option first_value(const char* value, int at) const {
        Option o = *this;
        o.first = FirstFrom::Text, o.firstText = value, o.firstAt = at;
        return o;
    }
    constexpr Option first_value(FirstFrom from, int at, const char* name = nullptr) const {
        Option o = *this;
        o.first = from, o.firstText = name, o.firstAt = at;
        return o;
    }
    constexpr Option only(Stored how) const {
        Option o = *this;
        o.stored = how;
        return o;
    }
    constexpr Option help_topic(int topic) const {
        Option o = *this;
        o.help = topic;
        return o;
    }
};

// Every line: the root group first, then the subkeys in the order they are loaded and
// saved; within a group, in the order the store saves its values.
std::span<const Option> option_schema();

// The groups in that order, the root ("Tramorine") first.
std::span<const char* const> option_groups();

}  // namespace tram
