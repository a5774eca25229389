#pragma once
// Inside Tmgraph only: the library session (start-up, policy, resource limits) and the
// helpers that turn the library's exceptions into LastError texts.
#include <magick/MagickCore.h>

#include <string>

namespace tmgraph::detail {

// Starts the library once per process with our security policy and resource limits.
void ensure_session();

// Records the reason of a failure for LastError ("Tmgraph: <what>: <reason>").
void set_error(const std::string& what, const std::string& reason);
void clear_error();
// Replaces every occurrence of from in the recorded reason with to.
void replace_error_text(const std::string& from, const std::string& to);
// Records an exception of error severity; true when there was one.
bool take_exception(const std::string& what, const ::ExceptionInfo* exception);

// A per-operation time limit: installed on a library record, it stops the coder once the
// operation has run longer than the limit (the library's own time limit is process-wide).
class Deadline {
public:
    Deadline();
    void attach(::ImageInfo* info);
    void attach(::Image* images);
    bool expired() const;

private:
    long long end_ms_;
};

inline constexpr long long kOperationSeconds = 300;

}  // namespace tmgraph::detail
