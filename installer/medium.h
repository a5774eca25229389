#pragma once
// Making the installation medium: the install program as it is, and every file of the
// copy list compressed with mscompress under its medium name. A file of the list that the
// build does not provide makes the whole medium fail; nothing is left half-made.
#include <string>
#include <vector>

namespace tram::install {

struct MediumSources {
    std::string bin;      // <build>/bin
    std::string help;     // <build>/help, the built help folder
    std::string source;   // the source tree
    std::string install;  // the install program
    std::string fonts;    // the system's URW base fonts (kSystemFontFolder)
};

struct CopyEntry;

// The plain bytes of one entry of the copy list as the medium carries them (before
// compression); false with a message naming what is missing.
bool medium_entry_bytes(const CopyEntry& entry, const MediumSources& from, std::string* data, std::string* error);

// What the medium would lack, one message per file; empty when it can be made.
std::vector<std::string> medium_missing(const MediumSources& from);

// Builds the medium in out (replaced whole on success). False with a message.
bool build_medium(const MediumSources& from, const std::string& out, std::string* error);

// SZDD-compresses data with mscompress into the file target (through a private folder).
bool szdd_compress(const std::string& data, const std::string& target, std::string* error);

// A Type 1 font in one piece (hexadecimal or binary encrypted part) as a PFB with its
// three segments; false when it is not a Type 1 font.
bool pfa_to_pfb(const std::string& pfa, std::string* pfb);

// The FONTMAP of the font folder: each font's own name and its old PostScript name.
bool make_fontmap(const std::string& fontFolder, std::string* fontmap, std::string* error);

}  // namespace tram::install
