#include "mainwindow/main_dialog.h"

#include "convert/batch/folder_watch.h"
#include "mainwindow/batch_panel.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QCursor>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QTimer>
#include <QKeyEvent>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

#include "catalogue/format_lists.h"
#include "mainwindow/actions_dialog.h"
#include "mainwindow/browser.h"
#include "mainwindow/busy_scope.h"
#include "mainwindow/control_ids.h"
#include "mainwindow/file_field.h"
#include "mainwindow/folder_walk.h"
#include "mainwindow/selection_header.h"
#include "mainwindow/selection_model.h"
#include "mainwindow/preview_pane.h"
#include "mainwindow/window_host.h"
#include "platform/centre.h"
#include "resources/help/help.h"

// The icons live in this static library: register them before the first window needs them.
static void init_icons() { Q_INIT_RESOURCE(mainwindow); }

namespace tram::ui {
namespace {

// Icons of the toolbar commands, in the image order of the two strips.
struct ToolRow {
    int command;  // 0: separator
    const char* icon;
    bool checkable;
};
constexpr ToolRow kMainTools[] = {
    {kCmdDefaultSource, "default_source", false},
    {kCmdDefaultLaunch, "default_launch", false},
    {kCmdExtractAll, "extract_all", true},
    {kCmdDisplay, "display", false},
    {kCmdSourceOptions, "source_options", false},
    {0, nullptr, false},
    {kCmdSelectAll, "select_all", false},
    {kCmdSelectTree, "select_tree", false},
    {kCmdCancelSelection, "cancel_selection", false},
    {0, nullptr, false},
    {kCmdConfigure, "configure", false},
    {kCmdActions, "actions", false},
    {kCmdDefaultSave, "default_save", false},
    {kCmdDefaultTarget, "default_target", false},
    {kCmdSingleTarget, "single_target", true},
};
constexpr ToolRow kHelpTools[] = {
    {0, nullptr, false},
    {kCmdHelp, "help", false},
    {kCmdExit, "quit", false},
};

struct TooltipRow {
    int command;
    const char* text;
};
constexpr TooltipRow kTooltips[] = {
    {107, "Configure the current target format"},
    {kCmdActions, "Actions... (resize, crop, rotate, metadata, watermark) applied to every picture"},
    {113, "Tramorine help"},
    {106, "Quit Tramorine"},
    {1124, "The selected format becomes the default target format"},
    {1125, "This format becomes the default source format"},
    {1127, "The selected target folder becomes the default target folder"},
    {1126, "This folder becomes the default launching folder"},
    {1129, "When pushed, add the selected files to a single target file"},
    {1130, "When pushed, extract all the files from the selected source file"},
    {1131, "Display or play the selected file"},
    {255, "Select all the files from the current folder"},
    {258, "Select all the files from the current folder and its subfolders"},
    {256, "Cancel selection"},
    {1212, "Source file options"},
};

struct HelpRow {
    int control;
    int context;
};
constexpr HelpRow kHelpContexts[] = {
    {1318, 700}, {1319, 701}, {1320, 702}, {1323, 703}, {1324, 704}, {1025, 705}, {1117, 710}, {1152, 709}, {1136, 704},
};

// The section F1 opens where nothing more particular has one: the folders and files.
constexpr int kMainWindowContext = 703;

// Menu: a title, then its items (0 = separator).
struct MenuItem {
    int command;
    const char* text;
};
struct MenuRow {
    const char* title;
    std::vector<MenuItem> items;
};
const std::vector<MenuRow>& menu_rows() {
    static const std::vector<MenuRow> rows = {
        {"&Tramorine",
         {{kCmdOpenFolder, "&Open a folder..."}, {kCmdConvert, "&Convert"}, {0, nullptr}, {kCmdExit, "E&xit"}}},
        {"&Select",
         {{kCmdSelectAll, "Select &all in the folder"},
          {kCmdSelectTree, "&Select in folder and its subfolders"},
          {0, nullptr},
          {kCmdCancelSelection, "&Cancel selection"}}},
        {"&Misc",
         {{kCmdSettings, "&Settings"},
          {kCmdShowPreview, "Show &preview"},
          {kCmdSoundOps, "Sound &operations..."},
          {0, nullptr},
          {kCmdFormats, "File &formats"},
          {0, nullptr},
          {kCmdWatchFolder, "&Watch folder..."}}},
        {"&Help",
         {{kCmdHelp, "Tramorine &Help"},
          {0, nullptr},
          {kCmdOnline, "&Tramorine online"},
          {0, nullptr},
          {kCmdAbout, "&About Tramorine"}}},
    };
    return rows;
}

QIcon icon(const char* name) { return QIcon(QStringLiteral(":/icons/%1.svg").arg(name)); }

std::vector<std::string> labels_of(const std::vector<SourceFilterEntry>& entries) {
    std::vector<std::string> out;
    // Shown as a text, not a menu: the doubled ampersand of the stored label is one.
    for (const auto& e : entries) {
        std::string label = e.label;
        for (auto at = label.find("&&"); at != std::string::npos; at = label.find("&&", at + 1)) label.erase(at, 1);
        out.push_back(label);
    }
    return out;
}

std::vector<std::vector<std::string>> patterns_of(const std::vector<SourceFilterEntry>& entries) {
    std::vector<std::vector<std::string>> out;
    for (const auto& e : entries) out.push_back(e.patterns);
    return out;
}

}  // namespace

const MainDialog::CommandRow MainDialog::kCommands[] = {
    {kCmdClose, &MainDialog::cmdClose},
    {kCmdAbout, &MainDialog::cmdAbout},
    {kCmdExit, &MainDialog::cmdExit},
    {kCmdConfigure, &MainDialog::cmdConfigure},
    {kCmdActions, &MainDialog::cmdActions},
    {kCmdSettings, &MainDialog::cmdSettings},
    {kCmdHelp, &MainDialog::cmdHelp},
    {kCmdSelectAll, &MainDialog::cmdSelectAll},
    {kCmdCancelSelection, &MainDialog::cmdCancelSelection},
    {kCmdOnline, &MainDialog::cmdOnline},
    {kCmdSelectTree, &MainDialog::cmdSelectTree},
    {kCmdFormats, &MainDialog::cmdFormats},
    {kCmdShowPreview, &MainDialog::cmdShowPreview},
    {kCmdSoundOps, &MainDialog::cmdSoundOps},
    {kCmdOpenFolder, &MainDialog::cmdOpenFolder},
    {kCmdConvert, &MainDialog::cmdConvert},
    {kCmdDefaultTarget, &MainDialog::cmdDefaultTarget},
    {kCmdDefaultSource, &MainDialog::cmdDefaultSource},
    {kCmdDefaultLaunch, &MainDialog::cmdDefaultLaunch},
    {kCmdDefaultSave, &MainDialog::cmdDefaultSave},
    {kCmdSingleTarget, &MainDialog::cmdNothing},
    {kCmdExtractAll, &MainDialog::cmdNothing},
    {kCmdDisplay, &MainDialog::cmdDisplay},
    {kCmdSourceOptions, &MainDialog::cmdSourceOptions},
    {kCmdTargetChanged, &MainDialog::cmdTargetChanged},
    {kCmdBrowseTarget, &MainDialog::cmdBrowseTarget},
    {kCmdWatchFolder, &MainDialog::cmdWatchFolder},
};

std::string MainDialog::tooltip(int commandId) {
    for (const auto& row : kTooltips)
        if (row.command == commandId) return row.text;
    return {};
}

int MainDialog::helpContext(int controlId) {
    for (const auto& row : kHelpContexts)
        if (row.control == controlId) return row.context;
    return 0;
}

MainDialog::Handler MainDialog::handler(int id) {
    for (const auto& row : kCommands)
        if (row.id == id) return row.run;
    return nullptr;
}

void MainDialog::command(int id) {
    // One command at a time: a walk or a batch keeps the others out until it ends.
    if (running_ || walk_) return;
    const Handler run = handler(id);
    if (!run) return;
    running_ = true;
    (this->*run)();
    running_ = false;
}

MainDialog::MainDialog(WindowContext context, QWidget* parent)
    : QMainWindow(parent), ctx_(std::move(context)), selection_(ctx_.batch.selection, *this) {
    init_icons();
    setObjectName(QStringLiteral("MainDialog"));
    setWindowTitle(QStringLiteral("Tramorine") + QString(15, ' '));
    setWindowIcon(icon("tramorine"));
    // The routes read the in-memory choices of the option dialogs (WAV channels, MP3 tags).
    ctx_.batch.session = &ctx_.session;
    host_ = std::make_unique<WindowHost>(*this, ctx_);

    buildMenu();
    buildToolbars();
    buildCentral();

    // The start-up source type, TargetList and buttons.
    const auto& entries = source_filter_entries();
    browser_->setSourceTypes(labels_of(entries), patterns_of(entries));
    int source = static_cast<int>(ctx_.settings.root.formatIn) + 1;
    if (source < 1 || source > static_cast<int>(entries.size())) source = 1;
    browser_->setSourceType(source - 1);
    if (!ctx_.settings.root.pathLaunch.empty()) browser_->setFolder(ctx_.settings.root.pathLaunch);
    const std::string& lastFolder = ctx_.settings.root.lastTargetFolder;
    folder_->setText(QString::fromStdString(lastFolder.empty() ? ctx_.settings.root.pathSave : lastFolder));
    fillTargetList(target_kind_for_filter(source));
    if (kind_ == TargetKind::Text) ctx_.batch.targetCode = target_code(FormatId::TextMac);
    setToolbarState(apply_button_rules(RuleEvent::StartUp, kind_, static_cast<int>(ctx_.settings.root.formatOut),
                                       source, static_cast<int>(ctx_.settings.root.formatOut), {}));
    show_count(selection_.count());
    QAction* showPreview = actions_.at(kCmdShowPreview);
    showPreview->setCheckable(true);
    showPreview->setChecked(ctx_.settings.root.preview != 0);
    preview_->setVisible(ctx_.settings.root.preview != 0);
    sizeToFont();
}

MainDialog::~MainDialog() = default;

WindowHost& MainDialog::host() { return *host_; }

void MainDialog::buildMenu() {
    for (const auto& menuRow : menu_rows()) {
        QMenu* menu = menuBar()->addMenu(QString::fromLatin1(menuRow.title));
        for (const auto& item : menuRow.items) {
            if (!item.command) {
                menu->addSeparator();
                continue;
            }
            QAction* a = menu->addAction(QString::fromLatin1(item.text));
            a->setObjectName(QStringLiteral("cmd%1").arg(item.command));
            a->setMenuRole(QAction::NoRole);
            const int id = item.command;
            connect(a, &QAction::triggered, this, [this, id] { command(id); });
            actions_.emplace(id, a);
        }
    }
    // The keys users expect of a desktop program.
    actions_.at(kCmdConvert)->setShortcut(QKeySequence(Qt::Key_F5));
    actions_.at(kCmdExit)->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    actions_.at(kCmdOpenFolder)->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    actions_.at(kCmdSettings)->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    actions_.at(kCmdSelectAll)->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_A));
}

void MainDialog::buildToolbars() {
    auto build = [this](const char* name, const auto& rows, int iconSize) {
        QToolBar* bar = addToolBar(QString::fromLatin1(name));
        bar->setObjectName(QString::fromLatin1(name));
        bar->setProperty("controlId", kToolbar);
        bar->setMovable(false);
        bar->setFloatable(false);
        bar->setIconSize(QSize(iconSize, iconSize));
        for (const auto& row : rows) {
            if (!row.command) {
                bar->addSeparator();
                continue;
            }
            // The menu's action is used when the command is in the menu too.
            QAction* a = actions_.count(row.command) ? actions_.at(row.command) : new QAction(this);
            a->setIcon(icon(row.icon));
            a->setToolTip(QString::fromStdString(tooltip(row.command)));
            a->setCheckable(row.checkable);
            if (!actions_.count(row.command)) {
                a->setObjectName(QStringLiteral("cmd%1").arg(row.command));
                a->setText(QString::fromStdString(tooltip(row.command)));
                const int id = row.command;
                connect(a, &QAction::triggered, this, [this, id] { command(id); });
                actions_.emplace(row.command, a);
            }
            bar->addAction(a);
            if (auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(a))) tag(button, row.command);
        }
        return bar;
    };
    mainBar_ = build("MainToolbar", kMainTools, 24);
    // Only the user's own clicks are remembered (triggered, not toggled by the rules).
    connect(actions_.at(kCmdSingleTarget), &QAction::triggered, this, [this](bool on) {
        singleByTarget_[{static_cast<int>(kind_), targets_->currentIndex()}] = on;
    });
    helpBar_ = build("HelpToolbar", kHelpTools, 24);
}

void MainDialog::buildCentral() {
    auto* central = new QWidget(this);
    auto* outer = new QVBoxLayout(central);
    outer->setContentsMargins(6, 0, 6, 6);
    auto* line = tag(new QFrame(central), kSeparator);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    line->setFixedHeight(2);
    outer->addWidget(line);

    auto* columns = new QHBoxLayout;
    outer->addLayout(columns, 1);
    // The user may move the border between the browser and the selection list.
    auto* split = new QSplitter(Qt::Horizontal, central);
    split->setChildrenCollapsible(false);
    columns->addWidget(split, 1);

    // Left: the browser, then the target type and folder.
    auto* leftPane = new QWidget(split);
    auto* left = new QVBoxLayout(leftPane);
    left->setContentsMargins(0, 0, 0, 0);
    browser_ = new Browser(central);
    browser_->setObjectName(QStringLiteral("Browser"));
    browser_->setProperty("controlId", 1323);  // its folders and files
    for (QAbstractItemView* view : browser_->findChildren<QAbstractItemView*>()) view->installEventFilter(this);
    browser_->setVisible(true);
    left->addWidget(browser_, 1);
    connect(browser_, &Browser::filesChosen, this, [this] { filesChosen(); });
    connect(browser_, &Browser::sourceTypeChanged, this, [this](int i) { sourceTypeChanged(i); });
    connect(browser_, &Browser::leaveRequested, this, [this] { leave(); });

    auto* group = tag(new QGroupBox(QStringLiteral("Converted file"), central), kConvertedGroup);
    auto* grid = new QGridLayout(group);
    grid->addWidget(tag(new QLabel(QStringLiteral("Type:"), group), kTypeLabel), 0, 0);
    targets_ = tag(new QComboBox(group), kTargetList);
    targets_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    targets_->setMinimumContentsLength(22);
    targets_->setMaxVisibleItems(20);
    grid->addWidget(targets_, 0, 1, 1, 2);
    // The picture operations of the next batch, under the type they are written as.
    actionsSummary_ = tag(new QLabel(chain_summary(ctx_.batch.actions), group), kActionsSummary);
    actionsSummary_->setWordWrap(true);
    grid->addWidget(actionsSummary_, 1, 1, 1, 2);
    grid->addWidget(tag(new QLabel(QStringLiteral("Target folder:"), group), kTargetFolderLabel), 2, 0);
    folder_ = tag(new QLineEdit(group), kTargetFolder);
    grid->addWidget(folder_, 2, 1);
    browse_ = tag(new QToolButton(group), kBrowseTarget);
    browse_->setIcon(icon("browse"));
    browse_->setIconSize(QSize(16, 16));
    browse_->setToolTip(QStringLiteral("Target folder:"));
    grid->addWidget(browse_, 2, 2);
    batchPanel_ = new BatchPanel(group);
    grid->addWidget(batchPanel_, 3, 0, 1, 3);
    {
        QLabel* folderLabel = group->findChild<QLabel*>(id_name(kTargetFolderLabel));
        batchPanel_->alignLabels(folderLabel->sizeHint().width() + grid->horizontalSpacing());
    }
    connect(batchPanel_, &BatchPanel::presetChosen, this, [this](const Preset& p) { applyPreset(p); });
    connect(batchPanel_, &BatchPanel::saveRequested, this, [this] { askPresetName(); });
    grid->setColumnStretch(1, 1);
    left->addWidget(group);
    split->addWidget(leftPane);
    preview_ = new PreviewPane({}, split);
    split->addWidget(preview_);
    connect(browser_, &QFileDialog::currentChanged, preview_, &PreviewPane::showFile);
    connect(browser_, &QFileDialog::directoryEntered, preview_, [this] { preview_->showFile({}); });
    connect(targets_, qOverload<int>(&QComboBox::activated), this, [this] { command(kCmdTargetChanged); });
    connect(targets_, qOverload<int>(&QComboBox::currentIndexChanged), this, [this] { syncTargetListState(); });
    connect(browse_, &QToolButton::clicked, this, [this] { command(kCmdBrowseTarget); });

    // Right: the selection list with its count, Convert beside it.
    auto* rightPane = new QWidget(split);
    auto* right = new QVBoxLayout(rightPane);
    right->setContentsMargins(0, 0, 0, 0);
    auto* header = new QHBoxLayout;
    header->addWidget(tag(new QLabel(QStringLiteral("Selected file(s)"), central), kSelectedLabel));
    count_ = tag(new QLabel(QStringLiteral("0"), central), kSelectedCount);
    count_->setMinimumWidth(count_->fontMetrics().horizontalAdvance(QStringLiteral("000000")));
    header->addWidget(count_);
    header->addStretch(1);
    right->addLayout(header);
    list_ = tag(new QListView(central), kSelectionList);
    lines_ = new SelectionModel(list_);
    list_->setModel(lines_);
    list_->setUniformItemSizes(true);  // no measuring of a hundred thousand lines
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list_->setAcceptDrops(true);
    list_->viewport()->setAcceptDrops(true);
    // Files dropped from elsewhere are added; lines dragged within the list move.
    list_->setDragEnabled(true);
    list_->setDragDropMode(QAbstractItemView::DragDrop);
    list_->setDefaultDropAction(Qt::CopyAction);
    list_->setDropIndicatorShown(true);
    list_->viewport()->installEventFilter(this);
    list_->installEventFilter(this);
    list_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(list_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) { selectionMenu(at); });
    list_->setMinimumWidth(160);
    list_->setTextElideMode(Qt::ElideLeft);
    // The sort header sits on the list as a list's own header would.
    auto* listBox = new QWidget(central);
    auto* listColumn = new QVBoxLayout(listBox);
    listColumn->setContentsMargins(0, 0, 0, 0);
    listColumn->setSpacing(0);
    listColumn->addWidget(new SelectionHeader(
        *lines_, [this](int key) { sortSelection(key); }, listBox));
    listColumn->addWidget(list_, 1);
    right->addWidget(listBox, 1);
    connect(list_->selectionModel(), &QItemSelectionModel::currentChanged, preview_, [this](const QModelIndex& index) {
        preview_->showFile(index.isValid() ? lines_->line(index.row()) : QString());
    });
    split->addWidget(rightPane);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);

    auto* side = new QVBoxLayout;
    convert_ = tag(new QPushButton(central), kConvertButton);
    convert_->setIcon(icon("convert"));
    convert_->setIconSize(QSize(48, 48));
    convert_->setFixedSize(64, 64);
    convert_->setToolTip(QStringLiteral("Convert"));
    side->addWidget(convert_);
    side->addStretch(1);
    auto* logo = tag(new QLabel(central), kLogo);
    logo->setPixmap(icon("tramorine").pixmap(48, 48));
    logo->setAlignment(Qt::AlignCenter);
    side->addWidget(logo);
    side->addWidget(tag(new QLabel(central), kBlankStatic));
    columns->addLayout(side);
    connect(convert_, &QPushButton::clicked, this, [this] { command(kCmdConvert); });

    setCentralWidget(central);

    // The status area: the progress of a folder walk and its Stop button.
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("WalkStatus"));
    statusBar()->addWidget(status_, 1);
    stop_ = new QPushButton(QStringLiteral("Stop"), this);
    stop_->setObjectName(QStringLiteral("WalkStop"));
    stop_->setFocusPolicy(Qt::NoFocus);
    stop_->hide();
    statusBar()->addPermanentWidget(stop_);
    connect(stop_, &QPushButton::clicked, this, [this] { stopWalk(); });
    watchStatus_ = new QLabel(this);
    watchStatus_->setObjectName(QStringLiteral("WatchStatus"));
    watchStatus_->hide();
    statusBar()->addWidget(watchStatus_, 1);
    watchStop_ = new QPushButton(QStringLiteral("Stop watching"), this);
    watchStop_->setObjectName(QStringLiteral("WatchStop"));
    watchStop_->setFocusPolicy(Qt::NoFocus);
    watchStop_->hide();
    statusBar()->addPermanentWidget(watchStop_);
    connect(watchStop_, &QPushButton::clicked, this, [this] { stopWatch(); });
    watchTimer_ = new QTimer(this);
    watchTimer_->setInterval(250);
    connect(watchTimer_, &QTimer::timeout, this, [this] { takeWatched(); });
    walkTimer_ = new QTimer(this);
    walkTimer_->setInterval(100);
    connect(walkTimer_, &QTimer::timeout, this, [this] { takeWalkResults(); });
}

void MainDialog::sizeToFont() {
    // A larger font gets a larger window, within the screen.
    const bool large = fontMetrics().height() > 19;
    QSize size = large ? QSize(1000, 700) : QSize(940, 600);
    size = size.expandedTo(minimumSizeHint());
    if (const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen()) {
        const QRect area = s->availableGeometry();
        size = size.boundedTo(area.size() - QSize(16, 40));
    }
    resize(size);
    centre_on_screen(this);
}

QAction* MainDialog::action(int commandId) const {
    const auto it = actions_.find(commandId);
    return it == actions_.end() ? nullptr : it->second;
}

QToolButton* MainDialog::toolButton(int commandId) const {
    return control<QToolButton>(mainBar_, commandId) ? control<QToolButton>(mainBar_, commandId)
                                                     : control<QToolButton>(helpBar_, commandId);
}

ToolbarState MainDialog::toolbarState() const {
    ToolbarState s;
    s.configureEnabled = action(kCmdConfigure)->isEnabled();
    s.singleEnabled = action(kCmdSingleTarget)->isEnabled();
    s.singlePressed = action(kCmdSingleTarget)->isChecked();
    s.sourceOptionsEnabled = action(kCmdSourceOptions)->isEnabled();
    return s;
}

void MainDialog::setToolbarState(const ToolbarState& s) {
    action(kCmdConfigure)->setEnabled(s.configureEnabled);
    action(kCmdSingleTarget)->setEnabled(s.singleEnabled);
    bool pressed = s.singlePressed;
    if (const auto it = singleByTarget_.find({static_cast<int>(kind_), targets_->currentIndex()});
        s.singleEnabled && it != singleByTarget_.end())
        pressed = it->second;
    action(kCmdSingleTarget)->setChecked(pressed);
    action(kCmdSourceOptions)->setEnabled(s.sourceOptionsEnabled);
}

void MainDialog::fillTargetList(TargetKind kind) {
    const TargetListFill fill = fill_target_list(
        kind, ctx_.settings.root.formatOut, {ctx_.settings.root.lastImageTarget, ctx_.settings.root.lastSoundTarget});
    const QSignalBlocker block(targets_);
    targets_->clear();
    for (const auto& item : fill.items) targets_->addItem(QString::fromStdString(item));
    targets_->setCurrentIndex(fill.selected);
    kind_ = fill.kind;
    syncTargetListState();
}

void MainDialog::syncTargetListState() {
    auto& state = ctx_.batch.targetList;
    state.kind = kind_;
    state.index = targets_->currentIndex();
    state.itemText = targets_->currentText().toStdString();
}

void MainDialog::sourceTypeChanged(int index) {
    browser_->setFileField({});
    // The file shown may no longer be listed; the preview follows the next one picked.
    preview_->showFile({});
    browser_->fitColumns();
    const int source = index + 1;
    const int formatOut = static_cast<int>(ctx_.settings.root.formatOut);
    const TargetKind kind = target_kind_for_filter(source);
    if (kind == kind_) {
        if (kind == TargetKind::Image)
            setToolbarState(
                apply_button_rules(RuleEvent::SourceWithinImage, kind, formatOut, source, formatOut, toolbarState()));
        return;
    }
    fillTargetList(kind);
    if (kind == TargetKind::Text) ctx_.batch.targetCode = target_code(FormatId::TextMac);
    setToolbarState(apply_button_rules(RuleEvent::SourceIntoGroup, kind, formatOut, source, formatOut, toolbarState()));
}

void MainDialog::filesChosen() {
    selection_.add_from_field(browser_->folder(), browser_->fileField());
    if (ui::is_multiple(browser_->fileField())) browser_->setFileField({});
    showCount();
}

void MainDialog::dropPaths(const std::vector<std::string>& paths) {
    selection_.add_dropped(paths);
    showCount();
}

bool MainDialog::eventFilter(QObject* watched, QEvent* event) {
    // The lists answer F1 with their own section (the browser's views would keep the key).
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F1 &&
        watched->isWidgetType() && (watched == list_ || browser_->isAncestorOf(static_cast<QWidget*>(watched)))) {
        contextHelp(static_cast<QWidget*>(watched));
        return true;
    }
    if (watched == list_ && event->type() == QEvent::KeyPress) {
        if (selectionKey(static_cast<QKeyEvent*>(event))) return true;
    }
    if (watched == list_ && event->type() == QEvent::ShortcutOverride) {
        // The list's keys come to the list, not to the window's shortcuts (Alt+Up is the
        // browser's "parent folder").
        auto* key = static_cast<QKeyEvent*>(event);
        const auto mods = key->modifiers() & ~Qt::KeypadModifier;
        if (((key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) && mods == Qt::AltModifier) ||
            ((key->key() == Qt::Key_Delete || key->key() == Qt::Key_Backspace) && mods == Qt::NoModifier) ||
            key->matches(QKeySequence::Undo)) {
            event->accept();
            return true;
        }
    }
    if (watched == list_->viewport()) {
        if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove) {
            auto* e = static_cast<QDragMoveEvent*>(event);
            if (e->source() == list_) {
                // The view draws where the lines will go.
                e->setDropAction(Qt::CopyAction);
                return false;
            }
            if (e->mimeData()->hasUrls()) {
                e->acceptProposedAction();
                return true;
            }
        } else if (event->type() == QEvent::Drop) {
            auto* e = static_cast<QDropEvent*>(event);
            if (e->source() == list_) return selectionDrop(e);
            std::vector<std::string> paths;
            for (const QUrl& url : e->mimeData()->urls())
                if (url.isLocalFile()) paths.push_back(url.toLocalFile().toStdString());
            e->acceptProposedAction();
            dropPaths(paths);
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void MainDialog::contextHelp(QWidget* from) {
    // The control with the focus, else the one under the mouse (the toolbars take no focus).
    auto contextOf = [this](QWidget* w) {
        for (; w && w != this; w = w->parentWidget())
            if (const int context = helpContext(w->property("controlId").toInt())) return context;
        return 0;
    };
    int context = contextOf(from ? from : QApplication::focusWidget());
    if (!context) context = contextOf(QApplication::widgetAt(QCursor::pos()));
    // F1 always answers: the page of the window where no control has a section.
    help::open_context(ctx_.settings.helpPath, context ? context : kMainWindowContext);
}

void MainDialog::closeEvent(QCloseEvent* event) {
    // The close box, Escape and the exit confirmation all end here: save, then close.
    if (busy_) {
        event->ignore();
        return;
    }
    if (walk_) stopWalk();
    if (ctx_.saveSettings) ctx_.saveSettings();
    event->accept();
    emit closed();
}

void MainDialog::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F1) {
        contextHelp();
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        // Escape ends a walk and nothing more; otherwise it leaves as in the browser.
        if (walk_)
            stopWalk();
        else
            leave();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

void MainDialog::leave() {
    if (walk_) {
        stopWalk();
        return;
    }
    command(selection_.count() == 0 ? kCmdClose : kCmdExit);
}

void MainDialog::showCount() { show_count(selection_.count()); }

// SelectionSink

void MainDialog::add_line(const std::string& path) { lines_->add(path); }

void MainDialog::remove_lines(const std::unordered_set<std::string>& paths) { lines_->remove(paths); }

void MainDialog::clear_lines() { lines_->clear(); }

void MainDialog::restore_lines() { lines_->restoreRemoved(); }

void MainDialog::show_count(int count) {
    // Every operation ends here: the lines it added are shown now, sorted once. A walk
    // sorts when it ends.
    lines_->flush(!walk_);
    count_->setText(QString::number(static_cast<unsigned>(count)));
}

}  // namespace tram::ui
