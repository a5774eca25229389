#include "preview/preview_details.h"

#include <QFileInfo>

#include <cmath>

namespace tram::preview {

namespace {

// Sources whose images are pages rather than frames.
bool has_pages(const QString& path) {
    static const QStringList kPaged = {"pdf", "ps", "eps", "tif", "tiff", "dcx", "fax", "301"};
    return kPaged.contains(QFileInfo(path).suffix().toLower());
}

QString count_text(int n, const char* one, const char* many) {
    return QStringLiteral("%1 %2").arg(n).arg(QLatin1String(n == 1 ? one : many));
}

QString ending_text(LineEnding e) {
    switch (e) {
        case LineEnding::Unix:
            return QStringLiteral("Line ends: Unix (LF)");
        case LineEnding::Dos:
            return QStringLiteral("Line ends: DOS (CR LF)");
        case LineEnding::Mac:
            return QStringLiteral("Line ends: Mac (CR)");
        case LineEnding::Mixed:
            return QStringLiteral("Line ends: mixed (Unix, DOS and Mac)");
        case LineEnding::None:
            break;
    }
    return QStringLiteral("Line ends: none (a single line)");
}

QString channels_text(int channels) {
    if (channels == 1) return QStringLiteral("mono");
    if (channels == 2) return QStringLiteral("stereo");
    return count_text(channels, "channel", "channels");
}

}  // namespace

QString size_text(qint64 bytes) {
    if (bytes < 1024) return count_text(static_cast<int>(bytes), "byte", "bytes");
    const char* units[] = {"KiB", "MiB", "GiB", "TiB"};  // powers of 1024, as the browser shows them
    double value = static_cast<double>(bytes) / 1024.0;
    int unit = 0;
    while (value >= 1024.0 && unit < 3) {
        value /= 1024.0;
        ++unit;
    }
    return QStringLiteral("%1 %2").arg(value, 0, 'f', 1).arg(QLatin1String(units[unit]));
}

QString duration_text(double seconds) {
    if (!(seconds >= 0)) seconds = 0;
    if (seconds < 60) return QStringLiteral("%1 s").arg(seconds, 0, 'f', seconds < 10 ? 2 : 1);
    const auto total = static_cast<long long>(std::floor(seconds));
    const long long h = total / 3600, m = (total / 60) % 60;
    const double s = seconds - static_cast<double>(h * 3600 + m * 60);
    if (h == 0) return QStringLiteral("%1:%2").arg(m).arg(s, 4, 'f', 1, QLatin1Char('0'));
    return QStringLiteral("%1:%2:%3")
        .arg(h)
        .arg(m, 2, 10, QLatin1Char('0'))
        .arg(static_cast<int>(s), 2, 10, QLatin1Char('0'));
}

QStringList detail_lines(const PreviewInfo& info) {
    QStringList lines;
    if (!info.format.isEmpty()) lines << info.format;
    switch (info.kind) {
        case Kind::Picture:
            lines << QStringLiteral("%1 \u00d7 %2 pixels").arg(info.width).arg(info.height);
            if (info.depth > 0) lines << count_text(info.depth, "bit per pixel", "bits per pixel");
            lines << (has_pages(info.path) ? count_text(info.frames, "page", "pages")
                                           : count_text(info.frames, "frame", "frames"));
            break;
        case Kind::Sound:
            if (info.rate > 0) {
                lines << QStringLiteral("%1, %2").arg(info.encoding, count_text(info.bits, "bit", "bits"));
                lines << QStringLiteral("%1 Hz, %2").arg(info.rate).arg(channels_text(info.channels));
                lines << duration_text(info.duration);
            }
            if (!info.reason.isEmpty()) lines << info.reason;
            break;
        case Kind::Text:
            lines << ending_text(info.lineEnding);
            break;
        case Kind::Unreadable:
            if (info.width > 0) lines << QStringLiteral("%1 \u00d7 %2 pixels").arg(info.width).arg(info.height);
            lines << info.reason;
            break;
        case Kind::None:
            break;
    }
    if (info.kind != Kind::None && info.kind != Kind::Unreadable)
        lines << size_text(info.fileSize);
    else if (info.fileSize > 0)
        lines << size_text(info.fileSize);
    return lines;
}

}  // namespace tram::preview
