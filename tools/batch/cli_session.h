#pragma once
// The choices a dialog keeps for the run only (MP3 tags, the WAV channel choice, the MPEG
// bit rate), given as --set items like the Settings: they are taken out of the list
// before the Settings are changed.
#include <string>
#include <vector>

#include "convert/batch/session_options.h"

namespace tram::cli {

struct SessionChoices {
    SessionOptions session;
    std::vector<std::string> settings;  // the --set items left for the Settings
    std::string error;                  // a session choice that cannot be taken
};

SessionChoices take_session_choices(const std::vector<std::string>& sets);

// The lines of --help that name them.
const char* session_choices_help();

}  // namespace tram::cli
