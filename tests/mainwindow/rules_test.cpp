// The button rules as data, and the window's fixed tables.
#include <gtest/gtest.h>

#include "mainwindow/button_rules.h"
#include "mainwindow/main_dialog.h"

namespace tram {
namespace {

constexpr ToolbarState kAllOff{};
constexpr ToolbarState kAllOn{true, true, true, true};

struct RuleCase {
    const char* name;
    RuleEvent event;
    TargetKind kind;
    int target;
    int source;  // 1-based filter index
    int formatOut;
    ToolbarState before;
    ToolbarState after;  // configure, single enabled, single pressed, source options
};

const RuleCase kCases[] = {
    // Start-up: everything off first, then by the kind shown.
    {"start image JPG", RuleEvent::StartUp, TargetKind::Image, 24, 20, 24, kAllOn, {true, false, false, false}},
    {"start MPG from AVI", RuleEvent::StartUp, TargetKind::Image, 31, 11, 31, kAllOff, {true, true, false, false}},
    {"start MPG from BMP", RuleEvent::StartUp, TargetKind::Image, 31, 20, 31, kAllOff, {true, true, true, false}},
    {"start GIF from HPGL", RuleEvent::StartUp, TargetKind::Image, 15, 50, 15, kAllOff, {true, true, false, true}},
    {"start DCX no options", RuleEvent::StartUp, TargetKind::Image, 7, 20, 7, kAllOff, {false, true, false, false}},
    {"start ATK nothing", RuleEvent::StartUp, TargetKind::Image, 0, 20, 0, kAllOn, kAllOff},
    {"start MP3 list at MP3",
     RuleEvent::StartUp,
     TargetKind::SoundWithMp3,
     7,
     154,
     7,
     kAllOff,
     {true, false, false, false}},
    {"start MP3 list at WAV", RuleEvent::StartUp, TargetKind::SoundWithMp3, 21, 154, 21, kAllOn, kAllOff},
    {"start WAV only", RuleEvent::StartUp, TargetKind::WavOnly, 0, 73, 0, kAllOff, {true, false, false, false}},
    {"start sound", RuleEvent::StartUp, TargetKind::Sound, 7, 3, 7, kAllOn, kAllOff},
    {"start sound at FLAC", RuleEvent::StartUp, TargetKind::Sound, 22, 3, 22, kAllOff, {true, false, false, false}},
    {"start MP3 list at M4A",
     RuleEvent::StartUp,
     TargetKind::SoundWithMp3,
     26,
     154,
     26,
     kAllOff,
     {true, false, false, false}},
    {"start text", RuleEvent::StartUp, TargetKind::Text, 24, 141, 24, kAllOn, kAllOff},
    {"start MIDI", RuleEvent::StartUp, TargetKind::MidiOnly, 0, 72, 0, kAllOn, kAllOff},

    // Into another group: the single-target button is only ever switched on here.
    {"into image, no options, not multi",
     RuleEvent::SourceIntoGroup,
     TargetKind::Image,
     0,
     20,
     0,
     kAllOn,
     {false, true, true, false}},
    {"into image, MPG from AVI",
     RuleEvent::SourceIntoGroup,
     TargetKind::Image,
     31,
     11,
     31,
     kAllOff,
     {true, true, false, false}},
    {"into image, MPG from BMP",
     RuleEvent::SourceIntoGroup,
     TargetKind::Image,
     31,
     20,
     31,
     kAllOff,
     {true, true, true, false}},
    {"into image from HPGL",
     RuleEvent::SourceIntoGroup,
     TargetKind::Image,
     49,
     50,
     49,
     kAllOff,
     {true, false, false, true}},
    {"into sound", RuleEvent::SourceIntoGroup, TargetKind::Sound, 31, 3, 31, kAllOn, {false, true, true, true}},
    {"into text", RuleEvent::SourceIntoGroup, TargetKind::Text, 31, 141, 31, kAllOn, {false, true, true, true}},
    {"into MIDI", RuleEvent::SourceIntoGroup, TargetKind::MidiOnly, 31, 72, 31, kAllOn, {false, true, true, true}},
    {"into WAV only",
     RuleEvent::SourceIntoGroup,
     TargetKind::WavOnly,
     31,
     73,
     31,
     kAllOff,
     {true, false, false, false}},
    {"into MP3 list at MP3",
     RuleEvent::SourceIntoGroup,
     TargetKind::SoundWithMp3,
     7,
     154,
     7,
     kAllOff,
     {true, false, false, false}},
    {"into MP3 list elsewhere",
     RuleEvent::SourceIntoGroup,
     TargetKind::SoundWithMp3,
     3,
     154,
     3,
     kAllOn,
     {false, true, true, true}},

    // Within the image group: the TargetList is not refilled.
    {"within, to HPGL keeps pressed state",
     RuleEvent::SourceWithinImage,
     TargetKind::Image,
     31,
     50,
     31,
     {true, true, false, false},
     {true, true, false, true}},
    {"within, to AVI releases",
     RuleEvent::SourceWithinImage,
     TargetKind::Image,
     31,
     11,
     31,
     {true, true, true, true},
     {true, true, false, false}},
    {"within, to BMP presses for MPG",
     RuleEvent::SourceWithinImage,
     TargetKind::Image,
     31,
     20,
     31,
     {false, true, false, true},
     {false, true, true, false}},
    {"within, other default releases",
     RuleEvent::SourceWithinImage,
     TargetKind::Image,
     24,
     20,
     24,
     {true, true, true, false},
     {true, true, false, false}},

    // A target picked by the user.
    {"pick PDF", RuleEvent::TargetPicked, TargetKind::Image, 42, 20, 0, kAllOff, {true, true, false, false}},
    {"pick ATK", RuleEvent::TargetPicked, TargetKind::Image, 0, 20, 0, kAllOn, {false, false, true, true}},
    {"pick DCX", RuleEvent::TargetPicked, TargetKind::Image, 7, 20, 0, kAllOn, {false, true, true, true}},
    {"pick MP3", RuleEvent::TargetPicked, TargetKind::SoundWithMp3, 7, 154, 0, kAllOff, {true, false, false, false}},
    {"pick RAW in MP3 list",
     RuleEvent::TargetPicked,
     TargetKind::SoundWithMp3,
     8,
     154,
     0,
     kAllOn,
     {false, true, true, true}},
    {"pick WAV only", RuleEvent::TargetPicked, TargetKind::WavOnly, 0, 73, 0, kAllOff, {true, false, false, false}},
    {"pick OPUS in the sound list",
     RuleEvent::TargetPicked,
     TargetKind::Sound,
     23,
     3,
     0,
     kAllOff,
     {true, false, false, false}},
    {"pick WVE in the sound list", RuleEvent::TargetPicked, TargetKind::Sound, 21, 3, 0, kAllOff, kAllOff},
    {"pick text", RuleEvent::TargetPicked, TargetKind::Text, 1, 141, 0, kAllOn, kAllOn},
    {"pick sound", RuleEvent::TargetPicked, TargetKind::Sound, 7, 3, 0, kAllOff, kAllOff},
    {"pick MIDI", RuleEvent::TargetPicked, TargetKind::MidiOnly, 0, 72, 0, kAllOn, kAllOn},
};

TEST(ButtonRules, Table) {
    for (const auto& c : kCases) {
        const ToolbarState got = apply_button_rules(c.event, c.kind, c.target, c.source, c.formatOut, c.before);
        EXPECT_EQ(got.configureEnabled, c.after.configureEnabled) << c.name;
        EXPECT_EQ(got.singleEnabled, c.after.singleEnabled) << c.name;
        EXPECT_EQ(got.singlePressed, c.after.singlePressed) << c.name;
        EXPECT_EQ(got.sourceOptionsEnabled, c.after.sourceOptionsEnabled) << c.name;
    }
}

TEST(ButtonRules, PositionTables) {
    for (int p : {4, 9, 15, 21, 22, 24, 26, 29, 30, 31, 42, 49, 57, 70, 71, 72})
        EXPECT_TRUE(is_options_position(p)) << p;
    for (int p : {0, 7, 53, 87}) EXPECT_FALSE(is_options_position(p)) << p;
    for (int p : {7, 15, 30, 31, 42, 72}) EXPECT_TRUE(is_multi_image_position(p)) << p;
    for (int p : {4, 24, 49, 57}) EXPECT_FALSE(is_multi_image_position(p)) << p;
}

TEST(WindowTables, TooltipsAndHelpContexts) {
    using ui::MainDialog;
    EXPECT_EQ(MainDialog::tooltip(107), "Configure the current target format");
    EXPECT_EQ(MainDialog::tooltip(1129), "When pushed, add the selected files to a single target file");
    EXPECT_EQ(MainDialog::tooltip(1212), "Source file options");
    EXPECT_EQ(MainDialog::tooltip(1117), "");  // not in the table: empty
    EXPECT_EQ(MainDialog::helpContext(1318), 700);
    EXPECT_EQ(MainDialog::helpContext(1117), 710);  // not the PNG dialog's 706
    EXPECT_EQ(MainDialog::helpContext(1152), 709);
    EXPECT_EQ(MainDialog::helpContext(1355), 0);
    for (int id : {2,    105,  106,  107,  108,  113,  255,  256,  257,  258,  260,
                   1117, 1124, 1125, 1126, 1127, 1129, 1130, 1131, 1212, 1318, 1320})
        EXPECT_NE(MainDialog::handler(id), nullptr) << id;
    EXPECT_EQ(MainDialog::handler(1000), nullptr);
}

}  // namespace
}  // namespace tram
