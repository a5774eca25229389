#include "tmgraphc/picture.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "common/netpbm.h"

namespace tmgraphc {
namespace {

class Scanner {
public:
    explicit Scanner(const std::string& s) : s_(s) {}
    // The next whitespace-separated token, comments skipped.
    std::string token() {
        if (pos_ >= s_.size()) return {};
        while (pos_ < s_.size()) {
            if (s_[pos_] == '#') {
                while (pos_ < s_.size() && s_[pos_] != '\n') ++pos_;
            } else if (std::isspace(static_cast<unsigned char>(s_[pos_]))) {
                ++pos_;
            } else {
                break;
            }
        }
        size_t start = pos_;
        while (pos_ < s_.size() && !std::isspace(static_cast<unsigned char>(s_[pos_])) && s_[pos_] != '#') ++pos_;
        return s_.substr(start, pos_ - start);
    }
    bool number(long long* out) {
        std::string t = token();
        if (t.empty() || t.size() > 9) return false;
        for (char c : t)
            if (!std::isdigit(static_cast<unsigned char>(c))) return false;
        *out = std::stoll(t);
        return true;
    }
    std::string line() {
        if (pos_ >= s_.size()) return {};
        size_t end = s_.find('\n', pos_);
        if (end == std::string::npos) end = s_.size();
        std::string l = s_.substr(pos_, end - pos_);
        pos_ = std::min(end + 1, s_.size());
        return l;
    }
    size_t pos() const { return pos_; }
    size_t left() const { return pos_ < s_.size() ? s_.size() - pos_ : 0; }
    const std::string& text() const { return s_; }
    void seek(size_t p) { pos_ = p; }

private:
    const std::string& s_;
    size_t pos_ = 0;
};

bool fail(std::string* error, const char* why) {
    if (error) *error = why;
    return false;
}

bool sane_size(long long w, long long h) { return w > 0 && h > 0 && w * h <= kMaxPixels; }

uint8_t scale(long long value, long long maxval) {
    if (value > maxval) value = maxval;
    return static_cast<uint8_t>((value * 255 + maxval / 2) / maxval);
}

// Samples of depth channels, each of 1 or 2 bytes, for a raster or plain text.
bool read_samples(Scanner& in, bool plain, int depth, long long maxval, Picture& p, std::string* error) {
    const size_t bytesPer = maxval > 255 ? 2 : 1;
    const size_t count = p.pixels.size() * size_t(depth);
    if (!plain && in.left() < count * bytesPer) return fail(error, "the picture data is shorter than its header says");
    const auto* raw = reinterpret_cast<const unsigned char*>(in.text().data()) + in.pos();
    for (size_t i = 0; i < p.pixels.size(); ++i) {
        long long v[4] = {0, 0, 0, 0};
        for (int c = 0; c < depth; ++c) {
            if (plain) {
                if (!in.number(&v[c])) return fail(error, "the picture data is shorter than its header says");
            } else {
                size_t k = (i * size_t(depth) + size_t(c)) * bytesPer;
                v[c] = bytesPer == 2 ? (raw[k] << 8 | raw[k + 1]) : raw[k];
            }
        }
        Rgb& px = p.pixels[i];
        if (depth >= 3)
            px = {scale(v[0], maxval), scale(v[1], maxval), scale(v[2], maxval)};
        else
            px.r = px.g = px.b = scale(v[0], maxval);
    }
    return true;
}

bool read_bits(Scanner& in, bool plain, Picture& p, std::string* error) {
    const size_t rowBytes = (size_t(p.width) + 7) / 8;
    if (!plain && in.left() < rowBytes * size_t(p.height))
        return fail(error, "the picture data is shorter than its header says");
    const auto* raw = reinterpret_cast<const unsigned char*>(in.text().data()) + in.pos();
    const std::string& s = in.text();
    size_t pos = in.pos();
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) {
            bool black;
            if (plain) {
                while (pos < s.size() && s[pos] != '0' && s[pos] != '1') ++pos;
                if (pos >= s.size()) return fail(error, "the picture data is shorter than its header says");
                black = s[pos++] == '1';
            } else {
                black = raw[size_t(y) * rowBytes + size_t(x) / 8] & (0x80 >> (x % 8));
            }
            uint8_t v = black ? 0 : 255;
            p.at(x, y) = {v, v, v};
        }
    }
    return true;
}

std::optional<Picture> read_pam(Scanner& in, std::string* error) {
    long long w = 0, h = 0, depth = 0, maxval = 0;
    std::string tuple;
    in.line();
    for (;;) {
        if (in.left() == 0) return fail(error, "the PAM header has no ENDHDR"), std::nullopt;
        std::string l = in.line();
        if (l.empty() || l[0] == '#') continue;
        auto space = l.find(' ');
        std::string key = l.substr(0, space), value = space == std::string::npos ? "" : l.substr(space + 1);
        auto num = [&](long long* out) {
            try {
                *out = std::stoll(value);
            } catch (...) {
                *out = 0;
            }
        };
        if (key == "ENDHDR") break;
        if (key == "WIDTH")
            num(&w);
        else if (key == "HEIGHT")
            num(&h);
        else if (key == "DEPTH")
            num(&depth);
        else if (key == "MAXVAL")
            num(&maxval);
        else if (key == "TUPLTYPE")
            tuple = value;
    }
    if (!sane_size(w, h) || depth < 1 || depth > 4 || maxval < 1 || maxval > 65535)
        return fail(error, "the PAM header is not valid"), std::nullopt;
    Picture p(int(w), int(h),
              tuple.rfind("RGB", 0) == 0             ? Kind::Colour
              : tuple.rfind("BLACKANDWHITE", 0) == 0 ? Kind::Bit
                                                     : Kind::Grey);
    if (!read_samples(in, false, int(depth), maxval, p, error)) return std::nullopt;
    if (depth < 3 && p.kind == Kind::Colour) p.kind = Kind::Grey;
    return p;
}

}  // namespace

std::optional<Picture> read_pnm(const std::string& bytes, std::string* error) {
    if (bytes.size() < 3 || bytes[0] != 'P' || bytes[1] < '1' || bytes[1] > '7') {
        fail(error, "it is not a netpbm picture");
        return std::nullopt;
    }
    Scanner in(bytes);
    const char type = bytes[1];
    if (type == '7') return read_pam(in, error);
    tram::netpbm::Header header;
    if (!tram::netpbm::read_header(bytes, header) || !sane_size(header.width, header.height) || header.maxval < 1 ||
        header.maxval > 65535) {
        fail(error, "the netpbm header is not valid");
        return std::nullopt;
    }
    const long long w = header.width, h = header.height, maxval = header.maxval;
    const bool bits = type == '1' || type == '4';
    in.seek(header.data);
    const bool plain = type <= '3';
    Picture p(int(w), int(h), bits ? Kind::Bit : (type == '2' || type == '5') ? Kind::Grey : Kind::Colour);
    bool ok = bits ? read_bits(in, plain, p, error)
                   : read_samples(in, plain, p.kind == Kind::Colour ? 3 : 1, maxval, p, error);
    if (!ok) return std::nullopt;
    return p;
}

uint8_t luminance(const Rgb& c) { return static_cast<uint8_t>((299 * c.r + 587 * c.g + 114 * c.b + 500) / 1000); }

std::string write_pnm(const Picture& p, Kind kind) {
    std::string out = tram::netpbm::header(kind == Kind::Bit ? '4' : kind == Kind::Grey ? '5' : '6', p.width, p.height);
    if (kind == Kind::Bit) {
        const size_t rowBytes = (size_t(p.width) + 7) / 8;
        std::string row(rowBytes, '\0');
        for (int y = 0; y < p.height; ++y) {
            std::fill(row.begin(), row.end(), '\0');
            for (int x = 0; x < p.width; ++x)
                if (luminance(p.at(x, y)) < 128) row[size_t(x) / 8] = char(row[size_t(x) / 8] | (0x80 >> (x % 8)));
            out += row;
        }
    } else {
        for (const Rgb& c : p.pixels) {
            if (kind == Kind::Grey) {
                out += char(luminance(c));
            } else {
                out += char(c.r);
                out += char(c.g);
                out += char(c.b);
            }
        }
    }
    return out;
}

Picture fit(const Picture& picture, int width, int height) {
    Picture out(width, height, picture.kind);
    for (auto& px : out.pixels) px = {255, 255, 255};
    for (int y = 0; y < std::min(height, picture.height); ++y)
        for (int x = 0; x < std::min(width, picture.width); ++x) out.at(x, y) = picture.at(x, y);
    return out;
}

}  // namespace tmgraphc
