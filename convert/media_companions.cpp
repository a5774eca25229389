#include "convert/media_companions.h"

#include <dlfcn.h>

#include <mutex>

#include "convert/paths.h"

namespace tram {
namespace {

constexpr const char* kModule = "libtm_media.so";

struct Loaded {
    const MediaCompanions* table = nullptr;
    std::string error;
};

// Beside the program, as its other libraries are; else where the program's library path
// leads (a test program, beside them in another folder).
Loaded load() {
    Loaded loaded;
    void* module = nullptr;
    const std::string beside = paths::join(paths::program_folder(), kModule);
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

}  // namespace tram
