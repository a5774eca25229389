#pragma once
// One class per option dialog. Each builds its controls (object names "id<N>"), takes its
// initial state from the Settings or its fixed start, and stores on OK.
#include <cstdint>
#include <vector>

#include "options/option_dialog.h"

class QCheckBox;
class QGridLayout;
class QLineEdit;
class QFrame;
class QRadioButton;

namespace tram::options {

class BmpDialog final : public OptionDialog {
    Q_OBJECT
public:
    BmpDialog(OptionsContext& context, QWidget* owner = nullptr);

protected:
    void confirm() override;
};

// parameter 1 edits the IFF fields, 2 the LBM fields.
class IffLbmDialog final : public OptionDialog {
    Q_OBJECT
public:
    IffLbmDialog(OptionsContext& context, int parameter, QWidget* owner = nullptr);

protected:
    void confirm() override;

private:
    uint32_t& nbcolors_;
    uint32_t& compress_;
};

class TgaDialog final : public OptionDialog {
    Q_OBJECT
public:
    TgaDialog(OptionsContext& context, QWidget* owner = nullptr);

protected:
    void confirm() override;
};

class IcoDialog final : public OptionDialog {
    Q_OBJECT
public:
    IcoDialog(OptionsContext& context, QWidget* owner = nullptr);

protected:
    void confirm() override;
};

class EpsDialog final : public OptionDialog {
    Q_OBJECT
public:
    EpsDialog(OptionsContext& context, QWidget* owner = nullptr);

protected:
    void confirm() override;
};

class SysDialog final : public OptionDialog {
    Q_OBJECT
public:
    SysDialog(OptionsContext& context, QWidget* owner = nullptr);

protected:
    void confirm() override;
};

class MiffDialog final : public OptionDialog {
    Q_OBJECT
public:
    MiffDialog(OptionsContext& context, QWidget* owner = nullptr);

protected:
    void confirm() override;
};

class HpglDialog final : public OptionDialog {
    Q_OBJECT
public:
    HpglDialog(OptionsContext& context, QWidget* owner = nullptr);

protected:
    void confirm() override;
};

class WmfDialog final : public OptionDialog {
    Q_OBJECT
public:
    WmfDialog(OptionsContext& context, QWidget* owner = nullptr);

protected:
    void confirm() override;
};

// The colour swatch (control 1158) and the working colour of the GIF and PNG dialogs.
class ColourSwatch;

class GifDialog final : public OptionDialog {
    Q_OBJECT
public:
    GifDialog(OptionsContext& context, QWidget* owner = nullptr);
    uint32_t workingColour() const;

protected:
    void confirm() override;

private:
    ColourSwatch* swatch_;
};

class PngDialog final : public OptionDialog {
    Q_OBJECT
public:
    PngDialog(OptionsContext& context, QWidget* owner = nullptr);
    uint32_t workingColour() const;

protected:
    void confirm() override;

private:
    ColourSwatch* swatch_;
};

class JpegDialog final : public OptionDialog {
    Q_OBJECT
public:
    JpegDialog(OptionsContext& context, QWidget* owner = nullptr);

protected:
    void confirm() override;
};

class TiffDialog final : public OptionDialog {
    Q_OBJECT
public:
    TiffDialog(OptionsContext& context, QWidget* owner = nullptr);

protected:
    void confirm() override;
};

class PdfDialog final : public OptionDialog {
    Q_OBJECT
public:
    PdfDialog(OptionsContext& context, QWidget* owner = nullptr);

protected:
    void confirm() override;

private:
    bool checkFields();
};

class WavDialog final : public OptionDialog {
    Q_OBJECT
public:
    WavDialog(OptionsContext& context, QWidget* owner = nullptr);

protected:
    void confirm() override;
};

// FLAC (parameter 1), Opus (2), Ogg Vorbis (3) and AAC in M4A (4).
class SoundCodecDialog final : public OptionDialog {
    Q_OBJECT
public:
    SoundCodecDialog(OptionsContext& context, int parameter, QWidget* owner = nullptr);

protected:
    void confirm() override;

private:
    int codec_;
};

class Mp3Dialog final : public OptionDialog {
    Q_OBJECT
public:
    Mp3Dialog(OptionsContext& context, QWidget* owner = nullptr);

protected:
    void confirm() override;
};

class MpegDialog final : public OptionDialog {
    Q_OBJECT
public:
    MpegDialog(OptionsContext& context, QWidget* owner = nullptr);

protected:
    void confirm() override;
};

class MpegAviDialog final : public OptionDialog {
    Q_OBJECT
public:
    MpegAviDialog(OptionsContext& context, QWidget* owner = nullptr);

protected:
    void confirm() override;
};

// Today's picture formats: parameter 1 WebP, 2 HEIC, 3 AVIF, 4 JPEG XL, 5 the developing of
// camera raw sources.
class ModernDialog final : public OptionDialog {
    Q_OBJECT
public:
    ModernDialog(OptionsContext& context, int parameter, QWidget* owner = nullptr);

protected:
    void confirm() override;

private:
    struct NumberRow {
        int id;
        const char* name;
    };
    static QString title_of(int parameter);
    QLineEdit* numberRow(int id, const QString& caption, const char* name, uint32_t value);
    QCheckBox* flagRow(int id, const QString& caption, bool on);
    void finish(std::vector<HelpRow> help, int dialogHelp);
    bool takeNumbers(std::vector<uint32_t>& values);
    int parameter_;
    const char* group_ = "";
    QGridLayout* grid_;
    std::vector<NumberRow> numbers_;
};

}  // namespace tram::options
