#pragma once
// The transparent-colour pick of the GIF and PNG dialogs, and the COLORREF layout that the
// Settings keep colours in (0x00BBGGRR; 0xFFFFFFFF stands for "no colour").
#include <cstdint>
#include <functional>
#include <optional>

#include <QColor>

class QWidget;

namespace tram::options {

inline constexpr uint32_t kNoColour = 0xFFFFFFFFu;

constexpr uint32_t colorref(int red, int green, int blue) {
    return static_cast<uint32_t>(red & 0xFF) | static_cast<uint32_t>(green & 0xFF) << 8 |
           static_cast<uint32_t>(blue & 0xFF) << 16;
}
uint32_t colorref_of(const QColor& colour);
// The colour a COLORREF paints with (its low 24 bits; "no colour" paints white).
QColor colour_of(uint32_t colorref);

// A transparency choice as the GIF and PNG fields keep it: the flag, and the colour or
// "no colour" when the choice is off.
inline void store_transparency(bool on, uint32_t working, uint32_t& flag, uint32_t& colour) {
    flag = on ? 1 : 0;
    colour = on ? working : kNoColour;
}

// Returns the chosen colour, or nothing when the user cancels.
using ColourChooser = std::function<std::optional<uint32_t>(QWidget* owner)>;

// QColorDialog started on black, with the 16 custom colours reset to white on every call.
std::optional<uint32_t> choose_colour_dialog(QWidget* owner);

}  // namespace tram::options
