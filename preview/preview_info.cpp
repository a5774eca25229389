#include "preview/preview_info.h"

#include <QJsonArray>

#include <array>
#include <utility>

namespace tram::preview {

namespace {

template <typename E>
using Names = std::array<std::pair<E, const char*>, 5>;

constexpr Names<Kind> kKinds = {{{Kind::None, "none"},
                                 {Kind::Picture, "picture"},
                                 {Kind::Sound, "sound"},
                                 {Kind::Text, "text"},
                                 {Kind::Unreadable, "unreadable"}}};
constexpr Names<LineEnding> kEndings = {{{LineEnding::None, "none"},
                                         {LineEnding::Unix, "Unix"},
                                         {LineEnding::Dos, "DOS"},
                                         {LineEnding::Mac, "Mac"},
                                         {LineEnding::Mixed, "mixed"}}};

template <typename E>
const char* name_of(const Names<E>& names, E value) {
    for (const auto& [v, n] : names)
        if (v == value) return n;
    return names[0].second;
}

template <typename E>
E value_of(const Names<E>& names, const QString& text) {
    for (const auto& [v, n] : names)
        if (text == QLatin1String(n)) return v;
    return names[0].first;
}

}  // namespace

const char* kind_name(Kind kind) { return name_of(kKinds, kind); }
const char* line_ending_name(LineEnding ending) { return name_of(kEndings, ending); }

QJsonObject to_json(const PreviewInfo& info) {
    QJsonObject o;
    o["kind"] = kind_name(info.kind);
    o["path"] = info.path;
    o["format"] = info.format;
    o["fileSize"] = info.fileSize;
    if (!info.reason.isEmpty()) o["reason"] = info.reason;
    switch (info.kind) {
        case Kind::Picture:
            o["picture"] = info.picture;
            o["width"] = info.width;
            o["height"] = info.height;
            o["depth"] = info.depth;
            o["frames"] = info.frames;
            break;
        case Kind::Sound: {
            o["encoding"] = info.encoding;
            o["rate"] = info.rate;
            o["channels"] = info.channels;
            o["bits"] = info.bits;
            o["duration"] = info.duration;
            QJsonArray peaks;
            for (float p : info.peaks) peaks.append(static_cast<double>(p));
            o["peaks"] = peaks;
            break;
        }
        case Kind::Text:
            o["lines"] = QJsonArray::fromStringList(info.lines);
            o["lineEnding"] = line_ending_name(info.lineEnding);
            break;
        case Kind::Unreadable:
            if (info.width > 0) {  // a picture refused for its size
                o["width"] = info.width;
                o["height"] = info.height;
            }
            break;
        default:
            break;
    }
    return o;
}

PreviewInfo from_json(const QJsonObject& o) {
    PreviewInfo info;
    info.kind = value_of(kKinds, o["kind"].toString());
    info.path = o["path"].toString();
    info.format = o["format"].toString();
    info.fileSize = static_cast<qint64>(o["fileSize"].toDouble());
    info.reason = o["reason"].toString();
    info.picture = o["picture"].toString();
    info.width = o["width"].toInt();
    info.height = o["height"].toInt();
    info.depth = o["depth"].toInt();
    info.frames = o["frames"].toInt();
    info.encoding = o["encoding"].toString();
    info.rate = o["rate"].toInt();
    info.channels = o["channels"].toInt();
    info.bits = o["bits"].toInt();
    info.duration = o["duration"].toDouble();
    for (const auto& p : o["peaks"].toArray()) info.peaks.append(static_cast<float>(p.toDouble()));
    for (const auto& l : o["lines"].toArray()) info.lines.append(l.toString());
    info.lineEnding = value_of(kEndings, o["lineEnding"].toString());
    return info;
}

}  // namespace tram::preview
