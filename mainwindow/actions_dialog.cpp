#include "mainwindow/actions_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <cctype>

#include "operations/registry.h"
#include "platform/prompter.h"

namespace tram::ui {
namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

// A field for one option line: a list for a choice, a number box for an int, else text.
QWidget* option_field(const ops::OptionLine& line, const std::string& value, QWidget* parent) {
    const std::string type = line.type, range = line.range;
    if (type == "choice") {
        auto* box = new QComboBox(parent);
        for (const QString& choice : q(range).split(QLatin1Char('|'))) box->addItem(choice);
        box->setCurrentText(q(value));
        return box;
    }
    if (type == "int") {
        auto* box = new QSpinBox(parent);
        const std::size_t dots = range.find("..");
        box->setRange(std::stoi(range.substr(0, dots)), std::stoi(range.substr(dots + 2)));
        box->setValue(std::stoi(value));
        return box;
    }
    auto* edit = new QLineEdit(q(value), parent);
    return edit;
}

std::string field_text(const QWidget* w) {
    if (auto* box = qobject_cast<const QComboBox*>(w)) return box->currentText().toStdString();
    if (auto* box = qobject_cast<const QSpinBox*>(w)) return std::to_string(box->value());
    if (auto* edit = qobject_cast<const QLineEdit*>(w)) return edit->text().trimmed().toStdString();
    return {};
}

// A value form of lower-case words joined by "|" lists every value there is.
bool is_choice_list(const char* form) {
    const std::string text = form;
    return text.find('|') != std::string::npos && std::all_of(text.begin(), text.end(), [](char c) {
               return std::islower(static_cast<unsigned char>(c)) || std::isdigit(static_cast<unsigned char>(c)) ||
                      c == '|' || c == '-';
           });
}

}  // namespace

ActionsDialog::ActionsDialog(const std::vector<std::string>& steps, QWidget* parent) : QDialog(parent), steps_(steps) {
    setWindowTitle(QStringLiteral("Actions"));
    setObjectName(QStringLiteral("ActionsDialog"));
    auto* outer = new QVBoxLayout(this);
    outer->addWidget(
        new QLabel(QStringLiteral("Applied to every picture, in this order, before it is written:"), this));
    auto* grid = new QGridLayout;
    outer->addLayout(grid);
    int r = 0;
    for (const ops::Kind* kind : ops::kinds()) {
        if (kind->automatic) continue;
        // The first step of this operation in the chain gives the row its values.
        std::optional<ops::Step> given;
        for (const std::string& encoded : steps)
            if (auto step = ops::decode_step(encoded); step && step->name == kind->name) {
                given = step;
                break;
            }
        const ops::Step step = given.value_or(ops::Step{kind->name, "", {}});
        Row row{kind, new QCheckBox(q(kind->caption), this), nullptr, {}};
        row.on->setObjectName(q(std::string("action-") + kind->name));
        row.on->setToolTip(q(kind->help));
        row.on->setChecked(given.has_value());
        grid->addWidget(row.on, r, 0);
        if (kind->value) {
            QWidget* field = nullptr;
            if (is_choice_list(kind->value)) {
                auto* box = new QComboBox(this);
                box->addItems(q(kind->value).split(QLatin1Char('|')));
                if (!step.value.empty()) box->setCurrentText(q(step.value));
                field = box;
            } else {
                auto* edit = new QLineEdit(q(step.value), this);
                edit->setPlaceholderText(q(kind->value));
                field = edit;
            }
            field->setObjectName(q(std::string("value-") + kind->name));
            field->setMinimumWidth(160);
            row.value = field;
            grid->addWidget(field, r, 1);
        }
        auto* options = new QHBoxLayout;
        for (const ops::OptionLine& line : kind->options) {
            auto* label = new QLabel(q(line.key) + QLatin1Char(':'), this);
            label->setToolTip(q(line.caption));
            QWidget* field = option_field(line, ops::option_of(kind->options, step, line.key), this);
            field->setObjectName(q(std::string(kind->name) + "-" + line.key));
            field->setToolTip(q(line.caption));
            options->addWidget(label);
            options->addWidget(field);
            row.options.push_back(field);
        }
        options->addStretch(1);
        grid->addLayout(options, r, 2);
        rows_.push_back(row);
        ++r;
    }
    grid->setColumnStretch(2, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &ActionsDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    outer->addWidget(buttons);
}

void ActionsDialog::accept() {
    std::vector<std::string> chosen;
    for (const Row& row : rows_) {
        if (!row.on->isChecked()) continue;
        const auto* kind = static_cast<const ops::Kind*>(row.kind);
        ops::Step step{kind->name, row.value ? field_text(row.value) : std::string(), {}};
        // Only options that differ from their first value are written into the step.
        for (std::size_t i = 0; i < row.options.size(); ++i) {
            const std::string value = field_text(row.options[i]);
            if (value != kind->options[i].first) step.options.emplace_back(kind->options[i].key, value);
        }
        chosen.push_back(ops::encode_step(step));
    }
    std::string error;
    if (!ops::make_chain(chosen, &error)) {
        prompter().tell(this, error, PromptIcon::Warning);
        return;
    }
    steps_ = std::move(chosen);
    QDialog::accept();
}

QString chain_summary(const std::vector<std::string>& steps) {
    QStringList parts;
    for (const std::string& encoded : steps)
        if (auto step = ops::decode_step(encoded)) parts << q(ops::step_text(*step));
    return QStringLiteral("Actions: ") + (parts.isEmpty() ? QStringLiteral("none") : parts.join(QStringLiteral(", ")));
}

}  // namespace tram::ui
