#pragma once
// The preview pane beside the browsing part: the highlighted file's first frame, waveform
// or first lines, and the lines of its details, as the preview model gives them.
#include <QWidget>

#include "preview/preview_model.h"

class QLabel;
class QPushButton;
class QPlainTextEdit;
class QStackedWidget;

namespace tram::ui {

class PreviewPane : public QWidget {
    Q_OBJECT
public:
    explicit PreviewPane(preview::PreviewModel::Options options = {}, QWidget* parent = nullptr);

    // The highlight moved to path ("" or a folder: nothing to show).
    void showFile(const QString& path);
    preview::PreviewModel& model() { return *model_; }
    // The details as shown (one line each), for the window's tests.
    QString detailsText() const;
    // The shown picture, empty when none.
    QImage picture() const;
    // Plays a previewed sound with the desktop's player; shown for sounds only.
    QPushButton* playButton() const { return play_; }

private:
    class PictureView;
    class WaveformView;
    void refresh();

    preview::PreviewModel* model_;
    QStackedWidget* stack_;
    PictureView* picture_;
    WaveformView* waveform_;
    QPlainTextEdit* text_;
    QLabel* message_;
    QLabel* details_;
    QPushButton* play_;
};

}  // namespace tram::ui
