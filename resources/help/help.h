#pragma once
// The help: HTML pages installed in "<installPath>/help/", start page "index.html"
// (Settings::helpPath). Every caller reaches a context id through these two operations.
#include <string>

namespace tm::help {

// "page.html#anchor" of a context id, empty when the id is unknown.
std::string page_for_context(int contextId);

// Opens the help at a context in the desktop's browser. helpPath is Settings::helpPath.
// False when the page cannot be opened.
bool open_context(const std::string& helpPath, int contextId);

}  // namespace tm::help
