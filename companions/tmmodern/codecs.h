#pragma once
// The readers of each kind, on a file's bytes (read_picture picks one by sniff).
#include <string>
#include <string_view>

#include "tmmodern/tmmodern.h"

namespace tmmodern {

ReadResult read_webp_bytes(const std::string& bytes);
ReadResult read_heif_file(const std::string& path);
ReadResult read_jxl_bytes(const std::string& bytes);
ReadResult read_raw_file(const std::string& path, const ReadOptions& options);
ReadResult read_work_bytes(std::string_view bytes);

// AV1 image sequences (animated AVIF), by libavif.
bool is_avif_sequence(std::string_view head);
ReadResult read_avif_sequence(const std::string& bytes);
WriteResult write_avif_sequence(const Picture& picture, const HeifOptions& options, const std::string& path);

// The encoded bytes written whole under the target's name (never a partial file): result
// is ok, or says why not.
WriteResult& written_whole(const std::string& path, const std::string& bytes, WriteResult& result);

}  // namespace tmmodern
