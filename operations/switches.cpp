#include "operations/switches.h"

#include "operations/registry.h"

namespace tram::ops {

std::optional<Switch> find_switch(const std::string& word) {
    if (word.rfind("--", 0) != 0) return std::nullopt;
    const std::string rest = word.substr(2);
    for (const Kind* k : kinds()) {
        if (k->automatic) continue;
        if (rest == k->name) return Switch{k, {}};
        const std::string prefix = std::string(k->name) + "-";
        if (rest.rfind(prefix, 0) != 0) continue;
        for (const OptionLine& line : k->options)
            if (rest.substr(prefix.size()) == line.key) return Switch{k, line.key};
    }
    return std::nullopt;
}

void SwitchSteps::add(const Switch& s, const std::string& value) {
    if (s.key.empty()) {
        Step step{s.kind->name, value, {}};
        for (auto it = pending_.begin(); it != pending_.end();) {
            if (it->first != s.kind) {
                ++it;
                continue;
            }
            step.options.push_back(it->second);
            it = pending_.erase(it);
        }
        steps_.push_back(std::move(step));
        return;
    }
    for (auto it = steps_.rbegin(); it != steps_.rend(); ++it)
        if (it->name == s.kind->name) {
            it->options.emplace_back(s.key, value);
            return;
        }
    pending_.push_back({s.kind, {s.key, value}});
}

std::string SwitchSteps::finish(std::vector<std::string>* encoded) const {
    if (!pending_.empty())
        return "--" + std::string(pending_.front().first->name) + "-" + pending_.front().second.first + " needs --" +
               pending_.front().first->name;
    for (const Step& step : steps_) encoded->push_back(encode_step(step));
    std::string error;
    if (!make_chain(*encoded, &error)) return error;
    return {};
}

std::optional<std::vector<std::string>> steps_of_words(const std::vector<std::string>& words, std::string* error) {
    SwitchSteps steps;
    for (const std::string& word : words) {
        const std::size_t equals = word.find('=');
        const std::string name = word.substr(0, equals);
        const std::optional<Switch> s = find_switch(name);
        if (!s) {
            if (error) *error = name + " is no picture operation";
            return std::nullopt;
        }
        if (s->takesValue() != (equals != std::string::npos)) {
            if (error) *error = name + (s->takesValue() ? " needs a value" : " takes no value");
            return std::nullopt;
        }
        steps.add(*s, equals == std::string::npos ? std::string() : word.substr(equals + 1));
    }
    std::vector<std::string> encoded;
    if (std::string e = steps.finish(&encoded); !e.empty()) {
        if (error) *error = e;
        return std::nullopt;
    }
    return encoded;
}

}  // namespace tram::ops
