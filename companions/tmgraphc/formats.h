#pragma once
// Tmgraphc's file types: one row per extension, saying how a file of that type becomes a
// picture (a netpbm program or an own reader) and how a picture becomes one (a netpbm
// program with the netpbm kind it takes, or an own writer).
#include <string>
#include <vector>

#include "tmgraphc/codecs.h"

namespace tmgraphc {

struct FileType {
    const char* ext;  // lower case, without the dot
    const char* name;
    const char* readProgram;   // netpbm: the file on standard input, a netpbm picture out
    Reader reader;             // or the project's own
    const char* writeProgram;  // netpbm: a netpbm picture of writeKind in, the file out
    Kind writeKind;
    Writer writer;                       // or the project's own
    std::vector<const char*> writeArgs;  // extra arguments of the write program
    int fitWidth = 0, fitHeight = 0;     // the one size the format holds (0: any)
    int maxColours = 0;                  // the colours it holds (0: any)
    int widthMultiple = 0;               // the width is padded to a multiple of this (0: any)
};

// The row for an extension ("pi1", any case, dot optional), or nullptr.
const FileType* find_type(std::string ext);
const std::vector<FileType>& file_types();

// The netpbm formats and BMP, which every other type converts to and from.
bool is_pivot(const std::string& ext);

}  // namespace tmgraphc
