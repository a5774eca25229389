#pragma once
// Inside Tmgraph only: the library session (start-up, policy, resource limits) and the
// helpers that turn the library's exceptions into LastError texts.
#include <magick/MagickCore.h>

#include <chrono>
#include <string>

#include "common/damaged_text.h"

namespace tmgraph::detail {

// Starts the library once per process with our security policy and resource limits.
void ensure_session();

// Records the reason of a failure for LastError ("Tmgraph: <what>: <reason>").
void set_error(const std::string& what, const std::string& reason);
void clear_error();
// Replaces every occurrence of from in the recorded reason with to.
void replace_error_text(const std::string& from, const std::string& to);
// "the file is damaged or truncated (<why>)": a file of a format we read that its decoder
// could not finish.
using tram::damaged_text;
// Records what a decoder warned about while it still gave a picture (LastWarning).
void set_warning(const std::string& text);
void clear_warning();

// The folder for the library's own temporary files and our pages (set by
// SetTemporaryFolder, else TMPDIR, else /tmp), without a trailing "/".
std::string temporary_folder();
// How long one read or write may run: TRAMORINE_STEP_SECONDS when set, else 300 s.
std::chrono::milliseconds operation_limit();

// Records an exception of error severity, naming the library; true when there was one.
bool take_exception(const std::string& what, const ::ExceptionInfo* exception);
// The imaging library's name and version as it runs ("ImageMagick 6.9.11-60"), for reasons
// that blame it.
std::string library_name();

// A per-operation time limit: installed on a library record, it stops the coder once the
// operation has run longer than the limit (the library's own time limit is process-wide).
class Deadline {
public:
    Deadline();
    void attach(::ImageInfo* info);
    void attach(::Image* images);
    bool expired() const;
    // Why an expired operation ends, for its reason: "stopped" or the time limit.
    std::string why_expired() const;

private:
    long long end_ms_;
};

inline constexpr long long kOperationSeconds = 300;

}  // namespace tmgraph::detail
