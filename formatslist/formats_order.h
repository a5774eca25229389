#pragma once
// Ordering of the formats list: the row comparison of a column and the display order it
// gives. Plain C++ so that it is tested without widgets.
#include <span>
#include <vector>

#include "catalogue/format_lists.h"

namespace tram {

enum class FormatsColumn : int { Description = 0, Read = 1, Written = 2, Suffix = 3 };

// <0, 0 or >0 as row a sorts before, with or after row b by that column (a column
// outside 0..3 compares equal).
int compare_format_rows(const FormatRow& a, const FormatRow& b, int column);

// Indexes into rows, sorted ascending by the column. Rows equal by that column keep
// the order of their descriptions (case-insensitive), then the table's order, so the
// result never depends on earlier clicks.
std::vector<int> formats_display_order(std::span<const FormatRow> rows, int column);

const char* yes_no(bool flag);

}  // namespace tram
