#pragma once
// Target names from a pattern: "{artist}/{n:3} {title}" names the target
// "<target folder>/<artist>/<001 title>.<ext>". Fields: {name} (the source's base name),
// {n} and {n:W} (the counter in selection order from 1, zero-padded to W digits), {ext}
// (the source's extension, without the dot), {w} and {h} (the picture's size),
// {date} and {date:FORMAT} (strftime; the EXIF date taken, else the file's modification
// time; first format %Y-%m-%d), {artist}, {title}, {track} (the tags). "{{" and "}}" are
// braces. "/" makes subfolders, which never leave the target folder: an absolute pattern
// and ".." are refused, and a value taken from a file never adds a folder.
#include <functional>
#include <optional>
#include <string>

namespace tram {

// What a pattern may ask of a source; read only for the fields the pattern names.
struct NameFacts {
    std::optional<int> width, height;
    std::optional<long long> date;  // seconds since the epoch
    std::string artist, title, track;
};

// Why a pattern cannot be used, or "" when it can.
std::string name_pattern_error(const std::string& pattern);

// Whether the pattern names a field that only the file's content gives (size, date, tags).
bool name_pattern_reads_files(const std::string& pattern);

struct PatternedName {
    std::string relative;  // expand: the name below the target folder, without extension; patterned_target: the target
    std::string error;
};
// The name the pattern gives the source'th file (index from 0). facts is called at most
// once, and only when the pattern needs it.
PatternedName expand_name_pattern(const std::string& pattern, const std::string& source, int index,
                                  const std::function<NameFacts()>& facts);

// The target a naming rule gave (folder/base.ext), renamed by the pattern: the same
// extension, under folder. Without a pattern, target itself.
PatternedName patterned_target(const std::string& pattern, const std::string& target, const std::string& folder,
                               const std::string& source, int index);

}  // namespace tram
