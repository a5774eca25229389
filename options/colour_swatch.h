#pragma once
// Control 1158 of the GIF and PNG dialogs: a frame filled with the dialog's working colour.
#include <cstdint>

#include <QFrame>

namespace tram::options {

class ColourSwatch final : public QFrame {
    Q_OBJECT
public:
    ColourSwatch(uint32_t colour, QWidget* parent);
    uint32_t colour() const { return colour_; }
    void setColour(uint32_t colour);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    uint32_t colour_;
};

}  // namespace tram::options
