#pragma once
// What the fields of the Settings may hold, as the option table (option_schema.h) says:
// tramorine-batch --set refuses anything else and --list-settings prints the rows; the
// dialogs take their edit ranges and code lists from here.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "settings/option_schema.h"

namespace tram {

// Colour-count codes as the dialogs list them: black and white, 16, 256, 16 million
// (255 is a code, not a count).
inline constexpr std::array<uint32_t, 4> kColourCodes = {2, 16, 256, 255};
// The counts the GIF and ICO dialogs offer.
inline constexpr std::array<uint32_t, 3> kGifColours = {2, 16, 256};
// PNG's "Reduce the number of colors to:" counts.
inline constexpr std::array<uint32_t, 7> kPngColourCounts = {2, 8, 16, 32, 64, 128, 256};
// The PDF page formats by stored name, with their size in points as the imaging library
// makes them; an empty name makes the page the picture's size.
struct PdfPage {
    const char* name;
    uint32_t width, height;
};
inline constexpr std::array<PdfPage, 10> kPdfPages = {{
    {"A3", 842, 1191},
    {"A4", 595, 842},
    {"A5", 420, 595},
    {"B4", 729, 1032},
    {"B5", 516, 729},
    {"executive", 540, 720},
    {"folio", 612, 936},
    {"letter", 612, 792},
    {"quarto", 610, 780},
    {"tabloid", 792, 1224},
}};
// MPEG audio bit rates (kbit/s) of the two layers the MPEG-from-AVI dialog offers.
inline constexpr std::array<uint32_t, 14> kLayer1Rates = {32,  64,  96,  128, 160, 192, 224,
                                                          256, 288, 320, 352, 384, 416, 448};
inline constexpr std::array<uint32_t, 14> kLayer2Rates = {32,  48,  56,  64,  80,  96,  112,
                                                          128, 160, 192, 224, 256, 320, 384};

// A row of the option table, as the range checks see it.
using SettingAllowed = Option;

// Every row that has a field of the Settings, in the order of the option table.
std::span<const SettingAllowed> setting_rows();

// The row named group/name, by hive name or by alias; both ignore case, and the alias
// also ignores "-", "_" and spaces ("sample-rate" for "samplerate"). nullptr when none.
const SettingAllowed* find_setting(std::string_view group, std::string_view name);

// The kind of value in one word: flag, number, choice, real, text, page or code.
std::string setting_type_word(const SettingAllowed& row);
// What the row may hold, in words: "0 or 1", "1 to 100", "2, 16 or 256", "at most 511
// characters"...
std::string setting_range_text(const SettingAllowed& row);

// The row of a field, nullptr when the field has none (group and name ignore case).
const SettingAllowed* setting_allowed(std::string_view group, std::string_view name);

// Empty when the value may be stored, else a sentence naming what is allowed.
std::string setting_refusal(const SettingAllowed& row, uint32_t number);
std::string setting_refusal(const SettingAllowed& row, const std::string& text);

struct Settings;
// Empty when the fields fit together, else a sentence on the ones that cannot work as one
// (a bit rate the chosen MPEG audio layer has not).
std::string settings_conflict(const Settings& settings);

// Position of value in codes, -1 when absent.
inline int position_of(std::span<const uint32_t> codes, uint32_t value) {
    for (std::size_t i = 0; i < codes.size(); ++i)
        if (codes[i] == value) return static_cast<int>(i);
    return -1;
}

}  // namespace tram
