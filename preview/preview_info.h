#pragma once
// What the preview pane shows of one file. The decoding program writes it as a JSON
// document beside the picture it made; the model reads it back.
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QVector>

#include <cstdint>

namespace tram::preview {

enum class Kind { None, Picture, Sound, Text, Unreadable };
enum class LineEnding { None, Unix, Dos, Mac, Mixed };

struct PreviewInfo {
    Kind kind = Kind::None;
    QString path;    // the file as highlighted
    QString format;  // the source type's row ("PNG - Portable Network Graphic")
    qint64 fileSize = 0;
    QString reason;  // Unreadable: why, as the batch says it; else a remark

    // Picture.
    QString picture;  // the first frame, scaled to fit, as a PNG file
    int width = 0, height = 0;
    int depth = 0;   // bits per pixel
    int frames = 0;  // frames or pages

    // Sound.
    QString encoding;  // "PCM", "float", "u-law", "A-law"
    int rate = 0, channels = 0, bits = 0;
    double duration = 0;   // seconds
    QVector<float> peaks;  // pairs (lowest, highest) per column, each in -1..1

    // Text.
    QStringList lines;
    LineEnding lineEnding = LineEnding::None;
};

QJsonObject to_json(const PreviewInfo& info);
PreviewInfo from_json(const QJsonObject& object);

const char* kind_name(Kind kind);
// "Unix", "DOS", "Mac", "mixed", "none".
const char* line_ending_name(LineEnding ending);

}  // namespace tram::preview
