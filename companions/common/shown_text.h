#pragma once
// Text from outside (file names, a library's messages) made safe to print on a terminal:
// control characters and bytes that are not UTF-8 are shown as escapes, in the manner of
// `ls -b` ("\033", "\n", "\377"), so an escape sequence in a name is seen, never obeyed.
#include <cstddef>
#include <string>

namespace tram {

// keepNewlines: a line break stays one (a message of several lines).
inline std::string shown_text(const std::string& text, bool keepNewlines = false) {
    std::string out;
    out.reserve(text.size());
    auto octal = [&out](unsigned char c) {
        out += '\\';
        out += static_cast<char>('0' + ((c >> 6) & 7));
        out += static_cast<char>('0' + ((c >> 3) & 7));
        out += static_cast<char>('0' + (c & 7));
    };
    const std::size_t n = text.size();
    for (std::size_t i = 0; i < n;) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '\n' && keepNewlines) {
            out += '\n';
            ++i;
        } else if (c < 0x20 || c == 0x7f) {
            switch (c) {
                case '\n':
                    out += "\\n";
                    break;
                case '\t':
                    out += "\\t";
                    break;
                case '\r':
                    out += "\\r";
                    break;
                default:
                    octal(c);
            }
            ++i;
        } else if (c < 0x80) {
            out += static_cast<char>(c);
            ++i;
        } else {
            // A whole UTF-8 sequence, not overlong, not a surrogate, not a C1 control.
            std::size_t length = c >= 0xf0 && c <= 0xf4 ? 4 : c >= 0xe0 ? 3 : c >= 0xc2 && c < 0xe0 ? 2 : 0;
            if (c >= 0xf5) length = 0;
            bool valid = length > 0 && i + length <= n;
            for (std::size_t k = 1; valid && k < length; ++k)
                valid = (static_cast<unsigned char>(text[i + k]) & 0xc0) == 0x80;
            if (valid) {
                const unsigned char d = static_cast<unsigned char>(text[i + 1]);
                if (c == 0xc2 && d < 0xa0) valid = false;   // C1 controls
                if (c == 0xe0 && d < 0xa0) valid = false;   // overlong
                if (c == 0xed && d >= 0xa0) valid = false;  // surrogates
                if (c == 0xf0 && d < 0x90) valid = false;   // overlong
                if (c == 0xf4 && d >= 0x90) valid = false;  // beyond U+10FFFF
            }
            if (!valid) {
                octal(c);
                ++i;
                continue;
            }
            out.append(text, i, length);
            i += length;
        }
    }
    return out;
}

}  // namespace tram
