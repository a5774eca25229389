#include "preview/text_preview.h"

#include <QStringDecoder>

namespace tram::preview {

TextHead read_text_head(std::string_view head, bool complete, int maxLines, std::size_t maxBytes) {
    TextHead out;
    std::size_t unix = 0, dos = 0, mac = 0;
    std::string line;
    bool lineOpen = false;
    auto endLine = [&] {
        if (static_cast<int>(out.lines.size()) < maxLines) out.lines.push_back(line);
        line.clear();
        lineOpen = false;
    };
    for (std::size_t i = 0; i < head.size(); ++i) {
        const char c = head[i];
        if (c == '\n') {
            ++unix;
            endLine();
        } else if (c == '\r') {
            if (i + 1 < head.size() && head[i + 1] == '\n') {
                ++dos;
                ++i;
            } else if (i + 1 == head.size() && !complete) {
                break;  // the "\n" of a DOS ending may follow beyond the head
            } else {
                ++mac;
            }
            endLine();
        } else {
            lineOpen = true;
            if (line.size() < maxBytes) line += c;
        }
    }
    if (lineOpen) endLine();
    const int kinds = (unix > 0) + (dos > 0) + (mac > 0);
    if (kinds > 1)
        out.ending = LineEnding::Mixed;
    else if (dos)
        out.ending = LineEnding::Dos;
    else if (mac)
        out.ending = LineEnding::Mac;
    else if (unix)
        out.ending = LineEnding::Unix;
    return out;
}

QString display_line(const std::string& bytes) {
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    if (utf8.hasError()) text = QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
    for (QChar& c : text)
        if ((c.unicode() < 0x20 && c != u'\t') || c.unicode() == 0x7f) c = QChar(0xfffd);
    return text;
}

}  // namespace tram::preview
