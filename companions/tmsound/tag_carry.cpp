// Operation 6: the tags of a source into a sound file another companion has already written
// (MPEG audio decoded to WAV). The target is tagged as a copy beside it that replaces it only
// once whole, so a failure leaves the written file as it was.
#include <filesystem>
#include <string>
#include <system_error>

#include "common/paths.h"
#include "common/temp_target.h"
#include "tmsound/last_message.h"
#include "tmsound/tmsound.h"
#include "tmtags/tmtags.h"

namespace tmsound {

int carry_tags(const char* source, const char* target) {
    last_message().clear();
    set_dropped({});
    if (!source || !target) return 1;
    tmtags::Tags tags;
    std::string why;
    if (!tmtags::read_tags(source, tags, why) || tags.empty()) return 0;  // nothing to carry
    if (!tmtags::holds_tags(target)) {
        set_dropped(tmtags::present_fields(tags));
        return 0;
    }
    tram::TempTarget temp(target, "." + tram::paths::lower_suffix(target));
    std::error_code ec;
    if (!temp.ok() ||
        !std::filesystem::copy_file(target, temp.path(), std::filesystem::copy_options::overwrite_existing, ec)) {
        last_message() = std::string("cannot copy ") + target + " to tag it" + (ec ? ": " + ec.message() : "");
        return 1;
    }
    const tmtags::WriteResult result = tmtags::write_tags(temp.path(), target, tags);
    if (!result.ok) {
        last_message() = result.error;
        return 1;
    }
    if (!temp.commit()) {
        last_message() = temp.failure();
        return 1;
    }
    set_dropped(result.dropped);
    return 0;
}

}  // namespace tmsound
