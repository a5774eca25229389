#pragma once
// Inside Tmgraph only: the pictures as a target gets them (orientation, transparency).
#include <string>

#include "magick_session.h"

namespace tmgraph::detail {

enum class AlphaRule {
    Keep,             // the writer stores alpha
    KeepTransparent,  // one transparent colour: other pixels are blended onto white
    Blend,            // no alpha: every pixel blended onto white
};
AlphaRule alpha_rule(const std::string& magick);

// The list with every picture turned as its orientation says (a new list; the old one is
// destroyed), or the same list when all stand upright.
::Image* upright(::Image* list, ExceptionInfo* exception);

// Applies rule to every picture of list that has alpha, in place.
void apply_alpha_rule(::Image* list, AlphaRule rule, ExceptionInfo* exception);

// The library writes cursors as icons: the file at path becomes a cursor (resource type 2,
// hot spot at the top left). False when it is no icon file.
bool icon_to_cursor(const std::string& path);

}  // namespace tmgraph::detail
