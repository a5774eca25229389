// Palettes chosen over every band (the picture's own colours when they fit, else a median
// cut of a 15-bit histogram), rows mapped to them with Floyd-Steinberg dithering, and the
// GIF writer that uses them: LZW in sub-blocks, interlaced rows through the work folder.
#include <algorithm>
#include <array>
#include <cerrno>

#include "strips_parts.h"

namespace tmgraph::strips {

constexpr uint32_t kNone = 0xFFFFFFFFu;

void Palette::start(const Layout& in, int colours, uint32_t transparent, bool clearAllowed) {
    in_ = in;
    wanted_ = std::clamp(colours, 2, 256);
    mono_ = colours == 2;
    transparent_ = clearAllowed ? transparent : kNone;
    alpha_ = clearAllowed && (in.channels == 2 || in.channels == 4);
    // Without a first pass, a place is kept for transparent pixels whenever there may be some.
    sawClear_ = mono_ && (alpha_ || transparent_ != kNone);
    px_.resize(std::size_t(in.width) * 4);
    if (!mono_) hist_.assign(32768 * 4, 0);
}

void Palette::rgba(const unsigned char* row, unsigned char* out) const {
    const int c = in_.channels;
    const auto* wide = reinterpret_cast<const uint16_t*>(row);
    for (uint32_t x = 0; x < in_.width; ++x, out += 4) {
        unsigned char s[4] = {0, 0, 0, 255};
        for (int k = 0; k < c; ++k)
            s[k] = in_.depth == 16 ? static_cast<unsigned char>(wide[std::size_t(x) * c + k] >> 8)
                                   : row[std::size_t(x) * c + k];
        if (c <= 2) {
            out[0] = out[1] = out[2] = s[0];
            out[3] = c == 2 ? s[1] : 255;
        } else {
            out[0] = s[0], out[1] = s[1], out[2] = s[2];
            out[3] = c == 4 ? s[3] : 255;
        }
    }
}

bool Palette::clear(const unsigned char* p) const {
    if (alpha_ && p[3] < 128) return true;
    return transparent_ != kNone && (uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2]) == transparent_;
}

void Palette::survey(const unsigned char* rows, uint32_t count) {
    const std::size_t rowBytes = in_.row_bytes();
    uint32_t last = kNone;
    for (uint32_t i = 0; i < count; ++i) {
        rgba(rows + i * rowBytes, px_.data());
        for (uint32_t x = 0; x < in_.width; ++x) {
            const unsigned char* p = &px_[std::size_t(x) * 4];
            if (clear(p)) {
                sawClear_ = true;
                continue;
            }
            const uint32_t bin = uint32_t(p[0] >> 3) << 10 | uint32_t(p[1] >> 3) << 5 | uint32_t(p[2] >> 3);
            uint64_t* h = &hist_[std::size_t(bin) * 4];
            ++h[0], h[1] += p[0], h[2] += p[1], h[3] += p[2];
            const uint32_t rgb = uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
            if (!exact_ || rgb == last) continue;
            last = rgb;
            auto at = std::lower_bound(seen_.begin(), seen_.end(), rgb);
            if (at != seen_.end() && *at == rgb) continue;
            if (int(seen_.size()) >= wanted_) {
                exact_ = false;
                seen_ = {};
                continue;
            }
            seen_.insert(at, rgb);
        }
    }
}

namespace {

struct Box {
    std::array<int, 3> lo{0, 0, 0}, hi{31, 31, 31};
    uint64_t count = 0;
};

template <class F>
void each_bin(const Box& b, F f) {
    for (int r = b.lo[0]; r <= b.hi[0]; ++r)
        for (int g = b.lo[1]; g <= b.hi[1]; ++g)
            for (int bl = b.lo[2]; bl <= b.hi[2]; ++bl)
                f(r, g, bl, uint32_t(r) << 10 | uint32_t(g) << 5 | uint32_t(bl));
}

// Shrinks a box to the bins that hold pixels and counts them.
void tighten(Box& b, const std::vector<uint64_t>& hist) {
    Box t;
    t.lo = {31, 31, 31};
    t.hi = {0, 0, 0};
    each_bin(b, [&](int r, int g, int bl, uint32_t bin) {
        const uint64_t n = hist[std::size_t(bin) * 4];
        if (n == 0) return;
        t.count += n;
        const int c[3] = {r, g, bl};
        for (int k = 0; k < 3; ++k) t.lo[k] = std::min(t.lo[k], c[k]), t.hi[k] = std::max(t.hi[k], c[k]);
    });
    if (t.count == 0) t.lo = t.hi = b.lo;
    b = t;
}

}  // namespace

void Palette::build() {
    colours_.clear();
    if (mono_) {
        colours_ = {0x000000u, 0xFFFFFFu};
        exact_ = false;
    } else if (exact_ && int(seen_.size()) + (sawClear_ ? 1 : 0) <= wanted_) {
        colours_ = seen_;
    } else {
        exact_ = false;
        const int target = std::max(1, wanted_ - (sawClear_ ? 1 : 0));
        std::vector<Box> boxes(1);
        tighten(boxes[0], hist_);
        while (int(boxes.size()) < target) {
            // The box with the most pixels over the longest side is cut at its median.
            int best = -1;
            uint64_t bestScore = 0;
            for (std::size_t i = 0; i < boxes.size(); ++i) {
                const Box& b = boxes[i];
                const int side = std::max({b.hi[0] - b.lo[0], b.hi[1] - b.lo[1], b.hi[2] - b.lo[2]});
                if (side > 0 && b.count * uint64_t(side) > bestScore)
                    best = int(i), bestScore = b.count * uint64_t(side);
            }
            if (best < 0) break;
            Box& b = boxes[std::size_t(best)];
            int axis = 0;
            for (int k = 1; k < 3; ++k)
                if (b.hi[k] - b.lo[k] > b.hi[axis] - b.lo[axis]) axis = k;
            std::array<uint64_t, 32> along{};
            each_bin(b, [&](int r, int g, int bl, uint32_t bin) {
                const int c[3] = {r, g, bl};
                along[std::size_t(c[axis])] += hist_[std::size_t(bin) * 4];
            });
            int cut = b.lo[axis];
            for (uint64_t sum = along[std::size_t(cut)]; cut < b.hi[axis] - 1 && sum * 2 < b.count;)
                sum += along[std::size_t(++cut)];
            Box upper = b;
            b.hi[axis] = cut;
            upper.lo[axis] = cut + 1;
            tighten(b, hist_);
            tighten(upper, hist_);
            boxes.push_back(upper);
        }
        for (const Box& b : boxes) {
            uint64_t n = 0, s[3] = {0, 0, 0};
            each_bin(b, [&](int, int, int, uint32_t bin) {
                const uint64_t* h = &hist_[std::size_t(bin) * 4];
                n += h[0], s[0] += h[1], s[1] += h[2], s[2] += h[3];
            });
            if (n == 0) continue;
            colours_.push_back(uint32_t((s[0] + n / 2) / n) << 16 | uint32_t((s[1] + n / 2) / n) << 8 |
                               uint32_t((s[2] + n / 2) / n));
        }
        if (colours_.empty()) colours_.push_back(0);
    }
    hist_ = {};
    if (sawClear_) {
        transparentIndex_ = int(colours_.size());
        colours_.push_back(transparent_ != kNone ? transparent_ : 0);
    }
    cache_.assign(32768, -1);
    err_.assign((std::size_t(in_.width) + 2) * 3, 0);
    nextErr_ = err_;
}

int Palette::nearest(int r, int g, int b) {
    int best = 0;
    long bestDistance = -1;
    for (int i = 0; i < int(colours_.size()); ++i) {
        if (i == transparentIndex_) continue;
        const uint32_t c = colours_[std::size_t(i)];
        const long dr = r - int(c >> 16), dg = g - int((c >> 8) & 0xFF), db = b - int(c & 0xFF);
        const long d = dr * dr * 3 + dg * dg * 4 + db * db * 2;
        if (bestDistance < 0 || d < bestDistance) best = i, bestDistance = d;
    }
    return best;
}

void Palette::map(const unsigned char* row, unsigned char* indexes) {
    rgba(row, px_.data());
    if (exact_) {
        for (uint32_t x = 0; x < in_.width; ++x) {
            const unsigned char* p = &px_[std::size_t(x) * 4];
            if (sawClear_ && clear(p)) {
                indexes[x] = static_cast<unsigned char>(transparentIndex_);
                continue;
            }
            const uint32_t rgb = uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
            const auto at = std::lower_bound(
                colours_.begin(), colours_.begin() + (sawClear_ ? colours_.size() - 1 : colours_.size()), rgb);
            indexes[x] = static_cast<unsigned char>(at - colours_.begin());
        }
        return;
    }
    std::fill(nextErr_.begin(), nextErr_.end(), 0);
    for (uint32_t x = 0; x < in_.width; ++x) {
        unsigned char* p = &px_[std::size_t(x) * 4];
        if (clear(p)) {
            indexes[x] = static_cast<unsigned char>(transparentIndex_);
            continue;
        }
        if (mono_) p[0] = p[1] = p[2] = luma(p[0], p[1], p[2]);
        int v[3];
        int* e = &err_[(std::size_t(x) + 1) * 3];
        for (int k = 0; k < 3; ++k) v[k] = std::clamp(int(p[k]) + e[k] / 16, 0, 255);
        int index;
        if (mono_) {
            index = v[0] >= 128 ? 1 : 0;
        } else {
            const uint32_t key = uint32_t(v[0] >> 3) << 10 | uint32_t(v[1] >> 3) << 5 | uint32_t(v[2] >> 3);
            if (cache_[key] < 0) cache_[key] = int16_t(nearest(v[0] | 4, v[1] | 4, v[2] | 4));
            index = cache_[key];
        }
        indexes[x] = static_cast<unsigned char>(index);
        const uint32_t c = colours_[std::size_t(index)];
        const int chosen[3] = {int(c >> 16), int((c >> 8) & 0xFF), int(c & 0xFF)};
        int* right = e + 3;
        int* below = &nextErr_[(std::size_t(x) + 1) * 3];
        for (int k = 0; k < 3; ++k) {
            const int q = v[k] - chosen[k];
            right[k] += q * 7;
            below[k - 3] += q * 3;
            below[k] += q * 5;
            below[k + 3] += q;
        }
    }
    std::swap(err_, nextErr_);
}

namespace {

// GIF's variable-length LZW (the classic hashed encoder), in sub-blocks of 255 bytes.
class Lzw {
public:
    Lzw(std::FILE* file, int minBits) : file_(file), init_(minBits + 1) {
        clear_ = 1 << minBits;
        next_ = clear_ + 2;
        bits_ = init_;
        max_ = (1 << bits_) - 1;
        table_.fill(-1);
        emit(clear_);
    }
    void put(const unsigned char* k, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i) add(k[i]);
    }
    bool end() {
        if (prefix_ >= 0) emit(prefix_);
        emit(clear_ + 1);
        if (used_ > 0) block_[std::size_t(count_++)] = static_cast<unsigned char>(acc_);
        flush();
        return ok_;
    }
    bool ok() const { return ok_; }

private:
    static constexpr int kSize = 5003;
    void add(int c) {
        if (prefix_ < 0) {
            prefix_ = c;
            return;
        }
        const int32_t key = (c << 12) + prefix_;
        int i = (c << 4) ^ prefix_;
        const int step = i == 0 ? 1 : kSize - i;
        while (table_[std::size_t(i)] >= 0) {
            if (table_[std::size_t(i)] == key) {
                prefix_ = codes_[std::size_t(i)];
                return;
            }
            if ((i -= step) < 0) i += kSize;
        }
        emit(prefix_);
        prefix_ = c;
        if (next_ < 4096) {
            codes_[std::size_t(i)] = uint16_t(next_++);
            table_[std::size_t(i)] = key;
        } else {
            table_.fill(-1);
            next_ = clear_ + 2;
            reset_ = true;
            emit(clear_);
        }
    }
    void emit(int code) {
        acc_ |= uint32_t(code) << used_;
        used_ += bits_;
        while (used_ >= 8) {
            block_[std::size_t(count_++)] = static_cast<unsigned char>(acc_);
            acc_ >>= 8;
            used_ -= 8;
            if (count_ == 255) flush();
        }
        if (reset_) {
            bits_ = init_;
            max_ = (1 << bits_) - 1;
            reset_ = false;
        } else if (next_ > max_) {
            ++bits_;
            max_ = bits_ == 12 ? 4096 : (1 << bits_) - 1;
        }
    }
    void flush() {
        if (count_ == 0) return;
        const unsigned char n = static_cast<unsigned char>(count_);
        if (std::fwrite(&n, 1, 1, file_) != 1 ||
            std::fwrite(block_.data(), 1, std::size_t(count_), file_) != std::size_t(count_))
            ok_ = false;
        count_ = 0;
    }
    std::FILE* file_;
    int init_, clear_, next_, bits_, max_;
    int prefix_ = -1;
    bool reset_ = false, ok_ = true;
    uint32_t acc_ = 0;
    int used_ = 0, count_ = 0;
    std::array<int32_t, kSize> table_{};
    std::array<uint16_t, kSize> codes_{};
    std::array<unsigned char, 255> block_{};
};

class GifWriter final : public Writer {
public:
    GifWriter(std::FILE* file, const StripTarget& target, GifFrames* frames = nullptr)
        : file_(file), target_(target), frames_(frames) {}
    bool begin(const Layout& in, const Meta&) override {
        layout_ = in;
        if (in.width > 0xFFFF || in.height > 0xFFFF) {
            error = "a GIF picture is at most 65535 pixels wide and high; this one is " + std::to_string(in.width) +
                    "x" + std::to_string(in.height);
            return false;
        }
        palette_.start(in, target_.colours > 0 ? target_.colours : 256, target_.transparent, !target_.gif87);
        indexes_.resize(in.width);
        if (target_.interlace) {
            rows_ = std::make_unique<RowFile>();
            if (!rows_->open(in.width, in.height, &error)) return false;
        }
        return true;
    }
    bool surveys() const override { return target_.colours != 2; }
    void survey(const unsigned char* rows, uint32_t count) override { palette_.survey(rows, count); }
    bool write(const unsigned char* rows, uint32_t count) override {
        if (!lzw_ && !header()) return false;
        const std::size_t rowBytes = layout_.row_bytes();
        for (uint32_t i = 0; i < count; ++i, ++next_) {
            palette_.map(rows + i * rowBytes, indexes_.data());
            if (rows_) {
                if (!rows_->put(next_, indexes_.data(), &error)) return false;
            } else {
                lzw_->put(indexes_.data(), indexes_.size());
            }
        }
        return written();
    }
    bool finish() override {
        if (!lzw_ && !header()) return false;
        if (rows_) {
            // Every 8th row from 0, every 8th from 4, every 4th from 2, every 2nd from 1.
            static constexpr uint32_t kStart[] = {0, 4, 2, 1}, kStep[] = {8, 8, 4, 2};
            for (int pass = 0; pass < 4; ++pass)
                for (uint32_t y = kStart[pass]; y < layout_.height; y += kStep[pass]) {
                    if (!rows_->get(y, indexes_.data(), &error)) return false;
                    lzw_->put(indexes_.data(), indexes_.size());
                }
        }
        if (!lzw_->end()) return written();
        // A frame of several ends its data; the file's trailer comes after the last.
        const unsigned char tail[2] = {0x00, 0x3B};
        const std::size_t n = frames_ ? 1 : 2;
        if (std::fwrite(tail, 1, n, file_) != n || std::fflush(file_) != 0) return failed();
        return true;
    }

private:
    bool failed() {
        error = std::strerror(errno ? errno : EIO);
        return false;
    }
    bool written() { return lzw_->ok() || failed(); }
    bool header() {
        palette_.build();
        const std::vector<uint32_t>& colours = palette_.colours();
        int bits = 1;
        while ((1u << bits) < colours.size()) ++bits;
        std::vector<unsigned char> h;
        auto le16 = [&](uint32_t v) {
            h.push_back(static_cast<unsigned char>(v));
            h.push_back(static_cast<unsigned char>(v >> 8));
        };
        auto table = [&] {
            for (uint32_t i = 0; i < (1u << bits); ++i) {
                const uint32_t c = i < colours.size() ? colours[i] : 0;
                h.push_back(static_cast<unsigned char>(c >> 16));
                h.push_back(static_cast<unsigned char>(c >> 8));
                h.push_back(static_cast<unsigned char>(c));
            }
        };
        if (!frames_ || frames_->count == 0) {
            h.assign(target_.gif87 ? "GIF87a" : "GIF89a", (target_.gif87 ? "GIF87a" : "GIF89a") + 6);
            // Frames of an animation have colours of their own; the screen is the first one's size.
            le16(layout_.width);
            le16(layout_.height);
            h.push_back(static_cast<unsigned char>(frames_ ? 0x70 : 0x80 | 0x70 | (bits - 1)));
            h.push_back(0);
            h.push_back(0);
            if (!frames_) table();
            if (frames_ && frames_->iterations != 1) {
                static constexpr unsigned char kLoop[] = {0x21, 0xFF, 11,  'N', 'E', 'T', 'S', 'C',
                                                          'A',  'P',  'E', '2', '.', '0', 3,   1};
                h.insert(h.end(), kLoop, kLoop + sizeof kLoop);
                le16(uint32_t(frames_->iterations));
                h.push_back(0);
            }
        }
        if (!target_.gif87 && !target_.comment.empty()) {
            h.push_back(0x21);
            h.push_back(0xFE);
            for (std::size_t at = 0; at < target_.comment.size(); at += 255) {
                const std::size_t n = std::min<std::size_t>(255, target_.comment.size() - at);
                h.push_back(static_cast<unsigned char>(n));
                h.insert(h.end(), target_.comment.begin() + long(at), target_.comment.begin() + long(at + n));
            }
            h.push_back(0);
        }
        if (frames_) {
            const int clear = palette_.transparent_index();
            h.insert(h.end(), {0x21, 0xF9, 4, static_cast<unsigned char>(clear >= 0 ? 1 : 0)});
            le16(uint32_t(frames_->delay));
            h.push_back(static_cast<unsigned char>(clear >= 0 ? clear : 0));
            h.push_back(0);
        } else if (palette_.transparent_index() >= 0) {
            const unsigned char control[] = {
                0x21, 0xF9, 4, 1, 0, 0, static_cast<unsigned char>(palette_.transparent_index()), 0};
            h.insert(h.end(), control, control + sizeof control);
        }
        h.push_back(0x2C);
        le16(0);
        le16(0);
        le16(layout_.width);
        le16(layout_.height);
        h.push_back(static_cast<unsigned char>((target_.interlace ? 0x40 : 0) | (frames_ ? 0x80 | (bits - 1) : 0)));
        if (frames_) {
            table();
            ++frames_->count;
        }
        const int minBits = std::max(2, bits);
        h.push_back(static_cast<unsigned char>(minBits));
        if (std::fwrite(h.data(), 1, h.size(), file_) != h.size()) return failed();
        lzw_ = std::make_unique<Lzw>(file_, minBits);
        return true;
    }
    std::FILE* file_;
    const StripTarget& target_;
    GifFrames* frames_;
    Layout layout_;
    Palette palette_;
    std::vector<unsigned char> indexes_;
    std::unique_ptr<RowFile> rows_;
    std::unique_ptr<Lzw> lzw_;
    uint32_t next_ = 0;
};

}  // namespace

std::unique_ptr<Writer> make_gif_writer(const StripTarget& target, std::FILE* file) {
    return std::make_unique<GifWriter>(file, target);
}

std::unique_ptr<Writer> make_gif_frame_writer(const StripTarget& target, std::FILE* file, GifFrames* frames) {
    return std::make_unique<GifWriter>(file, target, frames);
}

bool end_gif(std::FILE* file) { return std::fputc(0x3B, file) != EOF && std::fflush(file) == 0; }

}  // namespace tmgraph::strips
