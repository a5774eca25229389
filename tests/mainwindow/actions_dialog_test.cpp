// The Actions dialog over the operation registry: the chain it is given fills its rows, what
// is ticked comes back in the order the operations apply, a wrong value keeps it open.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>

#include "mainwindow/actions_dialog.h"
#include "operations/registry.h"
#include "platform/prompter.h"

namespace tram::test {
namespace {

std::string encoded(const std::string& name, const std::string& value,
                    std::vector<std::pair<std::string, std::string>> options = {}) {
    return ops::encode_step({name, value, std::move(options)});
}

template <class W>
W* field(QWidget& dialog, const char* name) {
    W* w = dialog.findChild<W*>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}

TEST(ActionsDialog, RowsFromTheChainAndBackInTheOrderOfApplying) {
    ScriptedPrompter prompts;
    ScopedPrompter scoped(prompts);
    ui::ActionsDialog dialog({encoded("watermark", "(c) Ann", {{"opacity", "30"}}), encoded("resize", "800x800>")});
    EXPECT_TRUE(field<QCheckBox>(dialog, "action-resize")->isChecked());
    EXPECT_EQ(field<QLineEdit>(dialog, "value-resize")->text(), "800x800>");
    EXPECT_EQ(field<QSpinBox>(dialog, "watermark-opacity")->value(), 30);
    EXPECT_FALSE(field<QCheckBox>(dialog, "action-grey")->isChecked());

    field<QCheckBox>(dialog, "action-grey")->setChecked(true);
    field<QCheckBox>(dialog, "action-rotate")->setChecked(true);
    field<QComboBox>(dialog, "value-rotate")->setCurrentText("270");
    field<QComboBox>(dialog, "watermark-at")->setCurrentText("nw");
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // Options left at their first value are not written into the step.
    EXPECT_EQ(dialog.steps(),
              (std::vector<std::string>{encoded("resize", "800x800>"), encoded("rotate", "270"), encoded("grey", ""),
                                        encoded("watermark", "(c) Ann", {{"at", "nw"}, {"opacity", "30"}})}));
    EXPECT_EQ(ui::chain_summary(dialog.steps()).toStdString(),
              "Actions: resize 800x800>, rotate 270, grey, watermark (c) Ann at=nw opacity=30");
    EXPECT_EQ(ui::chain_summary({}).toStdString(), "Actions: none");
    EXPECT_TRUE(prompts.messages.empty());
}

TEST(ActionsDialog, AWrongValueIsNamedAndTheDialogStaysOpen) {
    ScriptedPrompter prompts;
    ScopedPrompter scoped(prompts);
    const std::vector<std::string> before{encoded("grey", "")};
    ui::ActionsDialog dialog(before);
    field<QCheckBox>(dialog, "action-crop")->setChecked(true);
    field<QLineEdit>(dialog, "value-crop")->setText("wide");
    dialog.accept();
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_NE(prompts.messages[0].text.find("--crop"), std::string::npos) << prompts.messages[0].text;
    EXPECT_EQ(dialog.steps(), before);
}

}  // namespace
}  // namespace tram::test
