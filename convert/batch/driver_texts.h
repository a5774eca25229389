#pragma once
// The driver's messages, exactly as the user sees them, and the reasons of its summary.
#include <string>

#include "catalogue/catalogue.h"
#include "common/damaged_text.h"

namespace tram {

inline constexpr const char* kCannotConvertText = "%s\ncannot be converted to\n%s";
inline constexpr const char* kNotWindowsLogoText = "The file %s does not seem to be a real Windows logo...";
inline constexpr const char* kModQuestionText =
    "Tramorine converts MOD files to MID.\nDo you want to convert %s to %s ?";
inline constexpr const char* kMpegAudioQuestionText =
    "Tramorine converts SND DALET files to PCM WAV.\nDo you want to convert %s to %s ?";
inline constexpr const char* kSummaryHeading = "These files were not converted:";
inline constexpr const char* kSummaryWarningsHeading = "These files were written with warnings:";

// A printf-style pattern whose every conversion is "%s", filled in order.
std::string fill_text(const char* pattern, const std::string& a);
std::string fill_text(const char* pattern, const std::string& a, const std::string& b);
std::string fill_text(const char* pattern, const std::string& a, const std::string& b, const std::string& c);

inline std::string cannot_convert_text(const std::string& source, const std::string& target) {
    return fill_text(kCannotConvertText, source, target);
}
// Why a file for which no route exists yields no target.
std::string no_route_reason(SourceRoute source, const std::string& target);

}  // namespace tram
