#include "settings/setting_ranges.h"

#include <strings.h>

#include <bit>
#include <cctype>
#include <cstdio>
#include <vector>

#include "settings/settings.h"

namespace tram {
namespace {

using A = SettingAllowed;

std::string real_text(float v) {
    char s[32];
    std::snprintf(s, sizeof s, "%g", static_cast<double>(v));
    return s;
}

std::string joined(std::span<const uint32_t> values) {
    std::string out;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i) out += i + 1 == values.size() ? " or " : ", ";
        out += values[i] == 0xFFFFFFFFu ? std::string("-1") : std::to_string(values[i]);
    }
    return out;
}

std::string zero_note(const SettingAllowed& row) {
    return row.zeroToo ? std::string(" (or 0: ") + row.zeroMeans + ")" : std::string();
}

}  // namespace

namespace {

bool same(std::string_view a, const char* b) {
    return a.size() == std::char_traits<char>::length(b) && strncasecmp(a.data(), b, a.size()) == 0;
}

// Lower case letters and digits only: "Sample-Rate" and "samplerate" are one name.
std::string folded(std::string_view name) {
    std::string out;
    for (char ch : name)
        if (std::isalnum(static_cast<unsigned char>(ch)))
            out += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return out;
}

// The option table without the installation's own values, which no field holds.
const std::vector<A>& rows() {
    static const std::vector<A> out = [] {
        std::vector<A> kept;
        for (const Option& o : option_schema())
            if (o.has_field()) kept.push_back(o);
        return kept;
    }();
    return out;
}

}  // namespace

std::span<const SettingAllowed> setting_rows() { return rows(); }

const SettingAllowed* setting_allowed(std::string_view group, std::string_view name) {
    for (const A& row : rows())
        if (same(group, row.group) && same(name, row.name)) return &row;
    return nullptr;
}

const SettingAllowed* find_setting(std::string_view group, std::string_view name) {
    if (const A* row = setting_allowed(group, name)) return row;
    const std::string wanted = folded(name);
    if (wanted.empty()) return nullptr;
    for (const A& row : rows())
        if (same(group, row.group) && *row.alias && folded(row.alias) == wanted) return &row;
    return nullptr;
}

std::string setting_type_word(const SettingAllowed& row) {
    switch (row.kind) {
        case Allow::Flag:
            return "flag";
        case Allow::Range:
            return "number";
        case Allow::List:
            return "choice";
        case Allow::Real:
            return "real";
        case Allow::Text:
            return "text";
        case Allow::PageName:
            return "page";
        case Allow::Colour:
        case Allow::Any:
            return "code";
    }
    return "code";
}

std::string setting_range_text(const SettingAllowed& row) {
    switch (row.kind) {
        case Allow::Flag:
            return "0 or 1";
        case Allow::Range:
            return std::to_string(row.min) + " to " + std::to_string(row.max) + zero_note(row);
        case Allow::List:
            return joined(row.values) + zero_note(row);
        case Allow::Real: {
            std::string names;
            for (std::size_t i = 0; i < row.reals.size(); ++i)
                names += (i ? i + 1 == row.reals.size() ? " or " : ", " : "") + real_text(row.reals[i]);
            return names;
        }
        case Allow::Text:
            return "at most " + std::to_string(row.max) + " characters";
        case Allow::PageName: {
            std::string names;
            for (const PdfPage& page : kPdfPages) names += std::string(names.empty() ? "" : ", ") + page.name;
            return names + " (or nothing: the picture's size)";
        }
        case Allow::Colour:
        case Allow::Any:
            return "any number";
    }
    return {};
}

std::string setting_refusal(const SettingAllowed& row, uint32_t number) {
    if (row.zeroToo && number == 0) return {};
    switch (row.kind) {
        case Allow::Flag:
            return number <= 1 ? std::string() : "takes 0 or 1";
        case Allow::Range:
            if (number >= row.min && number <= row.max) return {};
            return "takes " + std::to_string(row.min) + " to " + std::to_string(row.max) + zero_note(row);
        case Allow::List:
            if (position_of(row.values, number) >= 0) return {};
            return "takes " + joined(row.values) + zero_note(row);
        case Allow::Real:
            for (float real : row.reals)
                if (std::bit_cast<uint32_t>(real) == number) return {};
            return "takes " + setting_range_text(row);
        case Allow::Text:
        case Allow::PageName:
            return "takes a text";
        case Allow::Colour:
        case Allow::Any:
            return {};
    }
    return {};
}

std::string setting_refusal(const SettingAllowed& row, const std::string& text) {
    if (row.kind == Allow::Text)
        return text.size() <= row.max ? std::string() : "takes at most " + std::to_string(row.max) + " characters";
    if (row.kind != Allow::PageName) return "takes a number";
    if (text.empty()) return {};
    for (const PdfPage& page : kPdfPages)
        if (strcasecmp(text.c_str(), page.name) == 0) return {};
    return "takes a page format: " + setting_range_text(row);
}

std::string settings_conflict(const Settings& settings) {
    const MpegAviSettings& avi = settings.mpegAvi;
    // Layer II stops at 384 kbit/s; layer I (1) has no 48, 56, 80 or 112.
    if (avi.audio_bitrate != 0 && (avi.layer == 1 || avi.layer == 2)) {
        const auto& rates = avi.layer == 1 ? kLayer1Rates : kLayer2Rates;
        if (position_of(rates, avi.audio_bitrate) < 0) {
            std::string list;
            for (uint32_t r : rates) list += (list.empty() ? "" : ", ") + std::to_string(r);
            return "MPEG_AVI/audio_bitrate " + std::to_string(avi.audio_bitrate) + " is no bit rate of layer " +
                   (avi.layer == 1 ? "I" : "II") + " (MPEG_AVI/layer " + std::to_string(avi.layer) + "): it takes " +
                   list;
        }
    }
    return {};
}

}  // namespace tram
