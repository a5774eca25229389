#pragma once
// The help window: the installed HTML pages in a text browser of the program's own, with
// Back, Forward and Contents, following the links between pages. One window serves the
// whole process; it never depends on a web browser being installed.
#include <QMainWindow>
#include <QUrl>

class QAction;
class QTextBrowser;

namespace tram::help {

class HelpWindow : public QMainWindow {
    Q_OBJECT
public:
    // The process's help window, made on first use.
    static HelpWindow& instance();
    // The window, when it has been made (tests).
    static HelpWindow* existing();

    // Shows a local page (HTML, or plain text for any other file) and brings the window
    // up; contents is the page Contents goes to. False when the file does not exist.
    bool showPage(const QUrl& url, const QUrl& contents = {});

    QTextBrowser* view() const { return view_; }
    QAction* backAction() const { return back_; }
    QAction* forwardAction() const { return forward_; }
    QAction* contentsAction() const { return contents_; }

    // Shows the window over the window the user is in, wholly on its screen, active.
    void bringUp();
    // Placed once by the program (later the user's place is kept).
    bool placed() const { return placed_; }

private:
    HelpWindow();

    bool placed_ = false;
    QTextBrowser* view_;
    QAction* back_;
    QAction* forward_;
    QAction* contents_;
    QUrl contentsUrl_;
};

}  // namespace tram::help
