#pragma once
// Catches what a library prints on standard output and error during one call (libwmf
// writes its errors and notes there itself), so that it can go into the failure reason
// instead of the terminal. Both are given back when the capture ends.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace tram {

class OutputCapture {
public:
    OutputCapture() {
        std::fflush(stdout);
        std::fflush(stderr);
        char name[] = "/tmp/.tramorine-output-XXXXXX";
        file_ = ::mkstemp(name);
        if (file_ < 0) return;
        ::unlink(name);
        for (int fd : {STDOUT_FILENO, STDERR_FILENO}) {
            saved_[fd] = ::dup(fd);
            if (saved_[fd] >= 0) ::dup2(file_, fd);
        }
    }
    OutputCapture(const OutputCapture&) = delete;
    OutputCapture& operator=(const OutputCapture&) = delete;
    ~OutputCapture() { finish(); }

    // Ends the capture; what was printed, its lines joined by "; ", at most limit bytes.
    std::string finish(std::size_t limit = 400) {
        restore();
        std::string text;
        if (file_ < 0) return text;
        ::lseek(file_, 0, SEEK_SET);
        char buffer[512];
        for (ssize_t n; text.size() < limit && (n = ::read(file_, buffer, sizeof buffer)) > 0;)
            text.append(buffer, static_cast<std::size_t>(n));
        ::close(file_);
        file_ = -1;
        if (text.size() > limit) text.resize(limit);
        for (char& c : text)
            if (c == '\n') c = ';';
        while (!text.empty() && (text.back() == ';' || text.back() == ' ')) text.pop_back();
        std::string joined;
        for (std::size_t i = 0; i < text.size(); ++i) {
            joined += text[i];
            if (text[i] == ';' && i + 1 < text.size() && text[i + 1] != ' ') joined += ' ';
        }
        return joined;
    }

private:
    void restore() {
        std::fflush(stdout);
        std::fflush(stderr);
        for (int fd : {STDOUT_FILENO, STDERR_FILENO}) {
            if (saved_[fd] < 0) continue;
            ::dup2(saved_[fd], fd);
            ::close(saved_[fd]);
            saved_[fd] = -1;
        }
    }
    int file_ = -1;
    int saved_[3] = {-1, -1, -1};  // by descriptor
};

}  // namespace tram
