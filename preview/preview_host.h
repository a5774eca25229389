#pragma once
// The batch host of a preview: nobody is there to answer, so every question gets the
// answer that lets the one file be read, and nothing is shown.
#include <string>

#include "convert/batch/batch_host.h"

namespace tram::preview {

class PreviewHost : public BatchHost {
public:
    explicit PreviewHost(TargetListState list) : list_(std::move(list)) {}

    BoxAnswer message(const std::string& text, BoxIcon icon, BoxButtons buttons, BoxOwner owner) override;
    ExistsChoice askIfExists(const std::string&) override { return {ExistsAction::Erase, {}}; }
    std::optional<std::string> askSingleTargetName() override { return std::nullopt; }
    std::optional<WmfSize> askWmfSize(const WmfSize& natural) override { return natural; }
    ProgressDialog& createProgress(ProgressBars bars, int count) override;
    ProgressDialog* progress() override { return open_ ? &progress_ : nullptr; }
    void closeProgress() override { open_ = false; }
    KeyPress pollKey() override { return KeyPress::None; }
    TargetListState targetList() const override { return list_; }
    void summary(const std::vector<FileOutcome>&) override {}

    // The last error or warning the batch would have shown.
    const std::string& lastMessage() const { return lastMessage_; }

private:
    class Silent : public ProgressDialog {
    public:
        ProgressBars bars() const override { return bars_; }
        void setText(int, const std::string&) override {}
        std::string text(int) const override { return {}; }
        void setFileBarRange(int) override {}
        void repaint() override {}
        void command(int, int) override {}
        ProgressBars bars_ = ProgressBars::One;
    };

    TargetListState list_;
    Silent progress_;
    bool open_ = false;
    std::string lastMessage_;
};

}  // namespace tram::preview
