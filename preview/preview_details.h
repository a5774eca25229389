#pragma once
// The lines of text under a preview: the source type, sizes, depth, frames, sound format,
// duration, line endings, file size, or the reason a file cannot be read.
#include <QStringList>

#include "preview/preview_info.h"

namespace tram::preview {

QStringList detail_lines(const PreviewInfo& info);

// "579 bytes", "48.0 KB", "3.2 MB" (1 KB = 1024 bytes).
QString size_text(qint64 bytes);
// "0.25 s", "1:02.5", "1:02:03".
QString duration_text(double seconds);

inline constexpr const char* kReadingText = "Reading\u2026";

}  // namespace tram::preview
