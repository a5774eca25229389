#include "convert/batch/driver_texts.h"

#include <initializer_list>
#include <string_view>

#include "convert/batch/batch_host.h"
#include "convert/batch/plain_reason.h"

namespace tram {

namespace {

// Replaces each "%s" in turn by the next argument; "%%" stays as written (the patterns
// have none), so a "%" inside an argument is never interpreted.
std::string fill(std::string_view pattern, std::initializer_list<const std::string*> args) {
    std::string out;
    auto next = args.begin();
    for (size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '%' && i + 1 < pattern.size() && pattern[i + 1] == 's' && next != args.end()) {
            out += **next++;
            ++i;
        } else {
            out += pattern[i];
        }
    }
    return out;
}

}  // namespace

std::string fill_text(const char* pattern, const std::string& a) { return fill(pattern, {&a}); }
std::string fill_text(const char* pattern, const std::string& a, const std::string& b) {
    return fill(pattern, {&a, &b});
}
std::string fill_text(const char* pattern, const std::string& a, const std::string& b, const std::string& c) {
    return fill(pattern, {&a, &b, &c});
}

std::string no_route_reason(SourceRoute source, const std::string& target) {
    if (source == SourceRoute::Undecided) return "its content is not recognised (the file is unreadable or too short)";
    if (source == SourceRoute::Film) return "AVI files cannot be converted to " + target;
    return "no conversion writes " + target;
}

std::vector<SummarySection> summary_sections(const std::vector<FileOutcome>& files) {
    SummarySection failed{kSummaryHeading, {}}, warned{kSummaryWarningsHeading, {}};
    for (const auto& f : files) {
        if (!in_summary(f)) continue;
        const bool written = f.status == FileStatus::Written;
        std::string line = f.source + ": " + (f.reason.empty() ? "not written" : plain_reason(f.reason, f.source));
        if (!f.written.empty()) line += " (written: " + written_text(f) + ")";
        (written ? warned : failed).lines.push_back(std::move(line));
    }
    std::vector<SummarySection> sections;
    for (auto* s : {&failed, &warned})
        if (!s->lines.empty()) sections.push_back(std::move(*s));
    return sections;
}

std::string summary_text(const std::vector<FileOutcome>& files) {
    std::string text;
    for (const auto& s : summary_sections(files)) {
        if (!text.empty()) text += "\n\n";
        text += s.heading;
        for (const auto& line : s.lines) text += "\n" + line;
    }
    return text;
}

std::string written_text(const FileOutcome& outcome) {
    const auto& w = outcome.written;
    if (w.empty()) return outcome.target;
    if (w.size() == 1) return w.front();
    return w.front() + " ... " + w.back() + " (" + std::to_string(w.size()) + " files)";
}

}  // namespace tram
