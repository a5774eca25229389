#pragma once
// The help: HTML pages installed in "<installPath>/help/", start page "index.html"
// (Settings::helpPath). Every caller reaches a context id through these operations.
#include <functional>
#include <string>
#include <vector>

namespace tram::help {

// Pseudo contexts for the two help commands that open whole pages.
inline constexpr int kContents = -1;  // the start page (help contents)
inline constexpr int kProduct = -2;   // the product's page
inline constexpr int kOptions = -3;   // the page on the option dialogs
inline constexpr int kSettings = -4;  // the page on the settings

// "page.html#anchor" of a context id ("page.html" for the pseudo contexts), empty when
// the id is unknown.
std::string page_for_context(int contextId);

// Every context id the lookup knows, for checks of the installed pages.
std::vector<int> known_contexts();

// The file URL ("file:///.../page.html#ctx800") of a context for a help path.
std::string url_for_context(const std::string& helpPath, int contextId);

// Opens the help at a context in the help window. helpPath is Settings::helpPath.
// False when the id is unknown or the page cannot be opened.
bool open_context(const std::string& helpPath, int contextId);

// Opens a local file (a help page, the read-me) in the help window; false when it does
// not exist.
bool open_file(const std::string& path);

// Replaces the way a URL is opened (tests record instead of showing the window).
// An empty function restores the help window.
void set_url_opener(std::function<bool(const std::string& url)> opener);

}  // namespace tram::help
