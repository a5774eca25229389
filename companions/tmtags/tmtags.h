#pragma once
// Tags of sound files (libTmtags.so): what a source carries, read into one plain record,
// and written into a target in the target's own tag format (ID3v2.4 for MP3, WAV and AIFF,
// Vorbis comments for FLAC, Opus and Vorbis, MP4 atoms for M4A). Fields a target format
// cannot hold are named in the result, so that the batch can say what was left behind.
#include <string>
#include <vector>

namespace tmtags {

struct Picture {
    std::string mime;  // "image/jpeg", "image/png"
    std::string description;
    std::vector<unsigned char> data;  // empty: no picture
};

struct Tags {
    std::string title, artist, album, albumArtist;
    std::string track, disc;  // "3" or "3/12"
    std::string year, genre, comment;
    // ReplayGain as its tags write it ("-6.20 dB", "0.988553").
    std::string trackGain, trackPeak, albumGain, albumPeak;
    Picture cover;

    bool empty() const;
};

// The fields as the report names them: "title", "artist", "album", "albumArtist",
// "track", "disc", "year", "genre", "comment", "replayGain", "cover".
std::vector<std::string> present_fields(const Tags& tags);

// Every field of typed that is not empty replaces the field of source.
Tags merged(const Tags& source, const Tags& typed);

// The tags of a sound file, chosen by its extension; a file without tags, or of a kind
// that holds none, gives an empty record and true. false (why set) when the file cannot
// be read as its kind.
bool read_tags(const std::string& path, Tags& tags, std::string& why);

struct WriteOptions {
    bool id3v1 = true;  // MP3: an ID3 version 1 tag besides version 2.4
};

struct WriteResult {
    bool ok = true;
    std::string error;
    std::vector<std::string> dropped;  // present fields the target holds no place for
};

// Writes tags into the file at path, whose kind is given by kindPath's extension (path
// may be a temporary name). Kinds without tags write nothing and drop every present field.
WriteResult write_tags(const std::string& path, const std::string& kindPath, const Tags& tags,
                       const WriteOptions& options = {});

// Whether the extension's kind holds tags at all.
bool holds_tags(const std::string& kindPath);

}  // namespace tmtags
