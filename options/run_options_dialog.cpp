#include <functional>
#include <memory>

#include "options/dialogs.h"
#include "options/options.h"
#include "options/sound_ops_dialog.h"

namespace tram::options {
namespace {

struct ImageRow { int position; int dialogId; int parameter; };
// Image TargetList positions that have a dialog (MPG is decided by the source filter).
constexpr ImageRow kImageDialogs[] = {
    {list_position(FormatId::Bmp), kBmpDialog, 0},     {list_position(FormatId::Eps), kEpsDialog, 0},    {list_position(FormatId::Gif), kGifDialog, 0},
    {list_position(FormatId::Ico), kIcoDialog, 0},     {list_position(FormatId::Iff), kIffLbmDialog, 1}, {list_position(FormatId::Jpg), kJpegDialog, 0},
    {list_position(FormatId::Lbm), kIffLbmDialog, 2},  {list_position(FormatId::Mif), kMiffDialog, 0},   {list_position(FormatId::Mng), kPngDialog, 0},
    {list_position(FormatId::Pdf), kPdfDialog, 0},     {list_position(FormatId::Png), kPngDialog, 0},    {list_position(FormatId::Ptiff), kTiffDialog, 0},
    {list_position(FormatId::Sys), kSysDialog, 0},     {list_position(FormatId::Tga), kTgaDialog, 0},    {list_position(FormatId::Tif), kTiffDialog, 0},
};
constexpr int kMpegPosition = list_position(FormatId::Mpg);
constexpr int kMp3Position = 7;       // "MP3 - Audio MPEG" in the sound list with MP3
constexpr int kAviSourceFilter = 10;  // "AVI - Windows Audio Video Interleave"

using Factory = std::function<std::unique_ptr<OptionDialog>(OptionsContext&, int, QWidget*)>;

template <class D>
Factory make() {
    return [](OptionsContext& c, int, QWidget* owner) { return std::make_unique<D>(c, owner); };
}

struct FactoryRow { int dialogId; Factory factory; };

const std::vector<FactoryRow>& factories() {
    static const std::vector<FactoryRow> rows = {
        {kBmpDialog, make<BmpDialog>()},
        {kIffLbmDialog,
         [](OptionsContext& c, int parameter, QWidget* owner) {
             return std::make_unique<IffLbmDialog>(c, parameter, owner);
         }},
        {kTgaDialog, make<TgaDialog>()},       {kIcoDialog, make<IcoDialog>()},
        {kEpsDialog, make<EpsDialog>()},       {kSysDialog, make<SysDialog>()},
        {kMiffDialog, make<MiffDialog>()},     {kHpglDialog, make<HpglDialog>()},
        {kWmfDialog, make<WmfDialog>()},       {kGifDialog, make<GifDialog>()},
        {kPngDialog, make<PngDialog>()},       {kJpegDialog, make<JpegDialog>()},
        {kTiffDialog, make<TiffDialog>()},     {kPdfDialog, make<PdfDialog>()},
        {kWavDialog, make<WavDialog>()},       {kMp3Dialog, make<Mp3Dialog>()},
        {kMpegDialog, make<MpegDialog>()},     {kMpegAviDialog, make<MpegAviDialog>()},
        {kSoundOpsDialog, make<SoundOpsDialog>()},
    };
    return rows;
}

}  // namespace

DialogChoice dialog_for_target(TargetKind kind, int position, int sourceFilter) {
    switch (kind) {
    case TargetKind::WavOnly: return {kWavDialog, 0};
    case TargetKind::SoundWithMp3:
        return position == kMp3Position ? DialogChoice{kMp3Dialog, 0} : DialogChoice{};
    case TargetKind::Image: break;
    default: return {};
    }
    if (position == kMpegPosition)
        return {sourceFilter == kAviSourceFilter ? kMpegAviDialog : kMpegDialog, 0};
    for (const auto& row : kImageDialogs)
        if (row.position == position) return {row.dialogId, row.parameter};
    return {};
}

std::unique_ptr<OptionDialog> make_options_dialog(int dialogId, int parameter,
                                                  OptionsContext& context, QWidget* owner) {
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
