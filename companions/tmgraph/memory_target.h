#pragma once
// Work files that stay in memory: a route that hands the imaging library's picture to a
// writer of ours in the same process (or a picture of ours to the library) names the file
// it would write, and the bytes (the library's own uncompressed format, every image of the
// list) go between them instead; no file is made.
#include <string>

namespace tmgraph {

// From now on (this thread), WriteImage under the file name path keeps the list in memory.
void KeepWriteInMemory(const std::string& path);
// What WriteImage kept under path ("" when nothing was), forgotten with the name.
std::string TakeWrittenBytes(const std::string& path);

// The other way: ReadImage of path (this thread) reads these bytes of the library's own
// format instead of a file, until ForgetHandedBytes; no file of that name need exist.
void HandBytesToRead(const std::string& path, std::string bytes);
void ForgetHandedBytes(const std::string& path);

}  // namespace tmgraph
