#pragma once
// Inside Tmgraph only: which library coder (or codec of ours) writes and reads a name.
// One table maps coder prefixes, old coder names and the catalogue's extensions.
#include <string>

namespace tmgraph::detail {

enum class OwnCodec { None, Digifax, P7, Ept, PackedDib, Fits, Sgi16 };

struct CoderRow {
    const char* prefix;      // coder prefix as written in names ("BMP24"); nullptr: none
    const char* extensions;  // extensions (lower case, blank separated) that select this row
    const char* magick;      // library coder that does the work
    bool trueColour;         // force a true-colour (24-bit) image
    bool forceRead;          // the extension decides the reader (the library would guess wrong)
    OwnCodec own;            // a codec of ours instead of the library's
};

// A file name split into its coder and its path.
struct Resolved {
    const CoderRow* row = nullptr;  // nullptr: the library decides by itself
    std::string prefix;             // the prefix as written (upper case), empty when none
    std::string pattern;            // the name without the prefix, "%%" and frame patterns as written
    std::string path;               // the file it means: pattern with each "%%" made "%"
};

Resolved resolve_name(const std::string& name);
const CoderRow* row_for_extension(const std::string& path);

// The PostScript family: forbidden by Debian's policy, allowed by ours (Ghostscript runs
// with -dSAFER).
bool is_postscript_family(const std::string& magick);
// Coders that our policy forbids whatever the system says (network, scripts, text render).
bool is_denied_coder(const std::string& magick);
const char* denied_coder_pattern();  // "{URL,HTTP,...}" for the policy text

}  // namespace tmgraph::detail
