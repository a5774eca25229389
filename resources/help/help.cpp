#include "resources/help/help.h"

#include "resources/help/help_window.h"

#include <QFileInfo>
#include <QUrl>

#include <algorithm>
#include <array>
#include <filesystem>
#include <utility>

namespace tram::help {
namespace {

struct ContextRow {
    int context;
    const char* page;
};

// One row per context id; the anchor is "ctx<id>" on the page.
constexpr std::array kContexts = {
    ContextRow{kContents, "index.html"},   ContextRow{kProduct, "product.html"},
    ContextRow{kOptions, "options.html"},  ContextRow{kSettings, "settings.html"},
    ContextRow{25, "options-mp3.html"},    ContextRow{26, "options-mpeg.html"},
    ContextRow{361, "options-sound.html"}, ContextRow{362, "options-sound.html"},
    ContextRow{363, "options-sound.html"}, ContextRow{364, "options-sound.html"},
    ContextRow{700, "mainwindow.html"},    ContextRow{701, "mainwindow.html"},
    ContextRow{702, "mainwindow.html"},    ContextRow{703, "mainwindow.html"},
    ContextRow{704, "mainwindow.html"},    ContextRow{705, "mainwindow.html"},
    ContextRow{706, "options-png.html"},   ContextRow{707, "options-tiff.html"},
    ContextRow{708, "options-pdf.html"},   ContextRow{709, "mainwindow.html"},
    ContextRow{710, "mainwindow.html"},  // the Convert button
    ContextRow{720, "options-bmp.html"},   ContextRow{721, "options-bmp.html"},
    ContextRow{800, "options-jpeg.html"},  ContextRow{801, "options-jpeg.html"},
    ContextRow{802, "options-jpeg.html"},  ContextRow{803, "options-jpeg.html"},
    ContextRow{804, "options-jpeg.html"},  ContextRow{810, "options-gif.html"},
    ContextRow{811, "options-gif.html"},   ContextRow{812, "options-gif.html"},
    ContextRow{813, "options-gif.html"},   ContextRow{814, "options-gif.html"},
    ContextRow{815, "options-gif.html"},   ContextRow{816, "options-gif.html"},
    ContextRow{2400, "options-webp.html"}, ContextRow{2401, "options-webp.html"},
    ContextRow{2402, "options-webp.html"}, ContextRow{2403, "options-webp.html"},
    ContextRow{2404, "options-webp.html"}, ContextRow{2410, "options-heif.html"},
    ContextRow{2411, "options-heif.html"}, ContextRow{2412, "options-heif.html"},
    ContextRow{2413, "options-heif.html"}, ContextRow{2414, "options-heif.html"},
    ContextRow{2415, "options-heif.html"}, ContextRow{2420, "options-jxl.html"},
    ContextRow{2421, "options-jxl.html"},  ContextRow{2422, "options-jxl.html"},
    ContextRow{2423, "options-jxl.html"},  ContextRow{2430, "options-raw.html"},
    ContextRow{2431, "options-raw.html"},  ContextRow{2432, "options-raw.html"},
};

std::function<bool(const std::string&)>& opener() {
    static std::function<bool(const std::string&)> f;
    return f;
}

}  // namespace

std::string page_for_context(int contextId) {
    auto it =
        std::find_if(kContexts.begin(), kContexts.end(), [&](const ContextRow& r) { return r.context == contextId; });
    if (it == kContexts.end()) return {};
    std::string page = it->page;
    if (contextId >= 0) page += "#ctx" + std::to_string(contextId);
    return page;
}

std::vector<int> known_contexts() {
    std::vector<int> ids;
    for (const auto& r : kContexts) ids.push_back(r.context);
    return ids;
}

std::string url_for_context(const std::string& helpPath, int contextId) {
    const std::string page = page_for_context(contextId);
    if (page.empty() || helpPath.empty()) return {};
    const auto hash = page.find('#');
    const std::filesystem::path file = std::filesystem::path(helpPath).parent_path() / page.substr(0, hash);
    QUrl url = QUrl::fromLocalFile(QString::fromStdString(file.string()));
    if (hash != std::string::npos) url.setFragment(QString::fromStdString(page.substr(hash + 1)));
    return url.toString().toStdString();
}

namespace {

bool show(const std::string& url, const std::string& contents) {
    if (opener()) return opener()(url);
    return HelpWindow::instance().showPage(QUrl(QString::fromStdString(url)), QUrl(QString::fromStdString(contents)));
}

}  // namespace

bool open_context(const std::string& helpPath, int contextId) {
    const std::string url = url_for_context(helpPath, contextId);
    if (url.empty()) return false;
    return show(url, url_for_context(helpPath, kContents));
}

bool open_file(const std::string& path) {
    return show(QUrl::fromLocalFile(QString::fromStdString(path)).toString().toStdString(), {});
}

void set_url_opener(std::function<bool(const std::string& url)> f) { opener() = std::move(f); }

}  // namespace tram::help
