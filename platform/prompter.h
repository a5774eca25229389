#pragma once
// Message boxes. Every message of the converter goes through the process-wide Prompter:
// the Qt one shows a QMessageBox titled "Tramorine"; tests install a ScriptedPrompter
// that records each message and answers from a queue.
#include <deque>
#include <string>
#include <vector>

class QWidget;

namespace tram {

enum class PromptIcon { None, Information, Warning, Error, Question };
enum class PromptButtons { Ok, OkCancel, YesNo };
enum class PromptAnswer { Ok, Cancel, Yes, No };

inline constexpr const char* kProductCaption = "Tramorine";

class Prompter {
public:
    virtual ~Prompter() = default;
    // Shows text with the caption "Tramorine"; owner may be null (centred on the screen).
    virtual PromptAnswer ask(QWidget* owner, const std::string& text, PromptIcon icon, PromptButtons buttons) = 0;

    void tell(QWidget* owner, const std::string& text, PromptIcon icon) { ask(owner, text, icon, PromptButtons::Ok); }
    // The system's short warning sound.
    virtual void beep();
};

// The process-wide prompter (a QtPrompter unless replaced).
Prompter& prompter();
// Replaces it; nullptr restores the Qt one. The caller keeps ownership.
void set_prompter(Prompter* p);

class QtPrompter : public Prompter {
public:
    PromptAnswer ask(QWidget* owner, const std::string& text, PromptIcon icon, PromptButtons buttons) override;
};

// For tests: records every message; answers from the queue, then with the default answer
// of the buttons (Yes for Yes/No, Ok otherwise).
class ScriptedPrompter : public Prompter {
public:
    struct Message {
        std::string text;
        PromptIcon icon;
        PromptButtons buttons;
    };
    std::vector<Message> messages;
    std::deque<PromptAnswer> answers;
    int beeps = 0;

    void beep() override { ++beeps; }

    PromptAnswer ask(QWidget* owner, const std::string& text, PromptIcon icon, PromptButtons buttons) override;
    static PromptAnswer default_answer(PromptButtons buttons);
    // Texts only, in order.
    std::vector<std::string> texts() const;
    int count(const std::string& text) const;
};

// Installs a prompter for the lifetime of the object (tests).
class ScopedPrompter {
public:
    explicit ScopedPrompter(Prompter& p) { set_prompter(&p); }
    ~ScopedPrompter() { set_prompter(nullptr); }
    ScopedPrompter(const ScopedPrompter&) = delete;
    ScopedPrompter& operator=(const ScopedPrompter&) = delete;
};

}  // namespace tram
