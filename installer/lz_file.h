#pragma once
// Reading the medium: a file compressed with the SZDD method (mscompress, the LZ
// functions of old) is expanded with libmspack; any other file is taken as it is.
// Targets are written through a temporary name in their own folder, so a failed copy
// never leaves a truncated file in place of a good one.
#include <string>

namespace tram::install {

// The three steps of a copy that can fail, as the copy messages name them.
enum class CopyStep { Done, OpenSource, CreateTarget, Copy };

struct CopyOutcome {
    CopyStep failed = CopyStep::Done;
    std::string reason;  // for diagnostics (not shown in the copy dialog)
    bool ok() const { return failed == CopyStep::Done; }
};

// Whether the file starts with the SZDD signature.
bool is_szdd(const std::string& path);

// Expands (or copies) source into target, replacing target on success; mode is the
// target's permission bits. Nothing is left at target or beside it on failure.
CopyOutcome lz_copy(const std::string& source, const std::string& target, unsigned mode);

// Expands (or copies) source into a new temporary file in folder; its path, or empty with
// the outcome's step set. The caller removes the file.
std::string lz_expand_to_temporary(const std::string& source, const std::string& folder, CopyOutcome* outcome);

// Writes data to target through a temporary name in the same folder.
CopyOutcome write_file_atomically(const std::string& target, const std::string& data, unsigned mode);

}  // namespace tram::install
