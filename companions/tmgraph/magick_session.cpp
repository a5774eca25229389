#include "magick_session.h"

#include <sys/resource.h>

#include <chrono>
#include <filesystem>
#include <system_error>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "coders.h"
#include "common/child_process.h"
#include "tmgraph/tmgraph.h"

namespace tmgraph {
namespace {
thread_local std::string last_error;
// The library's warnings since the last clear_error(): silent, but they join the reason
// when the operation fails.
thread_local std::string warnings;

void keep_warning(const ExceptionType, const char* reason, const char* description) {
    if (reason == nullptr || warnings.size() > 300) return;
    if (!warnings.empty()) warnings += "; ";
    warnings += reason;
    if (description && *description) warnings += std::string(" (") + description + ")";
}
thread_local std::string last_warning;
std::mutex temporary_mutex;
std::string temporary_path;  // empty: TMPDIR
bool temporary_set = false;  // whether the library was told temporary_path
}  // namespace

const std::string& LastError() { return last_error; }
const std::string& LastWarning() { return last_warning; }

void SetTemporaryFolder(const std::string& folder) {
    detail::ensure_session();
    std::string path = folder;
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    {
        std::lock_guard<std::mutex> lock(temporary_mutex);
        // Each file of a batch sets it again, mostly to the same folder.
        if (temporary_set && temporary_path == path) return;
        temporary_path = path;
        temporary_set = true;
    }
    // The library's pixel caches and its own temporary files (magick-*) go there too, so
    // they leave with the folder.
    ExceptionInfo* exception = AcquireExceptionInfo();
    if (path.empty())
        DeleteImageRegistry("temporary-path");
    else
        SetImageRegistry(StringRegistryType, "temporary-path", path.c_str(), exception);
    DestroyExceptionInfo(exception);
}

namespace detail {
namespace {

// Our policy. The library applies it only where no system policy is installed; where one
// is (Debian forbids PS, EPS and PDF), the coder gateway in image_io.cpp honours this list
// for the PostScript family instead. Ghostscript is always run with -dSAFER by the
// library's delegates, which this policy leaves as they are.
std::string policy_text() {
    return std::string("<policymap>\n  <policy domain=\"coder\" rights=\"none\" pattern=\"") + denied_coder_pattern() +
           "\" />\n" + R"(
  <policy domain="path" rights="none" pattern="@*" />
  <policy domain="delegate" rights="none" pattern="{https,http,ftp,show,win,edit,browse}" />
  <policy domain="resource" name="memory" value="1GiB" />
  <policy domain="resource" name="map" value="2GiB" />
  <policy domain="resource" name="disk" value="4GiB" />
  <policy domain="resource" name="width" value="32KP" />
  <policy domain="resource" name="height" value="32KP" />
  <policy domain="resource" name="area" value="256MP" />
</policymap>)";
}

struct Limit {
    ResourceType type;
    MagickSizeType value;
};
// A hostile or huge input fails with "resource limit exceeded" instead of exhausting the
// machine. The system policy may lower these further, never raise them: the library takes
// the smaller of the asked value and the policy's for each of memory, map, disk, area,
// width and height alike (Debian's 6.9.11 caps them at 256 MiB, 512 MiB, 1 GiB, 128 MP,
// 16 KP and 16 KP, and no call of ours lifts any). A JPEG, PNG or TIFF beyond them goes
// band by band instead (strips.h).
constexpr Limit kLimits[] = {
    {MemoryResource, 1024ull << 20}, {MapResource, 2048ull << 20}, {DiskResource, 4096ull << 20},
    {WidthResource, 32768},          {HeightResource, 32768},      {AreaResource, 256ull * 1000 * 1000},
};

long long now_ms() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

MagickBooleanType deadline_monitor(const char*, const MagickOffsetType, const MagickSizeType, void* client) {
    return static_cast<const Deadline*>(client)->expired() ? MagickFalse : MagickTrue;
}

// Loading our policy resets the limits to the policy's, so the environment's lower ones
// (a worker's memory share, a test's small width) are applied again after it.
void apply_environment_limits() {
    static constexpr struct {
        const char* name;
        ResourceType type;
    } kNames[] = {{"MAGICK_MEMORY_LIMIT", MemoryResource}, {"MAGICK_MAP_LIMIT", MapResource},
                  {"MAGICK_DISK_LIMIT", DiskResource},     {"MAGICK_AREA_LIMIT", AreaResource},
                  {"MAGICK_WIDTH_LIMIT", WidthResource},   {"MAGICK_HEIGHT_LIMIT", HeightResource}};
    for (const auto& n : kNames) {
        const char* text = std::getenv(n.name);
        if (!text || !*text) continue;
        char* end = nullptr;
        double value = std::strtod(text, &end);
        if (end == text || value <= 0) continue;
        // 64MiB, 2GB, 16KP: binary steps for sizes, decimal ones for pixels.
        const bool pixels = std::strchr(end, 'P') != nullptr;
        const double step = pixels ? 1000.0 : 1024.0;
        switch (*end) {
            case 'K':
            case 'k':
                value *= step;
                break;
            case 'M':
            case 'm':
                value *= step * step;
                break;
            case 'G':
            case 'g':
                value *= step * step * step;
                break;
            default:
                break;
        }
        const auto limit = static_cast<MagickSizeType>(value);
        if (limit < GetMagickResourceLimit(n.type)) SetMagickResourceLimit(n.type, limit);
    }
}

}  // namespace

void ensure_session() {
    static std::once_flag once;
    std::call_once(once, [] {
        MagickCoreGenesis(nullptr, MagickFalse);
        SetWarningHandler(keep_warning);  // the terminal gets no library chatter
        ExceptionInfo* exception = AcquireExceptionInfo();
        SetMagickSecurityPolicy(policy_text().c_str(), exception);  // false when a system policy exists
        DestroyExceptionInfo(exception);
        for (const Limit& limit : kLimits) {
            MagickSizeType current = GetMagickResourceLimit(limit.type);
            if (limit.value < current) SetMagickResourceLimit(limit.type, limit.value);
        }
        apply_environment_limits();
    });
}

void set_warning(const std::string& text) { last_warning = text; }
void clear_warning() { last_warning.clear(); }

std::string temporary_folder() {
    {
        std::lock_guard<std::mutex> lock(temporary_mutex);
        if (!temporary_path.empty()) return temporary_path;
    }
    const char* tmp = std::getenv("TMPDIR");
    std::string folder = tmp && *tmp ? tmp : "/tmp";
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder;
}

std::chrono::milliseconds operation_limit() { return std::chrono::seconds(tmgraph::OperationSeconds()); }

void set_error(const std::string& what, const std::string& reason) {
    last_error = "Tmgraph: " + what + ": " + reason;
    if (!warnings.empty() && reason.find(warnings) == std::string::npos) last_error += " (" + warnings + ")";
}
void clear_error() {
    last_error.clear();
    warnings.clear();
}

void replace_error_text(const std::string& from, const std::string& to) {
    if (from.empty()) return;
    for (std::size_t at = last_error.find(from); at != std::string::npos; at = last_error.find(from, at + to.size()))
        last_error.replace(at, from.size(), to);
}

namespace {

// Files this process has open, and how many it may.
bool near_open_file_limit() {
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return false;
    std::error_code ec;
    unsigned long long open = 0;
    for (std::filesystem::directory_iterator it("/proc/self/fd", ec), end; !ec && it != end; it.increment(ec)) ++open;
    if (ec) return true;  // not even the folder of them opens
    return open + 16 >= limit.rlim_cur;
}

}  // namespace

bool take_exception(const std::string& what, const ExceptionInfo* exception) {
    if (exception == nullptr || exception->severity < ErrorException) return false;
    std::string reason = exception->reason ? exception->reason : "failed";
    if (exception->description) reason += std::string(" (") + exception->description + ")";
    // A coder module that cannot be loaded is most often a file that cannot be opened.
    if (reason.find("UnableToLoadModule") != std::string::npos ||
        reason.find("unable to load module") != std::string::npos) {
        reason = near_open_file_limit()
                     ? "too many files are open at once (the system's limit for this program is reached)"
                     : "the imaging library's reader or writer for this format cannot be loaded: " + reason;
        set_error(what, reason);
        return true;
    }
    set_error(what, reason + " (" + library_name() + ")");
    return true;
}

std::string library_name() {
    // "ImageMagick 6.9.11-60 Q16 x86_64 ...": its name and version.
    static const std::string name = [] {
        std::string text = GetMagickVersion(nullptr);
        const std::size_t first = text.find(' ');
        const std::size_t second = first == std::string::npos ? first : text.find(' ', first + 1);
        return second == std::string::npos ? text : text.substr(0, second);
    }();
    return name;
}

Deadline::Deadline() : end_ms_(now_ms() + operation_limit().count()) {}
void Deadline::attach(::ImageInfo* info) { SetImageInfoProgressMonitor(info, deadline_monitor, this); }
void Deadline::attach(::Image* images) {
    for (::Image* p = images; p != nullptr; p = p->next) SetImageProgressMonitor(p, deadline_monitor, this);
}
bool Deadline::expired() const { return now_ms() > end_ms_ || tram::child_stop_requested(); }

std::string Deadline::why_expired() const {
    return tram::child_stop_requested()
               ? std::string("stopped")
               : "a band of rows took longer than " + std::to_string(OperationSeconds()) + " s";
}

}  // namespace detail

long long OperationSeconds() {
    const char* text = std::getenv("TRAMORINE_STEP_SECONDS");
    const long long seconds = text ? std::atoll(text) : 0;
    return seconds > 0 ? seconds : detail::kOperationSeconds;
}

}  // namespace tmgraph
