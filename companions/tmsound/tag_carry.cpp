// The tags of a source into a sound file another companion has already written (MPEG audio
// decoded to WAV). The target is tagged as a copy beside it that replaces it only once whole,
// so a failure leaves the written file as it was.
#include <filesystem>
#include <string>
#include <system_error>

#include "common/paths.h"
#include "common/temp_target.h"
#include "tmsound/tmsound.h"
#include "tmtags/tmtags.h"

namespace tmsound {

SoundResult carry_tags(const std::string& source, const std::string& target) {
    SoundResult result;
    tmtags::Tags tags;
    std::string why;
    result.ok = true;
    if (!tmtags::read_tags(source, tags, why) || tags.empty()) return result;  // nothing to carry
    if (!tmtags::holds_tags(target)) {
        result.dropped = tmtags::present_fields(tags);
        return result;
    }
    result.ok = false;
    tram::TempTarget temp(target, "." + tram::paths::lower_suffix(target));
    std::error_code ec;
    if (!temp.ok() ||
        !std::filesystem::copy_file(target, temp.path(), std::filesystem::copy_options::overwrite_existing, ec)) {
        result.error = "cannot copy " + target + " to tag it" + (ec ? ": " + ec.message() : "");
        return result;
    }
    const tmtags::WriteResult written = tmtags::write_tags(temp.path(), target, tags);
    if (!written.ok) {
        result.error = written.error;
        return result;
    }
    if (!temp.commit()) {
        result.error = temp.failure();
        return result;
    }
    result.ok = true;
    result.dropped = written.dropped;
    return result;
}

}  // namespace tmsound
