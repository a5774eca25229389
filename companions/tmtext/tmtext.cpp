// Line-ending conversion: every CR, LF or CR LF of the source becomes the ending of the
// chosen system; the rest of the bytes pass unchanged.
#include "tmtext/tmtext.h"

#include <cstdio>
#include <memory>
#include <string>

#include "common/paths.h"
#include "common/temp_target.h"

namespace tmtext {
namespace {

struct FileCloser {
    void operator()(std::FILE* f) const {
        if (f) std::fclose(f);
    }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// The ending written for each conversion code; index 0 is unused.
constexpr const char* kEndings[] = {nullptr, "\r", "\r\n", "\n"};

// Copies in to out, replacing each line ending. A CR that ends one read block is held
// back until the next byte shows whether an LF follows it.
bool convert(std::FILE* in, std::FILE* out, const std::string& ending) {
    char buffer[1 << 16];
    std::string chunk;
    bool pendingCr = false;
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, in)) > 0) {
        chunk.clear();
        for (size_t i = 0; i < n; ++i) {
            char c = buffer[i];
            if (pendingCr) {
                pendingCr = false;
                chunk += ending;
                if (c == '\n') continue;
            }
            if (c == '\r')
                pendingCr = true;
            else if (c == '\n')
                chunk += ending;
            else
                chunk += c;
        }
        if (std::fwrite(chunk.data(), 1, chunk.size(), out) != chunk.size()) return false;
    }
    if (std::ferror(in)) return false;
    if (pendingCr && std::fwrite(ending.data(), 1, ending.size(), out) != ending.size()) return false;
    return true;
}

}  // namespace

std::string target_path(const std::string& source, const std::string& targetFolder) {
    // Named as the converter names the target: a source ".txt" has an empty base name.
    return tram::paths::join(targetFolder, tram::paths::base_name(source) + ".txt");
}

tram::WriteResult convert_line_endings(const std::string& source, const std::string& targetFolder, LineEnding ending) {
    using tram::WriteResult;
    const int code = static_cast<int>(ending);
    if (source.empty() || code < 1 || code > 3) return WriteResult::failed("Tmtext: no source or no line ending");
    File in(std::fopen(source.c_str(), "rb"));
    if (!in) return WriteResult::failed("cannot open " + source);
    // The target may be the source itself: the temporary file is renamed over it only
    // after the whole source has been read.
    const std::string target = target_path(source, targetFolder);
    tram::TempTarget temp(target);
    if (!temp.ok()) return WriteResult::failed("cannot write in the folder of " + target);
    File out(std::fopen(temp.path().c_str(), "wb"));
    if (!out) return WriteResult::failed("cannot write " + target);
    bool written = convert(in.get(), out.get(), kEndings[code]);
    if (std::fclose(out.release()) != 0) written = false;
    if (!written || !temp.commit()) return WriteResult::failed("cannot write " + target);
    return WriteResult::written();
}

}  // namespace tmtext
