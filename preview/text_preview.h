#pragma once
// The first lines of a text file and the kind of its line endings.
#include <string>
#include <string_view>
#include <vector>

#include "preview/preview_info.h"

namespace tram::preview {

struct TextHead {
    std::vector<std::string> lines;  // raw bytes of each line, without its ending
    LineEnding ending = LineEnding::None;
};

// head: the first bytes of the file (a line cut by its end counts as a line); at most
// maxLines lines of at most maxBytes bytes each are kept, the endings are counted over all
// of head. complete: head is the whole file (a final "\r" is then a Mac line end).
TextHead read_text_head(std::string_view head, bool complete, int maxLines, std::size_t maxBytes);

// A line as the user reads it: UTF-8 when it is valid UTF-8, else Latin-1 (the older
// text files), control characters other than tab shown as U+FFFD.
QString display_line(const std::string& bytes);

}  // namespace tram::preview
