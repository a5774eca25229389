#pragma once
// The message a companion left after its last call, kept for the routes' lastError().
#include <string>

namespace tram {

struct CompanionError {
    // Runs the operation, then reads the message it left ("" for none). The message must
    // not be read beside the call: argument order is unspecified, and the text it points to
    // is replaced by the call itself.
    template <typename Op, typename Message>
    int keep(Op op, Message message) {
        const int result = op();
        const char* m = message();
        text = m ? m : "";
        return result;
    }
    // An operation that leaves no message.
    template <typename Op>
    int keep(Op op) {
        text.clear();
        return op();
    }
    std::string text;
};

}  // namespace tram
