#pragma once
// The files of an installation: what the medium holds (SZDD-compressed) and where each
// file is installed, in three groups read one after the other (one floppy disk each).
// The dist step builds the medium from the same table.
#include <span>
#include <string>
#include <vector>

namespace tram::install {

// Where the dist step takes an entry from.
enum class Origin {
    Program,     // a program or companion library in <build>/bin
    Source,      // a file of the source tree
    HelpPages,   // every file of the built help folder but its contents file, as one archive
    HelpFile,    // a file of the built help folder (its contents file)
    SystemFont,  // a font file of the system's URW base fonts (AFM, or Type 1 made binary)
    FontMap,     // the FONTMAP made from the font table
};

struct CopyEntry {
    int group;              // 1, 2 or 3
    std::string medium;     // compressed name on the medium ("Tmgraph.dl_")
    std::string installed;  // relative to the install folder ("libTmgraph.so", "fonts/x.afm")
    Origin origin;
    std::string from;  // Program: name in <build>/bin; Source: path in the source tree;
                       // HelpFile: name in <build>/help; SystemFont: file in the
                       // system font folder
    bool executable = false;
    // The entry is an archive of pages unpacked into the folder `installed`.
    bool archive() const { return origin == Origin::HelpPages; }
};

// One of the sixteen fonts: the name on the medium, the system font it is made from and
// the PostScript name the original font had (an alias in the FONTMAP).
struct FontEntry {
    const char* name;     // "n019003l"
    const char* system;   // "NimbusSans-Regular" (.afm and .t1 in kSystemFontFolder)
    const char* psAlias;  // "Helvetica"
};

inline constexpr const char* kSystemFontFolder = "/usr/share/fonts/type1/urw-base35";
inline constexpr const char* kHelpFolder = "help";
// The contents of the help, an index of its pages, beside them.
inline constexpr const char* kHelpContents = "Tramorinee.cnt";

std::span<const FontEntry> font_table();

// The whole list in copying order.
const std::vector<CopyEntry>& copy_list();
// The entries of one group, in order.
std::vector<CopyEntry> copy_group(int group);

}  // namespace tram::install
