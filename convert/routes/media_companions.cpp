#include "convert/routes/media_companions.h"

#include <dlfcn.h>

#include <mutex>

#include "convert/engine/paths.h"
#include "tmaudio/tmaudio.h"

namespace tram {
namespace {

constexpr const char* kModule = "libtm_media.so";

struct Loaded {
    const MediaCompanions* table = nullptr;
    std::string error;
};

// The folder of the companion libraries the program is linked with: the program's own
// once installed, bin/ of a build (also for the test programs elsewhere in it). Asked of
// the loader, as the search path of dlopen would be that of whatever wraps it (a
// sanitizer's runtime).
std::string companions_folder() {
    Dl_info info{};
    if (::dladdr(reinterpret_cast<void*>(&tmaudio::mpeg_audio_to_wav), &info) && info.dli_fname && *info.dli_fname)
        return paths::folder_of(info.dli_fname);
    return paths::program_folder();
}

// Beside the companions; else wherever the library path leads.
Loaded load() {
    Loaded loaded;
    void* module = nullptr;
    const std::string beside = paths::join(companions_folder(), kModule);
    if (paths::is_file(beside)) module = ::dlopen(beside.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) module = ::dlopen(kModule, RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        const char* why = ::dlerror();
        loaded.error = std::string("the sound and film libraries cannot be loaded (") + (why ? why : kModule) + ")";
        return loaded;
    }
    using Entry = const MediaCompanions* (*)();
    auto entry = reinterpret_cast<Entry>(::dlsym(module, "tram_media_companions"));
    const MediaCompanions* table = entry ? entry() : nullptr;
    if (!table || table->size != sizeof(MediaCompanions)) {
        loaded.error = std::string("the sound and film libraries cannot be loaded (") + kModule +
                       " belongs to another build of Tramorine)";
        return loaded;
    }
    loaded.table = table;
    return loaded;
}

const Loaded& loaded() {
    static const Loaded once = load();
    return once;
}

}  // namespace

const MediaCompanions* media_companions() { return loaded().table; }
const std::string& media_error() { return loaded().error; }

const MediaCompanions* media_companions(std::string* error) {
    if (!loaded().table) *error = loaded().error;
    return loaded().table;
}

}  // namespace tram
