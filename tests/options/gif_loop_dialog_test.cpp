// The GIF dialog's loop count: shown and stored when the animation does not repeat
// endlessly, refused outside 1 to 65535.
#include <QLineEdit>

#include "options_fixture.h"

namespace tram::options::testing {
namespace {

using GifLoopTest = OptionsTest;

QLineEdit* count_edit(const QWidget& d) { return d.findChild<QLineEdit*>(id_name(1403)); }

TEST_F(GifLoopTest, CountIsShownStoredAndRefusedOutOfRange) {
    settings.gif.loopCount = 3;
    {
        GifDialog d(context);
        ASSERT_NE(count_edit(d), nullptr);
        EXPECT_EQ(count_edit(d)->text(), "3");
        EXPECT_TRUE(count_edit(d)->isEnabled());
        button(d, 1401)->click();  // endless: no count
        EXPECT_FALSE(count_edit(d)->isEnabled());
        ASSERT_TRUE(confirm(d));
        EXPECT_EQ(settings.gif.loop, 1u);
        EXPECT_EQ(settings.gif.loopCount, 0u);
    }
    GifDialog d(context);
    button(d, 1401)->click();  // not endless
    EXPECT_EQ(count_edit(d)->text(), "1") << "nothing stored: once";
    for (const char* bad : {"0", ""}) {
        count_edit(d)->setText(QString::fromLatin1(bad));
        EXPECT_FALSE(confirm(d)) << bad;  // refused: the dialog stays
    }
    count_edit(d)->setText("5");
    ASSERT_TRUE(confirm(d));
    EXPECT_EQ(settings.gif.loop, 0u);
    EXPECT_EQ(settings.gif.loopCount, 5u);
}

}  // namespace
}  // namespace tram::options::testing
