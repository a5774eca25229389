#pragma once
// Small value tables that several dialogs share.
#include <array>
#include <cstdint>
#include <span>

namespace tram::options {

// Colour-count codes by list position: black and white, 16, 256, 16 million (255 is a code,
// not a count).
inline constexpr std::array<uint32_t, 4> kColourCodes = {2, 16, 256, 255};

// Position of value in codes, -1 when absent.
inline int position_of(std::span<const uint32_t> codes, uint32_t value) {
    for (std::size_t i = 0; i < codes.size(); ++i)
        if (codes[i] == value) return static_cast<int>(i);
    return -1;
}

}  // namespace tram::options
