#include "installer/wizard.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMovie>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryFile>
#include <QVBoxLayout>
#include <QWizardPage>

#include <filesystem>

#include "companions/common/paths.h"
#include "installer/desktop_entry.h"
#include "installer/texts.h"
#include "platform/centre.h"
#include "platform/desktop.h"
#include "resources/help/help.h"
#include "platform/prompter.h"

// The artwork lives in this static library: its resources must be registered by hand.
static void register_installer_art() { Q_INIT_RESOURCE(installer_resources); }

namespace tram::install {

void register_art() {
    static const bool done = (register_installer_art(), true);
    (void)done;
}

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

QIcon art(int id) { return QIcon(QStringLiteral(":/installer/icon%1.svg").arg(id)); }

constexpr int kSmallestPoints = 8;

template <typename W>
W* with_id(W* widget, int id) {
    widget->setObjectName(QStringLiteral("id%1").arg(id));
    return widget;
}

// Fonts of the templates: a face, a weight, italic, and a height in points at 110 dpi
// (-(LOGPIXELSY * h / 110) pixels), never below 8 points (the 9 of a small label would
// be some 7 pixels high on a common screen).
// The pages' headings: the desktop's own face, bold and larger, upright.
QFont heading_font(QWidget* w) {
    QFont font = w->font();
    font.setBold(true);
    font.setItalic(false);
    font.setPointSizeF(font.pointSizeF() * 1.6);
    return font;
}

QFont template_font(QWidget* w, const char* family, int weight, bool italic, int height) {
    QFont font(QString::fromLatin1(family));
    font.setWeight(weight >= 700 ? QFont::Bold : QFont::Normal);
    font.setItalic(italic);
    const int dpi = w->logicalDpiY();
    font.setPixelSize(std::max({1, dpi * height / 110, (dpi * kSmallestPoints + 71) / 72}));
    return font;
}

QLabel* label(const char* text, QWidget* parent) {
    auto* l = new QLabel(QString::fromUtf8(text), parent);
    l->setWordWrap(true);
    return l;
}

class InstallPage : public QWizardPage {
public:
    explicit InstallPage(InstallWizard* wizard) : wizard_(wizard) { setTitle(QString::fromUtf8(text::kMainTitle)); }
    // PSN_SETACTIVE.
    virtual void activate() {}
    InstallWizard* wizard_;
};

// A dialog of the installer: the caption "Tramorine", an icon, one text, centred.
void setup_message_dialog(QDialog* d, int icon, const std::string& message, QHBoxLayout** buttons) {
    d->setWindowTitle(QString::fromUtf8(kProductCaption));
    d->setModal(true);
    auto* layout = new QVBoxLayout(d);
    auto* row = new QHBoxLayout;
    auto* picture = new QLabel(d);
    picture->setPixmap(art(icon).pixmap(32, 32));
    row->addWidget(picture, 0, Qt::AlignTop);
    row->addWidget(with_id(new QLabel(q(message), d), 1007), 1);
    layout->addLayout(row);
    *buttons = new QHBoxLayout;
    (*buttons)->addStretch();
    layout->addLayout(*buttons);
    d->adjustSize();
    centre_on_screen(d);
}

class WelcomePage : public InstallPage {
public:
    explicit WelcomePage(InstallWizard* w) : InstallPage(w) {
        auto* layout = new QVBoxLayout(this);
        auto* version = with_id(label(text::kVersion, this), 1007);
        version->setFont(template_font(this, "MS Sans Serif", 700, false, 12));
        layout->addWidget(version);
        layout->addWidget(label(text::kWelcome, this));
        layout->addWidget(label(text::kCloseOthers, this));
        layout->addWidget(label(text::kClickNextContinue, this));
        layout->addStretch();
    }
    void activate() override {
        wizard_->choices().group = false;
        wizard_->choices().startMenu = false;
        wizard_->setWindowIcon(art(107));
        centre_on_screen(wizard_);
    }
};

class FolderPage : public InstallPage {
public:
    explicit FolderPage(InstallWizard* w) : InstallPage(w) {
        auto* layout = new QVBoxLayout(this);
        auto* caption = with_id(label(text::kFolderCaption, this), 1007);
        caption->setFont(heading_font(this));
        layout->addWidget(caption);
        layout->addWidget(label(fill(text::kFolderDefaultText, {default_install_folder()}).c_str(), this));
        layout->addWidget(label(text::kFolderBrowseText, this));
        auto* group = new QGroupBox(QString::fromUtf8(text::kFolderGroup), this);
        auto* row = new QHBoxLayout(group);
        edit_ = with_id(new QLineEdit(group), 1006);
        auto* browse = with_id(new QPushButton(QString::fromUtf8(text::kBrowse), group), 1002);
        row->addWidget(edit_, 1);
        row->addWidget(browse);
        layout->addWidget(group);
        layout->addStretch();
        wizard_->choices().folder.clear();
        edit_->setText(q(default_install_folder()));
        connect(browse, &QPushButton::clicked, this, [this] {
            const std::string chosen = desktop::choose_folder(this, text::kBrowseTitle, edit_->text().toStdString());
            if (chosen.empty()) return;
            wizard_->choices().folder = chosen;
            edit_->setText(q(chosen));
        });
    }

    bool validatePage() override {
        std::string folder = edit_->text().toStdString();
        if (!usable_install_folder(folder)) {
            QApplication::beep();
            prompter().tell(this, text::kNoFolder, PromptIcon::Error);
            edit_->setFocus();
            return false;
        }
        // The probe file tells whether the folder exists and takes files.
        QTemporaryFile probe(q(paths::join(folder, "HXXXXXX")));
        if (!probe.open() && prompter().ask(this, fill(text::kCreateQuestion, {folder}), PromptIcon::Question,
                                            PromptButtons::YesNo) != PromptAnswer::Yes) {
            edit_->setFocus();
            return false;
        }
        if (probe.isOpen()) probe.remove();
        if (folder.starts_with("~/")) folder = QDir::homePath().toStdString() + folder.substr(1);
        folder = paths::collapse_separators(QDir::cleanPath(QDir::current().absoluteFilePath(q(folder))).toStdString());
        wizard_->choices().folder = folder;
        for (std::string& made : create_folder_path(folder)) wizard_->choices().madeFolders.push_back(std::move(made));
        return true;
    }

private:
    QLineEdit* edit_;
};

class OptionsPage : public InstallPage {
public:
    explicit OptionsPage(InstallWizard* w) : InstallPage(w) {
        auto* layout = new QVBoxLayout(this);
        auto* caption = with_id(label(text::kOptionsCaption, this), 1007);
        caption->setFont(heading_font(this));
        layout->addWidget(caption);
        auto* next = with_id(label(text::kOptionsNext, this), 1035);
        next->setFont(template_font(this, "MS Sans Serif", 400, false, 9));
        layout->addWidget(next);
        group_ = with_id(new QCheckBox(QString::fromUtf8(text::kCreateGroup), this), 1025);
        startMenu_ = with_id(new QCheckBox(QString::fromUtf8(text::kAddStartMenu), this), 1028);
        desktop_ = with_id(new QCheckBox(QString::fromUtf8(text::kDesktopShortcut), this), 1043);
        for (QCheckBox* box : {group_, startMenu_, desktop_}) {
            box->setChecked(true);
            layout->addWidget(box);
        }
        layout->addStretch();
        wizard_->choices().desktop = false;
    }

    bool validatePage() override {
        InstallChoices& c = wizard_->choices();
        // A clear box leaves its flag as it was.
        if (group_->isChecked()) c.group = true;
        if (startMenu_->isChecked()) c.startMenu = true;
        if (desktop_->isChecked()) c.desktop = true;
        if (c.startMenu) {
            const std::string root = applications_folder();
            std::error_code ec;
            std::filesystem::create_directories(root, ec);
            const std::string chosen = desktop::choose_folder(this, text::kStartMenuBrowseTitle, root);
            if (chosen.empty())
                c.startMenu = false;
            else
                c.startMenuFolder = chosen;
        }
        return true;
    }

private:
    QCheckBox *group_, *startMenu_, *desktop_;
};

// What the user sees of the installation on the copy page.
class PageUi : public InstallUi {
public:
    PageUi(QWidget* page, QLabel* from, QLabel* to, QProgressBar* bar) : page_(page), from_(from), to_(to), bar_(bar) {}
    void progress(int percent) override {
        bar_->setValue(percent);
        QApplication::processEvents();
    }
    void status(const std::string& from, const std::string& to) override {
        from_->setText(q(from));
        to_->setText(q(to));
        QApplication::processEvents();
    }
    bool copy_error(const std::string& text) override {
        CopyErrorDialog dialog(page_, text);
        return dialog.exec() == 1;
    }
    bool floppy(const std::string& question) override {
        const bool ok =
            prompter().ask(page_, question, PromptIcon::Information, PromptButtons::OkCancel) == PromptAnswer::Ok;
        page_->repaint();
        return ok;
    }
    void tell(const std::string& text) override { prompter().tell(page_, text, PromptIcon::Information); }
    void beep() override { QApplication::beep(); }

private:
    QWidget* page_;
    QLabel *from_, *to_;
    QProgressBar* bar_;
};

class CopyPage : public InstallPage {
public:
    explicit CopyPage(InstallWizard* w) : InstallPage(w) {}

    void activate() override {
        if (!created_) create();
        // Next only.
        wizard_->button(QWizard::BackButton)->setEnabled(false);
    }

    bool validatePage() override {
        for (int id : {1007, 1035, 1040, 1037, 1039, 1042, 1043}) wizard_->control(kCopyPage, id)->hide();
        picture_->show();
        animation_->show();
        movie_->start();
        repaint();
        // Back and Finish disabled while the files are copied: the status lines keep
        // events flowing, and neither a second Next nor Back may act on a copy under way.
        wizard_->setOption(QWizard::HaveFinishButtonOnEarlyPages, true);
        wizard_->setButtonLayout({QWizard::Stretch, QWizard::BackButton, QWizard::FinishButton, QWizard::CancelButton});
        wizard_->button(QWizard::BackButton)->setEnabled(false);
        wizard_->button(QWizard::FinishButton)->setEnabled(false);
        bar_->show();
        PageUi ui(this, from_, to_, bar_);
        const InstallResult result =
            run_installation(wizard_->hooks().medium, wizard_->choices(), ui, wizard_->registry());
        wizard_->setOption(QWizard::HaveFinishButtonOnEarlyPages, false);
        wizard_->setButtonLayout({QWizard::Stretch, QWizard::BackButton, QWizard::NextButton, QWizard::CommitButton,
                                  QWizard::FinishButton, QWizard::CancelButton});
        movie_->stop();
        if (result == InstallResult::Completed) return true;
        if (result == InstallResult::Ended) {
            wizard_->hooks().endProcess(0);
            return false;
        }
        wizard_->reject();  // the cancel notification: failure dialog, end of process
        return false;
    }

private:
    void create() {
        created_ = true;
        const InstallChoices& c = wizard_->choices();
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(with_id(label(text::kCopyCaption, this), 1007));
        layout->addWidget(with_id(label(text::kCopyNext, this), 1035));
        auto* group = with_id(new QGroupBox(QString::fromUtf8(text::kCopyGroup), this), 1040);
        auto* inner = new QVBoxLayout(group);
        // The folder and the lines of the chosen options belong to the page, shown in the group.
        auto* folder = with_id(new QLabel(q(c.folder), this), 1037);
        auto* startMenu = with_id(new QLabel(QString::fromUtf8(text::kInStartMenu), this), 1039);
        auto* groupLine = with_id(new QLabel(QString::fromUtf8(text::kCreateGroup), this), 1042);
        auto* desktopLine = with_id(new QLabel(QString::fromUtf8(text::kDesktopShortcutLine), this), 1043);
        for (QLabel* l : {folder, startMenu, groupLine, desktopLine}) inner->addWidget(l);
        startMenu->setVisible(c.startMenu);
        groupLine->setVisible(c.group);
        desktopLine->setVisible(c.desktop);
        layout->addWidget(group);
        picture_ = with_id(new QLabel(this), 1033);
        picture_->setPixmap(QPixmap(QStringLiteral(":/installer/bitmap135.png")));
        picture_->hide();
        animation_ = with_id(new QLabel(this), 1044);
        movie_ = new QMovie(QStringLiteral(":/installer/copying.gif"), QByteArray(), this);
        animation_->setMovie(movie_);
        animation_->hide();
        auto* pictures = new QHBoxLayout;
        pictures->addWidget(picture_);
        pictures->addWidget(animation_);
        pictures->addStretch();
        layout->addLayout(pictures);
        from_ = with_id(new QLabel(this), 1003);
        to_ = with_id(new QLabel(this), 1004);
        layout->addWidget(from_);
        layout->addWidget(to_);
        bar_ = new QProgressBar(this);
        bar_->setObjectName(QStringLiteral("copyProgress"));
        bar_->setRange(0, 100);
        bar_->setFormat(QStringLiteral("%p %"));
        bar_->hide();
        layout->addWidget(bar_);
        layout->addStretch();
    }

    bool created_ = false;
    QLabel *picture_ = nullptr, *animation_ = nullptr, *from_ = nullptr, *to_ = nullptr;
    QProgressBar* bar_ = nullptr;
    QMovie* movie_ = nullptr;
};

class FinishPage : public InstallPage {
public:
    explicit FinishPage(InstallWizard* w) : InstallPage(w) {
        setTitle(QString::fromUtf8(text::kFinishTitle));
        setFinalPage(true);
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(label(text::kFinished, this));
        static const struct {
            int icon;
            const char* name;
        } kIcons[] = {{127, "Tramorine"}, {108, "Uninstall"}, {110, "Help"}, {111, "Read me"}};
        auto* icons = new QHBoxLayout;
        for (const auto& item : kIcons) {
            auto* column = new QVBoxLayout;
            auto* picture = new QLabel(this);
            picture->setPixmap(art(item.icon).pixmap(32, 32));
            column->addWidget(picture, 0, Qt::AlignHCenter);
            column->addWidget(new QLabel(QString::fromUtf8(item.name), this), 0, Qt::AlignHCenter);
            icons->addLayout(column);
        }
        icons->addStretch();
        layout->addLayout(icons);
        readMe_ = with_id(new QCheckBox(QString::fromUtf8(text::kDisplayReadMe), this), 1042);
        launch_ = with_id(new QCheckBox(QString::fromUtf8(text::kLaunch), this), 1030);
        layout->addWidget(readMe_);
        layout->addWidget(launch_);
        layout->addStretch();
    }
    void activate() override {
        launch_->setChecked(true);
        readMe_->setChecked(true);
    }
    // PSN_WIZFINISH.
    bool validatePage() override {
        const std::string folder = wizard_->choices().folder;
        // A failing open or start is silent.
        if (readMe_->isChecked()) help::open_file(paths::join(folder, "whatsnew.txt"));
        if (launch_->isChecked()) wizard_->hooks().launch(paths::join(folder, "Tramorine"));
        wizard_->hooks().endInstaller();
        return true;
    }

private:
    QCheckBox *readMe_, *launch_;
};

}  // namespace

std::string default_install_folder() { return QDir::homePath().toStdString() + "/.local/opt/Tramorine"; }

FailureDialog::FailureDialog(QWidget* parent) : QDialog(parent) {
    QHBoxLayout* buttons = nullptr;
    setup_message_dialog(this, 112, text::kFailed, &buttons);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setDefault(true);
    buttons->addWidget(ok);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

CopyErrorDialog::CopyErrorDialog(QWidget* parent, const std::string& message) : QDialog(parent) {
    QHBoxLayout* buttons = nullptr;
    setup_message_dialog(this, 118, message, &buttons);
    auto* ignore = with_id(new QPushButton(QString::fromUtf8(text::kIgnore), this), 1);
    auto* quit = with_id(new QPushButton(QString::fromUtf8(text::kQuit), this), 2);
    buttons->addWidget(ignore);
    buttons->addWidget(quit);
    connect(ignore, &QPushButton::clicked, this, [this] { done(1); });
    connect(quit, &QPushButton::clicked, this, [this] { done(0); });
    adjustSize();
    centre_on_screen(this);
}

InstallWizard::InstallWizard(QWidget* parent, Registry& registry, WizardHooks hooks)
    : QWizard(parent), registry_(registry), hooks_(std::move(hooks)) {
    register_art();
    setWindowTitle(QString::fromUtf8(text::kWizardTitle));
    setWindowIcon(art(127));
    setWizardStyle(QWizard::ClassicStyle);
    setOption(QWizard::NoBackButtonOnStartPage, true);
    setOption(QWizard::NoCancelButtonOnLastPage, false);
    setPage(kWelcomePage, new WelcomePage(this));
    setPage(kFolderPage, new FolderPage(this));
    setPage(kOptionsPage, new OptionsPage(this));
    setPage(kCopyPage, new CopyPage(this));
    setPage(kFinishPage, new FinishPage(this));
    setStartId(kWelcomePage);
    // Wizard buttons follow each page's activation, after the wizard set its own.
    connect(this, &QWizard::currentIdChanged, this, &InstallWizard::activated, Qt::QueuedConnection);
    QMetaObject::invokeMethod(
        this, [this] { activated(currentId()); }, Qt::QueuedConnection);
}

void InstallWizard::activated(int id) {
    if (auto* p = dynamic_cast<InstallPage*>(page(id))) p->activate();
}

QWidget* InstallWizard::control(int pageId, int id) const {
    QWizardPage* p = page(pageId);
    return p ? p->findChild<QWidget*>(QStringLiteral("id%1").arg(id)) : nullptr;
}

void InstallWizard::reject() {
    FailureDialog failure(this);
    failure.exec();
    if (currentId() == kCopyPage || currentId() == kFinishPage) {
        hooks_.endProcess(0);
        return;
    }
    QWizard::reject();
    hooks_.endInstaller();
}

}  // namespace tram::install
