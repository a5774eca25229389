#include "mainwindow/preview_pane.h"

#include <QFileInfo>
#include <QFontDatabase>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "platform/desktop.h"
#include "platform/prompter.h"
#include "preview/preview_details.h"

namespace tram::ui {

using preview::Kind;
using preview::PreviewModel;

// The first frame, scaled to fit and never enlarged beyond twice its size.
class PreviewPane::PictureView : public QWidget {
public:
    using QWidget::QWidget;
    void setImage(QImage image) {
        image_ = std::move(image);
        update();
    }
    const QImage& image() const { return image_; }

protected:
    void paintEvent(QPaintEvent*) override {
        if (image_.isNull()) return;
        QPainter p(this);
        const QSize size = image_.size().scaled(this->size(), Qt::KeepAspectRatio).boundedTo(image_.size() * 2);
        QRect target(QPoint(0, 0), size);
        target.moveCenter(rect().center());
        p.setRenderHint(QPainter::SmoothPixmapTransform, size.width() < image_.width());
        p.drawImage(target, image_);
    }

private:
    QImage image_;
};

// Lowest and highest sample of each column, drawn as one vertical stroke per column.
class PreviewPane::WaveformView : public QWidget {
public:
    using QWidget::QWidget;
    void setPeaks(QVector<float> peaks) {
        peaks_ = std::move(peaks);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const int h = height(), w = width();
        const double mid = h / 2.0;
        p.setPen(palette().color(QPalette::Mid));
        p.drawLine(0, static_cast<int>(mid), w, static_cast<int>(mid));
        const int columns = static_cast<int>(peaks_.size() / 2);
        if (columns == 0) return;
        p.setPen(palette().color(QPalette::Highlight));
        for (int x = 0; x < w; ++x) {
            const int c = std::min(columns - 1, x * columns / std::max(1, w));
            const double lo = peaks_[2 * c], hi = peaks_[2 * c + 1];
            p.drawLine(x, static_cast<int>(mid - hi * mid), x, static_cast<int>(mid - lo * mid));
        }
    }

private:
    QVector<float> peaks_;
};

PreviewPane::PreviewPane(PreviewModel::Options options, QWidget* parent)
    : QWidget(parent), model_(new PreviewModel(std::move(options), this)) {
    setObjectName(QStringLiteral("PreviewPane"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    stack_ = new QStackedWidget(this);
    picture_ = new PictureView(stack_);
    waveform_ = new WaveformView(stack_);
    text_ = new QPlainTextEdit(stack_);
    text_->setReadOnly(true);
    text_->setLineWrapMode(QPlainTextEdit::NoWrap);
    text_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    message_ = new QLabel(stack_);
    message_->setAlignment(Qt::AlignCenter);
    message_->setWordWrap(true);
    for (QWidget* w : {static_cast<QWidget*>(message_), static_cast<QWidget*>(picture_),
                       static_cast<QWidget*>(waveform_), static_cast<QWidget*>(text_)})
        stack_->addWidget(w);
    layout->addWidget(stack_, 1);
    details_ = new QLabel(this);
    details_->setObjectName(QStringLiteral("PreviewDetails"));
    details_->setWordWrap(true);
    details_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    details_->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    play_ = new QPushButton(QStringLiteral("\u25B6 &Play"), this);
    play_->setObjectName(QStringLiteral("PreviewPlay"));
    play_->setToolTip(QStringLiteral("Play the sound with your desktop's player"));
    play_->hide();
    connect(play_, &QPushButton::clicked, this, [this] {
        if (!desktop::open(model_->path().toStdString()))
            prompter().tell(this, "This file type has no association", PromptIcon::Error);
    });
    layout->addWidget(play_, 0, Qt::AlignLeft);
    layout->addWidget(details_);
    setMinimumWidth(180);
    connect(model_, &PreviewModel::changed, this, [this] { refresh(); });
    refresh();
}

void PreviewPane::showFile(const QString& path) {
    model_->show(!path.isEmpty() && QFileInfo(path).isDir() ? QString() : path);
}

QString PreviewPane::detailsText() const { return details_->text(); }
QImage PreviewPane::picture() const { return stack_->currentWidget() == picture_ ? picture_->image() : QImage(); }

void PreviewPane::refresh() {
    const auto& info = model_->info();
    play_->setVisible(model_->state() == PreviewModel::State::Ready && info.kind == Kind::Sound);
    switch (model_->state()) {
        case PreviewModel::State::Empty:
        case PreviewModel::State::Waiting:
            message_->clear();
            details_->clear();
            stack_->setCurrentWidget(message_);
            return;
        case PreviewModel::State::Reading:
            message_->setText(QString::fromUtf8(preview::kReadingText));
            details_->setText(QFileInfo(model_->path()).fileName());
            stack_->setCurrentWidget(message_);
            return;
        case PreviewModel::State::Ready:
            break;
    }
    details_->setText(preview::detail_lines(info).join(QLatin1Char('\n')));
    switch (info.kind) {
        case Kind::Picture:
            picture_->setImage(QImage(info.picture));
            stack_->setCurrentWidget(picture_);
            break;
        case Kind::Sound:
            waveform_->setPeaks(info.peaks);
            stack_->setCurrentWidget(waveform_);
            break;
        case Kind::Text:
            text_->setPlainText(info.lines.join(QLatin1Char('\n')));
            stack_->setCurrentWidget(text_);
            break;
        default:
            message_->setText(QStringLiteral("This file cannot be previewed."));
            stack_->setCurrentWidget(message_);
            break;
    }
}

}  // namespace tram::ui
