#include "formatslist/formats_order.h"

#include <algorithm>
#include <numeric>
#include <strings.h>

namespace tram {

int compare_format_rows(const FormatRow& a, const FormatRow& b, int column) {
    switch (column) {
        case 0:
            return strcasecmp(a.description, b.description);
        case 1:
            return int(a.read) - int(b.read);
        case 2:
            return int(a.written) - int(b.written);
        case 3:
            return strcasecmp(a.suffix, b.suffix);
        default:
            return 0;
    }
}

std::vector<int> formats_display_order(std::span<const FormatRow> rows, int column) {
    std::vector<int> order(rows.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        if (int c = compare_format_rows(rows[a], rows[b], column)) return c < 0;
        return compare_format_rows(rows[a], rows[b], 0) < 0;
    });
    return order;
}

const char* yes_no(bool flag) { return flag ? "yes" : "no"; }

}  // namespace tram
