#pragma once
// The messages between a batch and its worker processes: length-prefixed frames over a
// stream socket, each a sequence of numbers and byte strings written and read in the same
// order by both sides.
#include <cstdint>
#include <string>

namespace tram::wire {

class Writer {
public:
    explicit Writer(uint8_t kind) { u8(kind); }
    Writer& u8(uint8_t v) {
        bytes_.push_back(static_cast<char>(v));
        return *this;
    }
    Writer& i32(int32_t v);
    Writer& str(const std::string& s);
    const std::string& bytes() const { return bytes_; }

private:
    std::string bytes_;
};

// Reads what a Writer wrote; a short or damaged frame sets failed() and reads as zeros.
class Reader {
public:
    explicit Reader(const std::string& bytes) : bytes_(bytes) {}
    uint8_t u8();
    int32_t i32();
    std::string str();
    bool failed() const { return failed_; }

private:
    bool take(size_t n);
    const std::string& bytes_;
    size_t at_ = 0;
    bool failed_ = false;
};

// Whole frames on a blocking socket; false when the peer has gone or the frame is damaged.
bool send_frame(int fd, const std::string& frame);
bool receive_frame(int fd, std::string& frame);
// Exactly size bytes from a blocking socket; false when the peer has gone first.
bool read_exactly(int fd, void* data, size_t size);

}  // namespace tram::wire
