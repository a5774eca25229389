#pragma once
// Tests pin the numbers that stored files, the companions and the command line see: these
// let a test compare the table's types with those numbers and print them when they differ.
// Only tests include this; the converter itself names routes and codes through the table.
#include <ostream>

#include "catalogue/formats.h"

namespace tram {

constexpr bool operator==(SourceRoute route, int number) { return static_cast<int>(route) == number; }
constexpr bool operator==(TargetRoute route, int number) { return static_cast<int>(route) == number; }
constexpr bool operator==(FormatCode code, int number) { return static_cast<int>(code) == number; }

inline std::ostream& operator<<(std::ostream& out, SourceRoute route) { return out << "route " << int(route); }
inline std::ostream& operator<<(std::ostream& out, TargetRoute route) { return out << "target route " << int(route); }
inline std::ostream& operator<<(std::ostream& out, FormatCode code) { return out << "code " << int(code); }

}  // namespace tram
