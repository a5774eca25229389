#pragma once
// Writes that stay in memory: a route that hands the imaging library's picture to a writer
// of ours in the same process names the file it would write, and takes the bytes instead
// (the library's own uncompressed format, every image of the list); no file is made.
#include <string>

namespace tmgraph {

// From now on (this thread), WriteImage under the file name path keeps the list in memory.
void KeepWriteInMemory(const std::string& path);
// What WriteImage kept under path ("" when nothing was), forgotten with the name.
std::string TakeWrittenBytes(const std::string& path);

}  // namespace tmgraph
