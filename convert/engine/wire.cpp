#include "convert/engine/wire.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace tram::wire {

namespace {

// A frame larger than this is a damaged length, not a message.
constexpr uint32_t kLargestFrame = 256u << 20;

void put32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(v >> (8 * i)));
}

bool write_all(int fd, const char* data, size_t size) {
    while (size > 0) {
        // MSG_NOSIGNAL: a worker that died must not take the batch with it by SIGPIPE.
        ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool read_all(int fd, char* data, size_t size) {
    while (size > 0) {
        ssize_t n = ::read(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

Writer& Writer::i32(int32_t v) {
    put32(bytes_, static_cast<uint32_t>(v));
    return *this;
}

Writer& Writer::str(const std::string& s) {
    put32(bytes_, static_cast<uint32_t>(s.size()));
    bytes_ += s;
    return *this;
}

bool Reader::take(size_t n) {
    if (failed_ || n > bytes_.size() - at_) {
        failed_ = true;
        return false;
    }
    return true;
}

uint8_t Reader::u8() {
    if (!take(1)) return 0;
    return static_cast<uint8_t>(bytes_[at_++]);
}

int32_t Reader::i32() {
    if (!take(4)) return 0;
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(static_cast<uint8_t>(bytes_[at_++])) << (8 * i);
    return static_cast<int32_t>(v);
}

std::string Reader::str() {
    const uint32_t size = static_cast<uint32_t>(i32());
    if (!take(size)) return {};
    std::string s = bytes_.substr(at_, size);
    at_ += size;
    return s;
}

bool send_frame(int fd, const std::string& frame) {
    // Length and body in one write: one system call, and the peer wakes once per frame.
    std::string whole;
    whole.reserve(4 + frame.size());
    put32(whole, static_cast<uint32_t>(frame.size()));
    whole += frame;
    return write_all(fd, whole.data(), whole.size());
}

bool receive_frame(int fd, std::string& frame) {
    char head[4];
    if (!read_all(fd, head, 4)) return false;
    uint32_t size = 0;
    for (int i = 0; i < 4; ++i) size |= static_cast<uint32_t>(static_cast<uint8_t>(head[i])) << (8 * i);
    if (size > kLargestFrame) return false;
    frame.resize(size);
    return read_all(fd, frame.data(), size);
}

bool read_exactly(int fd, void* data, size_t size) { return read_all(fd, static_cast<char*>(data), size); }

}  // namespace tram::wire
