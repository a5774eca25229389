#pragma once
// A Settings record, the session fields and the batch's target code for one test, with the
// messages and help calls recorded instead of shown.
#include <string>
#include <vector>

#include <QAbstractButton>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

#include <gtest/gtest.h>

#include "tests/support/format_numbers.h"
#include "options/dialogs.h"
#include "platform/prompter.h"
#include "resources/help/help.h"

namespace tram::options::testing {

// Records every message and beep instead of showing them.
using RecordingPrompter = tram::ScriptedPrompter;

class OptionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        settings.helpPath = "/opt/tramorine/help/index.html";
        help::set_url_opener([this](const std::string& url) {
            helpUrls.push_back(url);
            return true;
        });
    }
    void TearDown() override { help::set_url_opener({}); }

    template <class W>
    static W* ctl(const QWidget& dialog, int id) {
        W* w = dialog.findChild<W*>(id_name(id));
        EXPECT_NE(w, nullptr) << "control " << id;
        return w;
    }
    static QAbstractButton* button(const QWidget& d, int id) { return ctl<QAbstractButton>(d, id); }
    static QComboBox* combo(const QWidget& d, int id) { return ctl<QComboBox>(d, id); }
    static QLineEdit* edit(const QWidget& d, int id) { return ctl<QLineEdit>(d, id); }
    static QPlainTextEdit* textEdit(const QWidget& d, int id) { return ctl<QPlainTextEdit>(d, id); }

    // Picks the entry with that text as a user would.
    static void pick(QComboBox* c, const QString& text) {
        const int i = c->findText(text);
        ASSERT_GE(i, 0) << text.toStdString();
        c->setCurrentIndex(i);
        emit c->activated(i);
    }
    static QStringList entries(const QComboBox* c) {
        QStringList out;
        for (int i = 0; i < c->count(); ++i) out << c->itemText(i);
        return out;
    }
    // Shows the dialog and presses OK; true when it closed with result 1.
    static bool confirm(QDialog& d) {
        if (!d.isVisible()) d.show();
        button(d, 1)->click();
        return !d.isVisible() && d.result() == QDialog::Accepted;
    }
    static void press(QWidget* w, Qt::Key key) { QTest::keyClick(w, key); }

    Settings settings;
    SessionOptions session;
    FormatCode targetCode = kUnlisted;
    bool epsVariant = false;
    RecordingPrompter prompter;
    std::vector<std::string> helpUrls;
    OptionsContext context{settings, session, targetCode, epsVariant, &prompter, {}};
};

}  // namespace tram::options::testing
