#include <functional>
#include <memory>

#include "options/dialogs.h"
#include "options/options.h"
#include "options/sound_ops_dialog.h"

namespace tram::options {
namespace {

struct ImageRow {
    int position;
    int dialogId;
    int parameter;
};
// Image TargetList positions that have a dialog (MPG is decided by the source filter).
constexpr ImageRow kImageDialogs[] = {
    {list_position(FormatId::Bmp), kBmpDialog, 0},     {list_position(FormatId::Eps), kEpsDialog, 0},
    {list_position(FormatId::Gif), kGifDialog, 0},     {list_position(FormatId::Ico), kIcoDialog, 0},
    {list_position(FormatId::Iff), kIffLbmDialog, 1},  {list_position(FormatId::Jpg), kJpegDialog, 0},
    {list_position(FormatId::Lbm), kIffLbmDialog, 2},  {list_position(FormatId::Mif), kMiffDialog, 0},
    {list_position(FormatId::Mng), kPngDialog, 0},     {list_position(FormatId::Pdf), kPdfDialog, 0},
    {list_position(FormatId::Png), kPngDialog, 0},     {list_position(FormatId::Ptiff), kTiffDialog, 0},
    {list_position(FormatId::Sys), kSysDialog, 0},     {list_position(FormatId::Tga), kTgaDialog, 0},
    {list_position(FormatId::Tif), kTiffDialog, 0},    {list_position(FormatId::Webp), kModernDialog, 1},
    {list_position(FormatId::Heic), kModernDialog, 2}, {list_position(FormatId::Avif), kModernDialog, 3},
    {list_position(FormatId::Jxl), kModernDialog, 4},
};
constexpr int kMpegPosition = list_position(FormatId::Mpg);
constexpr int kMp3Position = 7;       // "MP3 - Audio MPEG" in the sound list with MP3
constexpr int kAviSourceFilter = 10;  // "AVI - Windows Audio Video Interleave"

using Factory = std::function<std::unique_ptr<OptionDialog>(OptionsContext&, int, QWidget*)>;

template <class D>
Factory make() {
    return [](OptionsContext& c, int, QWidget* owner) { return std::make_unique<D>(c, owner); };
}

struct FactoryRow {
    int dialogId;
    Factory factory;
};

const std::vector<FactoryRow>& factories() {
    static const std::vector<FactoryRow> rows = {
        {kBmpDialog, make<BmpDialog>()},
        {kIffLbmDialog, [](OptionsContext& c, int parameter,
                           QWidget* owner) { return std::make_unique<IffLbmDialog>(c, parameter, owner); }},
        {kTgaDialog, make<TgaDialog>()},
        {kIcoDialog, make<IcoDialog>()},
        {kEpsDialog, make<EpsDialog>()},
        {kSysDialog, make<SysDialog>()},
        {kMiffDialog, make<MiffDialog>()},
        {kHpglDialog, make<HpglDialog>()},
        {kWmfDialog, make<WmfDialog>()},
        {kGifDialog, make<GifDialog>()},
        {kPngDialog, make<PngDialog>()},
        {kJpegDialog, make<JpegDialog>()},
        {kTiffDialog, make<TiffDialog>()},
        {kPdfDialog, make<PdfDialog>()},
        {kWavDialog, make<WavDialog>()},
        {kMp3Dialog, make<Mp3Dialog>()},
        {kMpegDialog, make<MpegDialog>()},
        {kMpegAviDialog, make<MpegAviDialog>()},
        {kSoundOpsDialog, make<SoundOpsDialog>()},
        {kModernDialog, [](OptionsContext& c, int parameter,
                           QWidget* owner) { return std::make_unique<ModernDialog>(c, parameter, owner); }},
        {kSoundCodecDialog, [](OptionsContext& c, int parameter,
                               QWidget* owner) { return std::make_unique<SoundCodecDialog>(c, parameter, owner); }},
    };
    return rows;
}

}  // namespace

// The position of a compressed sound format in a sound list (the MPEG-audio list holds WAV,
// then the compressed formats; the others hold them after every other sound row).
static int position_in(TargetKind kind, FormatId id) {
    int position = kind == TargetKind::WavOnly ? 1 : 0;
    for (const Format& f : kFormats) {
        if (f.id == id) return position;
        if (kind == TargetKind::WavOnly)
            position += f.writer == TargetRoute::SoundCodec && !f.item.empty();
        else
            position += f.list == TargetKind::Sound || (kind == TargetKind::SoundWithMp3 && f.list == kind);
    }
    return -1;
}

// The compressed sound format at a position of a sound list: its dialog's parameter, 0 for none.
static int sound_codec_at(TargetKind kind, int position) {
    constexpr FormatId kCodecs[] = {FormatId::Flac, FormatId::Opus, FormatId::OggVorbis, FormatId::M4a};
    for (size_t i = 0; i < std::size(kCodecs); ++i)
        if (position_in(kind, kCodecs[i]) == position) return static_cast<int>(i) + 1;
    return 0;
}

DialogChoice dialog_for_target(TargetKind kind, int position, int sourceFilter) {
    if (kind == TargetKind::WavOnly || kind == TargetKind::Sound || kind == TargetKind::SoundWithMp3)
        if (const int codec = sound_codec_at(kind, position)) return {kSoundCodecDialog, codec};
    switch (kind) {
        case TargetKind::WavOnly:
            return {kWavDialog, 0};
        case TargetKind::SoundWithMp3:
            return position == kMp3Position ? DialogChoice{kMp3Dialog, 0} : DialogChoice{};
        case TargetKind::Image:
            break;
        default:
            return {};
    }
    if (position == kMpegPosition) return {sourceFilter == kAviSourceFilter ? kMpegAviDialog : kMpegDialog, 0};
    for (const auto& row : kImageDialogs)
        if (row.position == position) return {row.dialogId, row.parameter};
    return {};
}

std::unique_ptr<OptionDialog> make_options_dialog(int dialogId, int parameter, OptionsContext& context,
                                                  QWidget* owner) {
    for (const auto& row : factories())
        if (row.dialogId == dialogId) return row.factory(context, parameter, owner);
    return nullptr;
}

int run_options_dialog(int dialogId, int parameter, OptionsContext& context, QWidget* owner) {
    auto dialog = make_options_dialog(dialogId, parameter, context, owner);
    if (!dialog) return -1;
    return dialog->exec() == QDialog::Accepted ? 1 : 0;
}

}  // namespace tram::options
