#include "tmgraph/strips.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "common/child_process.h"
#include "common/temp_target.h"
#include "magick_session.h"
#include "strips_parts.h"

namespace tmgraph {
namespace {

using detail::set_error;
using namespace strips;

// ---- the pipeline ----------------------------------------------------------------------

// The reader decodes bands on a thread of its own while the writer encodes the previous
// ones: the time is that of the slower side, not of both. Three bands at most are alive.
class Bands {
public:
    Bands(Reader& reader, std::size_t bandRows) : reader_(reader), bandRows_(bandRows) {}
    ~Bands() {
        stop();
        if (thread_.joinable()) thread_.join();
    }
    void start() {
        thread_ = std::thread([this] { produce(); });
    }
    // The next band (empty at the end or on failure: see failed()).
    std::vector<unsigned char> next() {
        std::unique_lock<std::mutex> lock(mutex_);
        ready_.wait(lock, [&] { return !full_.empty() || done_; });
        if (full_.empty()) return {};
        std::vector<unsigned char> band = std::move(full_.front());
        full_.pop_front();
        room_.notify_one();
        return band;
    }
    void recycle(std::vector<unsigned char> band) {
        std::lock_guard<std::mutex> lock(mutex_);
        spare_.push_back(std::move(band));
    }
    void stop() {
        std::lock_guard<std::mutex> lock(mutex_);
        stopped_ = true;
        room_.notify_all();
    }
    bool failed() const { return failed_; }

private:
    void produce() {
        const Layout& l = reader_.layout;
        for (uint32_t y = 0; y < l.height;) {
            const uint32_t rows = uint32_t(std::min<std::size_t>(bandRows_, l.height - y));
            std::vector<unsigned char> band;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                room_.wait(lock, [&] { return full_.size() < 2 || stopped_; });
                if (stopped_) break;
                if (!spare_.empty()) {
                    band = std::move(spare_.back());
                    spare_.pop_back();
                }
            }
            band.resize(rows * l.row_bytes());
            if (!reader_.read(band.data(), rows)) {
                failed_ = true;
                break;
            }
            y += rows;
            std::lock_guard<std::mutex> lock(mutex_);
            full_.push_back(std::move(band));
            ready_.notify_one();
        }
        std::lock_guard<std::mutex> lock(mutex_);
        done_ = true;
        ready_.notify_all();
    }
    Reader& reader_;
    std::size_t bandRows_;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable ready_, room_;
    std::deque<std::vector<unsigned char>> full_;
    std::vector<std::vector<unsigned char>> spare_;
    bool done_ = false, stopped_ = false;
    std::atomic<bool> failed_{false};
};

}  // namespace

bool WantsStrips(const std::string& source) {
    detail::ensure_session();
    const StripFormat format = format_of(source);
    if (format == StripFormat::None) return false;
    std::unique_ptr<Reader> reader = open_reader(source, true);
    if (!reader || reader->layout.width == 0) return false;
    const uint64_t w = reader->layout.width, h = reader->layout.height;
    return w * h > tram::kStripPixels || w > GetMagickResourceLimit(WidthResource) ||
           h > GetMagickResourceLimit(HeightResource) || w * h * 8 > GetMagickResourceLimit(MemoryResource);
}

namespace {
std::vector<std::string> last_dropped;
}  // namespace

const std::vector<std::string>& LastDropped() { return last_dropped; }

StripResult ConvertByStrips(const std::string& source, const StripTarget& target,
                            const std::function<void(int)>& progress) {
    detail::clear_error();
    detail::clear_warning();
    detail::ensure_session();
    last_dropped.clear();
    // The time limit holds for each band (progress is reported after each), not for the
    // whole of a picture of any size.
    if (target.format == StripFormat::Fits) return ConvertFitsByStrips(source, target, progress, &last_dropped);
    detail::Deadline deadline;
    // Turned as the library route turns pictures: by a JPEG's EXIF orientation.
    const int orientation = target.upright && format_of(source) == StripFormat::Jpeg ? JpegOrientation(source) : 0;
    auto open = [&] { return turned(open_reader(source), orientation); };
    std::unique_ptr<Reader> reader = open();
    if (!reader) return StripResult::NotApplicable;
    if (reader->unsupported) return StripResult::NotApplicable;
    if (!reader->error.empty() || reader->layout.width == 0) {
        set_error(source, detail::damaged_text(reader->error.empty() ? "it has no rows" : reader->error));
        return StripResult::Failed;
    }
    const Layout layout = reader->layout;
    read_metadata(source, reader->meta, orientation >= 2);

    tram::TempTarget temp(target.path, "");
    if (!temp.ok()) {
        set_error(target.path, temp.failure().empty() ? "cannot create a file in the target folder" : temp.failure());
        return StripResult::Failed;
    }
    // The stdio writers get a descriptor of their own, closed with their stream.
    std::FILE* file = nullptr;
    if (!writes_by_descriptor(target.format)) {
        const int copy = ::dup(temp.descriptor());
        file = copy >= 0 ? ::fdopen(copy, "wb") : nullptr;
        if (!file) {
            if (copy >= 0) ::close(copy);
            set_error(target.path, std::strerror(errno));
            return StripResult::Failed;
        }
        std::setvbuf(file, nullptr, _IOFBF, 1 << 20);
    }
    struct Closer {
        std::FILE*& f;
        ~Closer() {
            if (f) std::fclose(f);
        }
    } closer{file};
    std::unique_ptr<Writer> writer = make_writer(target, file, temp.descriptor());
    if (!writer) return StripResult::NotApplicable;
    if (!writer->begin(layout, reader->meta)) {
        set_error(target.path, writer->error);
        return StripResult::Failed;
    }

    const std::size_t bandRows =
        std::clamp<std::size_t>((8u << 20) / std::max<std::size_t>(1, layout.row_bytes()), 16, 1024);
    // A palette writer sees every band twice: the first half of the progress counts its colours.
    const bool survey = writer->surveys();
    int shown = -1;
    auto pass = [&](Reader& from, bool first, int low, int high) {
        Bands bands(from, bandRows);
        bands.start();
        uint32_t done = 0;
        while (done < layout.height) {
            if (deadline.expired()) {
                bands.stop();
                set_error(source, deadline.why_expired());
                return false;
            }
            std::vector<unsigned char> band = bands.next();
            if (band.empty()) break;
            const uint32_t rows = uint32_t(band.size() / layout.row_bytes());
            if (first) {
                writer->survey(band.data(), rows);
            } else if (!writer->write(band.data(), rows)) {
                bands.stop();
                set_error(target.path, writer->error);
                return false;
            }
            done += rows;
            bands.recycle(std::move(band));
            const int percent = low + int(uint64_t(done) * uint64_t(high - low) / layout.height);
            if (progress && percent != shown) progress(shown = percent);
            deadline = detail::Deadline();
        }
        if (bands.failed() || done < layout.height) {
            set_error(source, detail::damaged_text(from.error.empty() ? "it ends before its last row" : from.error));
            return false;
        }
        return true;
    };
    const Meta meta = reader->meta;
    std::string warning = reader->warning;
    if (survey) {
        if (!pass(*reader, true, 0, 50)) return StripResult::Failed;
        // One decoder at a time: a progressive JPEG's holds all its coefficients.
        reader.reset();
        reader = open();
        if (!reader || !reader->error.empty() || reader->layout.width != layout.width ||
            reader->layout.height != layout.height || reader->layout.channels != layout.channels) {
            set_error(source, "it cannot be read a second time");
            return StripResult::Failed;
        }
    }
    if (!pass(*reader, false, survey ? 50 : 0, 100)) return StripResult::Failed;
    if (!writer->finish() || (file && std::fflush(file) != 0)) {
        set_error(target.path, writer->error.empty() ? std::strerror(errno) : writer->error);
        return StripResult::Failed;
    }
    if (!temp.commit()) {
        set_error(target.path, temp.failure());
        return StripResult::Failed;
    }
    if (warning.empty()) warning = reader->warning;
    if (!warning.empty()) detail::set_warning(warning);
    if (!meta.exif.empty() && !writer->keptExif) last_dropped.push_back("exif");
    if (!meta.xmp.empty() && !writer->keptXmp) last_dropped.push_back("xmp");
    if (!meta.icc.empty() && !writer->keptIcc) last_dropped.push_back("icc");
    return StripResult::Written;
}

}  // namespace tmgraph
