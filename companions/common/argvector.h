#pragma once
// The project namespace is "tram": "tm" would clash with the C library's struct tm.
// A command-line style argument vector for one companion call: a count and an array of
// separately owned, zero-terminated strings. Element 0 is "Tramorine" unless the call
// says otherwise; a switch and its value are separate elements; numbers are decimal text.
#include <initializer_list>
#include <string>
#include <vector>

namespace tram {

class ArgVector {
public:
    ArgVector() = default;
    ArgVector(std::initializer_list<std::string> items) : items_(items) {}

    void push(std::string item) { items_.push_back(std::move(item)); }
    int count() const { return static_cast<int>(items_.size()); }
    const std::string& operator[](int i) const { return items_[static_cast<size_t>(i)]; }
    const std::vector<std::string>& items() const { return items_; }

    // argv-style view, valid until the vector changes; ends with a null pointer.
    char** argv() {
        pointers_.clear();
        for (auto& s : items_) pointers_.push_back(s.data());
        pointers_.push_back(nullptr);
        return pointers_.data();
    }

    bool operator==(const ArgVector& other) const { return items_ == other.items_; }

private:
    std::vector<std::string> items_;
    std::vector<char*> pointers_;
};

}  // namespace tram
