// The built help folder: every page is well-formed XHTML-compatible HTML5 with working
// internal links, every context id the program asks for lands on an existing anchor, the
// formats page is the catalogue's table, and the contents file indexes every page.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <QXmlStreamReader>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "catalogue/format_lists.h"
#include "resources/help/help.h"

namespace {

const QString kHelpDir = QStringLiteral(TM_HELP_DIR);

// What one page holds, as far as the checks need it.
struct Page {
    QString error;  // parse error, empty when well-formed
    std::set<QString> ids;
    std::vector<QString> links;  // href and src values
    std::vector<QString> duplicateIds;
    std::vector<QString> unknownElements;
    QString title;
    QString rootName, lang;
    bool hasCharset = false, hasBody = false;
    // Text of the cells of table#formats, one vector per body row.
    std::vector<std::vector<QString>> formatRows;
};

// The elements these pages may use; anything else is a typo or not HTML5.
const std::set<QString>& html_elements() {
    static const std::set<QString> names = {
        "html",    "head",    "title", "meta", "link",  "body",  "nav",   "main",   "footer",    "header",
        "section", "article", "aside", "h1",   "h2",    "h3",    "h4",    "p",      "a",         "ul",
        "ol",      "li",      "dl",    "dt",   "dd",    "table", "thead", "tbody",  "tr",        "th",
        "td",      "caption", "code",  "kbd",  "samp",  "pre",   "b",     "i",      "em",        "strong",
        "q",       "br",      "span",  "div",  "small", "var",   "abbr",  "figure", "figcaption"};
    return names;
}

Page parse(const QString& file) {
    Page page;
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) {
        page.error = "cannot open";
        return page;
    }
    QXmlStreamReader xml(&f);
    std::vector<QString> stack;
    bool inFormats = false, inBody = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            const QString name = xml.name().toString();
            if (stack.empty()) {
                page.rootName = name;
                page.lang = xml.attributes().value("lang").toString();
            }
            stack.push_back(name);
            if (!html_elements().count(name)) page.unknownElements.push_back(name);
            const auto attrs = xml.attributes();
            if (attrs.hasAttribute("id")) {
                const QString id = attrs.value("id").toString();
                if (!page.ids.insert(id).second) page.duplicateIds.push_back(id);
            }
            for (const char* a : {"href", "src"})
                if (attrs.hasAttribute(a)) page.links.push_back(attrs.value(a).toString());
            if (name == "meta" && attrs.value("charset").compare(QLatin1String("utf-8"), Qt::CaseInsensitive) == 0)
                page.hasCharset = true;
            if (name == "body") page.hasBody = true;
            if (name == "title") {
                page.title = xml.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
                stack.pop_back();
            }
            if (name == "table" && attrs.value("id") == QLatin1String("formats")) inFormats = true;
            if (inFormats && name == "tbody") inBody = true;
            if (inBody && name == "tr") page.formatRows.emplace_back();
            if (inBody && name == "td") {
                page.formatRows.back().push_back(xml.readElementText(QXmlStreamReader::IncludeChildElements));
                stack.pop_back();
            }
        } else if (xml.isEndElement()) {
            if (!stack.empty()) stack.pop_back();
            if (xml.name() == QLatin1String("tbody")) inBody = false;
            if (xml.name() == QLatin1String("table")) inFormats = false;
        }
    }
    if (xml.hasError()) page.error = QStringLiteral("line %1: %2").arg(xml.lineNumber()).arg(xml.errorString());
    return page;
}

// Every page of the help folder, parsed once.
const std::map<QString, Page>& pages() {
    static const std::map<QString, Page> all = [] {
        std::map<QString, Page> m;
        const QDir dir(kHelpDir);
        for (const QString& name : dir.entryList({"*.html"}, QDir::Files)) m.emplace(name, parse(dir.filePath(name)));
        return m;
    }();
    return all;
}

bool anchor_exists(const QString& page, const QString& anchor) {
    const auto it = pages().find(page);
    if (it == pages().end()) return false;
    return anchor.isEmpty() || it->second.ids.count(anchor) > 0;
}

// "page.html#anchor" split in two.
std::pair<QString, QString> split_target(const std::string& target) {
    const QString t = QString::fromStdString(target);
    const int hash = t.indexOf('#');
    if (hash < 0) return {t, {}};
    return {t.left(hash), t.mid(hash + 1)};
}

TEST(HelpFolder, HoldsThePagesTheProgramOpens) {
    for (const char* name : {"index.html", "product.html", "mainwindow.html", "formats.html", "settings.html",
                             "installer.html", "options.html", "style.css", "Tramorinee.cnt"})
        EXPECT_TRUE(QFileInfo::exists(kHelpDir + "/" + name)) << name;
    EXPECT_GE(pages().size(), 17u);
}

TEST(HelpFolder, EveryPageIsWellFormedHtml5) {
    for (const auto& [name, page] : pages()) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_TRUE(page.error.isEmpty()) << page.error.toStdString();
        EXPECT_EQ(page.rootName, "html");
        EXPECT_EQ(page.lang, "en");
        EXPECT_TRUE(page.hasCharset);
        EXPECT_TRUE(page.hasBody);
        EXPECT_FALSE(page.title.isEmpty());
        for (const auto& id : page.duplicateIds) ADD_FAILURE() << "duplicate id " << id.toStdString();
        for (const auto& e : page.unknownElements) ADD_FAILURE() << "element <" << e.toStdString() << ">";
    }
}

TEST(HelpFolder, HtmlFilesStartWithTheHtml5Doctype) {
    for (const auto& [name, page] : pages()) {
        QFile f(kHelpDir + "/" + name);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_TRUE(f.readLine().startsWith("<!DOCTYPE html>")) << name.toStdString();
    }
}

TEST(HelpFolder, InternalLinksAndAnchorsResolveAndNothingIsFetchedFromOutside) {
    for (const auto& [name, page] : pages()) {
        for (const QString& link : page.links) {
            SCOPED_TRACE((name + " -> " + link).toStdString());
            const QUrl url(link);
            EXPECT_TRUE(url.scheme().isEmpty() && url.host().isEmpty()) << "the help must work without a network";
            if (!url.scheme().isEmpty()) continue;
            const QString file = url.path().isEmpty() ? name : url.path();
            EXPECT_FALSE(file.contains('/')) << "pages link within the help folder";
            if (!file.endsWith(".html")) {
                EXPECT_TRUE(QFileInfo::exists(kHelpDir + "/" + file));
                continue;
            }
            EXPECT_TRUE(anchor_exists(file, url.fragment())) << "broken link";
        }
    }
}

TEST(HelpFolder, EveryPageCanBeReachedFromAnotherPage) {
    std::set<QString> linked;
    for (const auto& [name, page] : pages())
        for (const QString& link : page.links) {
            const QString file = QUrl(link).path();
            if (!file.isEmpty() && file != name) linked.insert(file);
        }
    for (const auto& [name, page] : pages())
        if (name != "index.html") {
            EXPECT_TRUE(linked.count(name)) << name.toStdString() << " is an orphan";
        }
}

TEST(HelpContexts, EveryKnownContextLandsOnAnExistingPageAndAnchor) {
    for (int id : tram::help::known_contexts()) {
        SCOPED_TRACE(id);
        const auto [file, anchor] = split_target(tram::help::page_for_context(id));
        ASSERT_FALSE(file.isEmpty());
        if (id >= 0) {
            EXPECT_EQ(anchor, QStringLiteral("ctx%1").arg(id));
        }
        EXPECT_TRUE(anchor_exists(file, anchor));
    }
}

TEST(HelpContexts, EveryContextOfTheWindowAndTheDialogsIsKnown) {
    // Main window controls, then the help tables of the BMP, GIF, PNG, JPEG, TIFF and PDF
    // dialogs, then the help buttons of the MP3 and MPEG dialogs.
    const std::vector<int> asked = {700, 701, 702, 703, 704, 705, 710, 709, 720, 721, 810, 811, 812, 813,
                                    814, 815, 816, 706, 800, 801, 802, 803, 804, 707, 708, 25,  26};
    const auto known = tram::help::known_contexts();
    for (int id : asked) {
        EXPECT_NE(std::find(known.begin(), known.end(), id), known.end()) << id;
        EXPECT_FALSE(tram::help::page_for_context(id).empty()) << id;
    }
    EXPECT_EQ(tram::help::page_for_context(tram::help::kContents), "index.html");
    EXPECT_EQ(tram::help::page_for_context(tram::help::kProduct), "product.html");
    EXPECT_TRUE(tram::help::page_for_context(999).empty());
}

TEST(HelpContexts, EachDialogsContextsAreOnItsOwnPage) {
    const std::vector<std::pair<std::vector<int>, const char*>> dialogs = {
        {{720, 721}, "options-bmp.html"},
        {{810, 811, 812, 813, 814, 815, 816}, "options-gif.html"},
        {{706}, "options-png.html"},
        {{800, 801, 802, 803, 804}, "options-jpeg.html"},
        {{707}, "options-tiff.html"},
        {{708}, "options-pdf.html"},
        {{25}, "options-mp3.html"},
        {{26}, "options-mpeg.html"},
        {{700, 701, 702, 703, 704, 705, 709, 710}, "mainwindow.html"}};
    for (const auto& [ids, page] : dialogs)
        for (int id : ids) EXPECT_EQ(split_target(tram::help::page_for_context(id)).first, page) << id;
}

TEST(HelpContexts, UrlsPointIntoTheHelpFolder) {
    const std::string start = (kHelpDir + "/index.html").toStdString();
    for (int id : tram::help::known_contexts()) {
        const QUrl url(QString::fromStdString(tram::help::url_for_context(start, id)));
        ASSERT_TRUE(url.isLocalFile()) << id;
        EXPECT_TRUE(QFileInfo::exists(url.toLocalFile())) << id;
        EXPECT_TRUE(anchor_exists(QFileInfo(url.toLocalFile()).fileName(), url.fragment())) << id;
    }
}

TEST(FormatsPage, ListsExactlyTheCataloguesRows) {
    using Row = std::tuple<std::string, std::string, std::string, std::string>;
    std::vector<Row> expected;
    for (const auto& r : tram::format_rows())
        expected.emplace_back(r.description, r.read ? "yes" : "no", r.written ? "yes" : "no", r.suffix);
    std::vector<Row> shown;
    for (const auto& cells : pages().at("formats.html").formatRows) {
        ASSERT_EQ(cells.size(), 4u);
        shown.emplace_back(cells[0].toStdString(), cells[1].toStdString(), cells[2].toStdString(),
                           cells[3].toStdString());
    }
    EXPECT_EQ(shown.size(), 172u);
    std::sort(expected.begin(), expected.end());
    std::sort(shown.begin(), shown.end());
    EXPECT_EQ(shown, expected);
}

TEST(FormatsPage, IsSortedByDescriptionLikeTheFormatsList) {
    const auto& rows = pages().at("formats.html").formatRows;
    for (size_t i = 1; i < rows.size(); ++i)
        EXPECT_LE(QString::compare(rows[i - 1][0], rows[i][0], Qt::CaseInsensitive), 0) << i;
}

// The contents file: ";" comments, ":Title", then "<level> <heading>" books and
// "<level> <topic>=<page>[#anchor]" topics.
TEST(ContentsFile, NamesExistingTopicsAndIndexesEveryPage) {
    QFile f(kHelpDir + "/Tramorinee.cnt");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly | QIODevice::Text));
    std::set<QString> indexed;
    bool title = false;
    int topics = 0, previousLevel = 0;
    while (!f.atEnd()) {
        const QString line = QString::fromUtf8(f.readLine()).trimmed();
        if (line.isEmpty() || line.startsWith(';')) continue;
        if (line.startsWith(":Title ")) {
            title = true;
            continue;
        }
        SCOPED_TRACE(line.toStdString());
        const int blank = line.indexOf(' ');
        bool ok = false;
        const int level = line.left(blank).toInt(&ok);
        ASSERT_TRUE(ok && level >= 1) << "an entry starts with its level";
        EXPECT_LE(level, previousLevel + 1) << "levels go down one at a time";
        previousLevel = level;
        const QString rest = line.mid(blank + 1);
        const int eq = rest.lastIndexOf('=');
        if (eq < 0) continue;  // a book heading
        ++topics;
        const auto [file, anchor] = split_target(rest.mid(eq + 1).toStdString());
        EXPECT_FALSE(rest.left(eq).trimmed().isEmpty());
        EXPECT_TRUE(anchor_exists(file, anchor));
        indexed.insert(file);
    }
    EXPECT_TRUE(title);
    EXPECT_GT(topics, 20);
    for (const auto& [name, page] : pages()) EXPECT_TRUE(indexed.count(name)) << name.toStdString();
}

}  // namespace
