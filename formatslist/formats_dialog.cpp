#include "formatslist/formats_dialog.h"

#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>

#include <algorithm>
#include <QLabel>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "formatslist/formats_order.h"
#include "formatslist/formats_print.h"

// The pictures live in a static library; their resource must be registered by name.
static void init_formatslist_resources() { Q_INIT_RESOURCE(formatslist); }

namespace tram {
namespace {

struct ColumnRow {
    const char* header;
    int width;
    Qt::Alignment alignment;
};
constexpr ColumnRow kColumns[] = {
    {"File Type", 250, Qt::AlignLeft},
    {"Read", 48, Qt::AlignRight},
    {"Written", 48, Qt::AlignRight},
    {"Suffix", 120, Qt::AlignLeft},
};

void centre_on_screen(QWidget* w) {
    if (QScreen* s = QGuiApplication::primaryScreen()) {
        QRect r = w->frameGeometry();
        r.moveCenter(s->availableGeometry().center());
        w->move(r.topLeft());
    }
}

}  // namespace

FormatsDialog::FormatsDialog(QWidget* parent) : QDialog(parent) {
    init_formatslist_resources();
    setObjectName(QStringLiteral("id350"));
    setWindowTitle(QStringLiteral("Tramorine"));
    setModal(true);

    auto* label = new QLabel(QStringLiteral("File formats supported:"), this);
    label->setObjectName(QStringLiteral("id233"));

    list_ = new QTreeWidget(this);
    list_->setObjectName(QStringLiteral("id1152"));
    list_->setRootIsDecorated(false);
    list_->setUniformRowHeights(true);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setAllColumnsShowFocus(true);
    list_->setColumnCount(4);
    QStringList headers;
    for (const auto& c : kColumns) headers << QString::fromLatin1(c.header);
    list_->setHeaderLabels(headers);
    QHeaderView* header = list_->header();
    header->setSectionsMovable(true);
    header->setSectionsClickable(true);
    header->setStretchLastSection(false);
    for (int i = 0; i < 4; ++i) {
        list_->setColumnWidth(i, kColumns[i].width);
        list_->headerItem()->setTextAlignment(i, kColumns[i].alignment | Qt::AlignVCenter);
    }
    connect(header, &QHeaderView::sectionClicked, this, [this](int logical) { sortByColumn(logical); });

    auto* printButton = new QPushButton(this);
    printButton->setObjectName(QStringLiteral("id1362"));
    printButton->setIcon(QIcon(QPixmap(QStringLiteral(":/formatslist/printer.png"))));
    printButton->setIconSize(QSize(16, 16));
    printButton->setToolTip(QStringLiteral("Print"));
    connect(printButton, &QPushButton::clicked, this, &FormatsDialog::print);

    auto* ok = new QPushButton(QStringLiteral("&OK"), this);
    ok->setObjectName(QStringLiteral("id1"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, [this] { done(1); });

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(printButton);
    buttons->addStretch(1);
    buttons->addWidget(ok);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(list_, 1);
    layout->addLayout(buttons);
    resize(520, 480);

    sortByColumn(0);
    centre_on_screen(this);
}

void FormatsDialog::sortByColumn(int column) {
    descending_ = column == sortColumn_ && !descending_;
    sortColumn_ = column;
    order_ = formats_display_order(format_rows(), column);
    if (descending_) std::reverse(order_.begin(), order_.end());
    list_->header()->setSortIndicatorShown(true);
    list_->header()->setSortIndicator(column, descending_ ? Qt::DescendingOrder : Qt::AscendingOrder);
    fill();
}

void FormatsDialog::fill() {
    const auto rows = format_rows();
    list_->clear();
    QList<QTreeWidgetItem*> items;
    items.reserve(int(order_.size()));
    for (int index : order_) {
        const FormatRow& row = rows[size_t(index)];
        auto* item =
            new QTreeWidgetItem(QStringList{QString::fromUtf8(row.description), QString::fromLatin1(yes_no(row.read)),
                                            QString::fromLatin1(yes_no(row.written)), QString::fromUtf8(row.suffix)});
        for (int i = 0; i < 4; ++i) item->setTextAlignment(i, kColumns[i].alignment | Qt::AlignVCenter);
        items << item;
    }
    list_->addTopLevelItems(items);
}

bool FormatsDialog::printTo(QPrinter& printer, QString* error) {
    FormatsPrintout printout;
    const auto rows = format_rows();
    for (int index : order_) printout.rows.push_back(rows[size_t(index)]);
    // The program's own icon, as its window shows it; the list's picture without a window.
    const QIcon icon = parentWidget() ? parentWidget()->window()->windowIcon() : QIcon();
    printout.logo =
        icon.isNull() ? QImage(QStringLiteral(":/formatslist/logo.png")) : icon.pixmap(QSize(128, 128)).toImage();
    if (printout.logo.isNull()) printout.logo = QImage(QStringLiteral(":/formatslist/logo.png"));
    printout.rule = QImage(QStringLiteral(":/formatslist/rule.png"));
    return print_formats(printer, printout, error);
}

void FormatsDialog::print() {
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() != QDialog::Accepted) return;
    QString error;
    if (!printTo(printer, &error))
        QMessageBox::critical(this, QStringLiteral("Tramorine"),
                              QStringLiteral("The formats list could not be printed.\n") + error);
}

int show_formats_list(QWidget* parent) {
    FormatsDialog dialog(parent);
    dialog.exec();
    return 1;  // OK, Escape and the close box all end with 1
}

}  // namespace tram
