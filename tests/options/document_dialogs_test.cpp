// TIFF and PDF.
#include "tests/support/format_numbers.h"
#include "options_fixture.h"

namespace tram::options::testing {
namespace {

using TiffDialogTest = OptionsTest;

struct TiffCompressionCase {
    const char* entry;
    uint32_t code;
    uint32_t nbcolors;
};

class TiffCompressionTest : public OptionsTest, public ::testing::WithParamInterface<TiffCompressionCase> {};

TEST_P(TiffCompressionTest, StoresCodePositionAndForcedBlackAndWhite) {
    const auto& c = GetParam();
    TiffDialog d(context);
    pick(combo(d, 1274), "256");
    pick(combo(d, 1249), c.entry);
    const int position = combo(d, 1249)->currentIndex();
    ASSERT_TRUE(confirm(d));
    EXPECT_EQ(settings.tiff.compression, c.code);
    EXPECT_EQ(settings.tiff.nbcolors, c.nbcolors);
    EXPECT_EQ(settings.root.defaultTiffCompression, static_cast<uint32_t>(position));
    TiffDialog reopened(context);
    EXPECT_EQ(combo(reopened, 1249)->currentText(), c.entry);
    EXPECT_EQ(combo(reopened, 1274)->currentText(), c.nbcolors == 2 ? "Black & white" : "256");
}

INSTANTIATE_TEST_SUITE_P(Schemes, TiffCompressionTest,
                         ::testing::Values(TiffCompressionCase{"No compression", 7, 256},
                                           TiffCompressionCase{"Fax 3", 12, 2}, TiffCompressionCase{"Group 4", 13, 2},
                                           TiffCompressionCase{"RunLength Encoding", 10, 2},
                                           TiffCompressionCase{"JPEG", 43, 256}, TiffCompressionCase{"LZW", 3, 256},
                                           TiffCompressionCase{"ZIP", 1, 256}));

TEST_F(TiffDialogTest, NoCompressionSelectedKeepsTheCodeAndStoresMinusOne) {
    settings.root.defaultTiffCompression = 99;
    settings.tiff.compression = 13;
    settings.tiff.nbcolors = 77;
    TiffDialog d(context);
    EXPECT_EQ(combo(d, 1249)->currentIndex(), -1);
    EXPECT_EQ(combo(d, 1274)->currentIndex(), -1);
    ASSERT_TRUE(confirm(d));
    EXPECT_EQ(settings.tiff.compression, 13u);
    EXPECT_EQ(settings.tiff.nbcolors, 77u);
    EXPECT_EQ(settings.root.defaultTiffCompression, 0xFFFFFFFFu);
}

TEST_F(TiffDialogTest, UntickedCopyrightStoresZeroAndKeepsTheText) {
    settings.tiff.copyright = 1;
    settings.tiff.copyrightTxt = "(c) us";
    TiffDialog d(context);
    EXPECT_TRUE(edit(d, 1136)->isEnabled());
    button(d, 1276)->click();
    EXPECT_FALSE(edit(d, 1136)->isEnabled());
    ASSERT_TRUE(confirm(d));
    EXPECT_EQ(settings.tiff.copyright, 0u);
    EXPECT_EQ(settings.tiff.copyrightTxt, "(c) us");
    TiffDialog reopened(context);
    EXPECT_FALSE(button(reopened, 1276)->isChecked());
    EXPECT_EQ(edit(reopened, 1136)->text(), "(c) us");
}

struct TagCase {
    int box;
    int edit;
    const char* message;
};

class TiffTagTest : public OptionsTest, public ::testing::WithParamInterface<TagCase> {};

TEST_P(TiffTagTest, EmptyTagIsRefusedWithItsMessageAndFocus) {
    const auto& c = GetParam();
    TiffDialog d(context);
    d.show();
    button(d, c.box)->click();
    EXPECT_TRUE(edit(d, c.edit)->isEnabled());
    button(d, 1)->click();
    EXPECT_TRUE(d.isVisible());
    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_EQ(prompter.messages[0].text, c.message);
    EXPECT_EQ(prompter.messages[0].icon, PromptIcon::Information);
    EXPECT_EQ(d.focusWidget(), edit(d, c.edit));
}

TEST_P(TiffTagTest, TagOf80CharactersIsStoredAnd81Refused) {
    const auto& c = GetParam();
    TiffDialog d(context);
    d.show();
    button(d, c.box)->click();
    edit(d, c.edit)->setText(QString(81, 'x'));
    button(d, 1)->click();
    EXPECT_TRUE(d.isVisible());
    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_NE(prompter.messages[0].text.find("80 characters"), std::string::npos);
    EXPECT_EQ(d.focusWidget(), edit(d, c.edit));
    edit(d, c.edit)->setText(QString(80, 'x'));
    ASSERT_TRUE(confirm(d));
    const std::string stored = c.box == 1212   ? settings.tiff.commentTxt
                               : c.box == 1292 ? settings.tiff.authorTxt
                                               : settings.tiff.copyrightTxt;
    EXPECT_EQ(stored, std::string(80, 'x'));
}

INSTANTIATE_TEST_SUITE_P(
    Tags, TiffTagTest,
    ::testing::Values(TagCase{1212, 1138, "'Add a comment' option selected but field empty..."},
                      TagCase{1292, 1137, "'Add an author' name option selected but field empty..."},
                      TagCase{1276, 1136, "'Add a copyright' option selected but field empty..."}));

TEST_F(TiffDialogTest, TagsAreCheckedCommentAuthorCopyrightAndEarlierOnesStay) {
    TiffDialog d(context);
    d.show();
    for (int box : {1212, 1292, 1276}) button(d, box)->click();
    edit(d, 1138)->setText("comment");
    button(d, 1)->click();
    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_EQ(prompter.messages[0].text, "'Add an author' name option selected but field empty...");
    EXPECT_EQ(settings.tiff.comment, 1u);
    EXPECT_EQ(settings.tiff.commentTxt, "comment");
}

using PdfDialogTest = OptionsTest;

TEST_F(PdfDialogTest, PageFormatsAreSortedAndStoreTheirNames) {
    PdfDialog d(context);
    EXPECT_EQ(entries(combo(d, 1202)),
              QStringList({"A3 297x420", "A4 210x297", "A5 149x210", "B4 257x364", "B5 182x257", "executive 190x254",
                           "folio 216x330", "lettre 216x279", "quarto 215x275", QString::fromUtf8("tabloïd 279x432")}));
    EXPECT_EQ(combo(d, 1202)->currentIndex(), -1);
    pick(combo(d, 1202), "lettre 216x279");
    ASSERT_TRUE(confirm(d));
    EXPECT_EQ(settings.pdf.formatPage, "letter");
    PdfDialog reopened(context);
    EXPECT_EQ(combo(reopened, 1202)->currentText(), "lettre 216x279");
}

TEST_F(PdfDialogTest, StoredNameMatchesWithoutRegardToCase) {
    settings.pdf.formatPage = "TABLOID";
    PdfDialog d(context);
    EXPECT_EQ(combo(d, 1202)->currentText(), QString::fromUtf8("tabloïd 279x432"));
    ASSERT_TRUE(confirm(d));
    EXPECT_EQ(settings.pdf.formatPage, "tabloid");
}

TEST_F(PdfDialogTest, NoCompressionStores255AndReopensOnIt) {
    settings.pdf.compression = 0;
    PdfDialog d(context);
    EXPECT_EQ(combo(d, 1249)->currentText(), "No compression");
    ASSERT_TRUE(confirm(d));
    EXPECT_EQ(settings.pdf.compression, 255u);
    PdfDialog reopened(context);
    EXPECT_EQ(combo(reopened, 1249)->currentText(), "No compression");
    ASSERT_TRUE(confirm(reopened));
    EXPECT_EQ(settings.pdf.compression, 255u);
    const std::pair<const char*, uint32_t> rows[] = {{"LZW", 3}, {"RLE", 4}, {"ZIP", 1}};
    for (auto [entry, code] : rows) {
        PdfDialog c(context);
        pick(combo(c, 1249), entry);
        ASSERT_TRUE(confirm(c));
        EXPECT_EQ(settings.pdf.compression, code);
        PdfDialog shown(context);
        EXPECT_EQ(combo(shown, 1249)->currentText(), entry);
    }
}

TEST_F(PdfDialogTest, CentreStoresZeroPositionAndDisablesTheEdits) {
    settings.pdf = {30, 40, 0, 600, 800, 0, 0, "A4"};
    PdfDialog d(context);
    EXPECT_EQ(edit(d, 1205)->text(), "30");
    EXPECT_TRUE(edit(d, 1205)->isEnabled());
    button(d, 1204)->click();
    EXPECT_FALSE(edit(d, 1205)->isEnabled());
    EXPECT_FALSE(edit(d, 1207)->isEnabled());
    ASSERT_TRUE(confirm(d));
    EXPECT_EQ(settings.pdf.x, 0u);
    EXPECT_EQ(settings.pdf.y, 0u);
    EXPECT_EQ(settings.pdf.centre, 1u);
    EXPECT_EQ(settings.pdf.hauteur, 600u);
    EXPECT_EQ(settings.pdf.largeur, 800u);

    PdfDialog placed(context);
    button(placed, 1204)->click();
    edit(placed, 1205)->setText("12");
    edit(placed, 1207)->setText("34");
    ASSERT_TRUE(confirm(placed));
    EXPECT_EQ(settings.pdf.x, 12u);
    EXPECT_EQ(settings.pdf.y, 34u);
    EXPECT_EQ(settings.pdf.centre, 0u);
}

TEST_F(PdfDialogTest, APositionOffThePageOrAResolutionOutOfRangeIsRefused) {
    settings.pdf = {0, 0, 1, 0, 0, 0, 0, "A4"};  // A4: 595 x 842 points
    struct Case {
        const char* x;
        const char* y;
        const char* height;
        const char* message;
        int focus;
    };
    const Case cases[] = {
        {"595", "0", "0", "The position 595,0 is off the page: the A4 page is 595 x 842 points.", 1205},
        {"10", "842", "0", "The position 10,842 is off the page: the A4 page is 595 x 842 points.", 1207},
        {"10", "10", "9601", "The resolution goes from 1 to 9600 pixels per inch (0: the picture's own).", 1250},
    };
    for (const Case& c : cases) {
        prompter.messages.clear();
        PdfDialog d(context);
        edit(d, 1205)->setText(c.x);
        edit(d, 1207)->setText(c.y);
        edit(d, 1250)->setText(c.height);
        EXPECT_FALSE(confirm(d)) << c.message;
        ASSERT_EQ(prompter.messages.size(), 1u);
        EXPECT_EQ(prompter.messages[0].text, c.message);
        EXPECT_EQ(d.focusWidget(), edit(d, c.focus));
        EXPECT_EQ(settings.pdf.compression, 1u) << "nothing stored";
    }
    PdfDialog d(context);
    edit(d, 1205)->setText("594");
    edit(d, 1207)->setText("841");
    ASSERT_TRUE(confirm(d));
    EXPECT_EQ(settings.pdf.x, 594u);
}

TEST_F(PdfDialogTest, EpdfSetsTheEncapsulatedCodeAndUntickingGivesPdfBack) {
    targetCode = FormatCode(56);
    PdfDialog d(context);
    button(d, 1336)->click();
    ASSERT_TRUE(confirm(d));
    EXPECT_EQ(targetCode, 165);
    EXPECT_EQ(settings.pdf.epdf, 1u);
    PdfDialog reopened(context);
    EXPECT_TRUE(button(reopened, 1336)->isChecked());
    button(reopened, 1336)->click();
    ASSERT_TRUE(confirm(reopened));
    EXPECT_EQ(settings.pdf.epdf, 0u);
    EXPECT_EQ(targetCode, 56);
}

}  // namespace
}  // namespace tram::options::testing
