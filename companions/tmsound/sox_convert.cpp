// Operation 1: one sound file to another through SoX (FFmpeg's decoders for sources SoX
// cannot read). The output handler says which rates and channel counts it can store; the
// effects chain converts to them.
#include <sox.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>

#include "common/memory_file.h"
#include "common/temp_target.h"
#include "tmmpeg/audio_decode.h"
#include "tmsound/last_message.h"
#include "tmsound/sound_formats.h"
#include "tmsound/tmsound.h"
#include "tmtags/tmtags.h"

namespace tmsound {

std::string& last_message() {
    static std::string message;
    return message;
}

namespace {

void keep_message(unsigned level, const char*, const char* fmt, va_list ap) {
    if (level > 1) return;  // failures only; SoX's warnings about conversions are expected
    char text[512];
    std::vsnprintf(text, sizeof text, fmt, ap);
    last_message() = std::string("sox: ") + text;
}

bool sox_ready() {
    static std::once_flag once;
    static bool ready = false;
    std::call_once(once, [] {
        sox_get_globals()->output_message_handler = keep_message;
        sox_get_globals()->verbosity = 1;
        ready = sox_init() == SOX_SUCCESS;
    });
    return ready;
}

struct Closer {
    sox_format_t* f = nullptr;
    ~Closer() {
        if (f) sox_close(f);
    }
};
struct ChainDeleter {
    sox_effects_chain_t* chain = nullptr;
    ~ChainDeleter() {
        if (chain) sox_delete_effects_chain(chain);
    }
};

bool has_sun_header(const std::string& path) {
    char magic[4] = {};
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    size_t n = std::fread(magic, 1, 4, f);
    std::fclose(f);
    return n == 4 && std::memcmp(magic, ".snd", 4) == 0;
}

sox_format_t* open_input(const std::string& path) {
    const SoundFormat* format = sound_format_for(path);
    if (!format) return sox_open_read(path.c_str(), nullptr, nullptr, nullptr);
    // ".snd" files with a Sun header exist too; the header says what they hold.
    if (std::strcmp(format->extension, "snd") == 0 && has_sun_header(path))
        return sox_open_read(path.c_str(), nullptr, nullptr, "au");
    sox_signalinfo_t signal{};
    sox_encodinginfo_t encoding{};
    sox_init_encodinginfo(&encoding);
    signal.rate = format->rate;
    signal.channels = format->channels;
    if (format->signedPcm) {
        encoding.encoding = SOX_ENCODING_SIGN2;
        encoding.bits_per_sample = format->bits;
    }
    bool headerless = format->rate != 0;
    return sox_open_read(path.c_str(), headerless ? &signal : nullptr, format->signedPcm ? &encoding : nullptr,
                         format->soxType);
}

bool has_header(const std::string& path) {
    const SoundFormat* format = sound_format_for(path);
    return !format || format->rate == 0;
}

bool add_effect(sox_effects_chain_t* chain, const char* name, int argc, char** argv, sox_signalinfo_t* interim,
                const sox_signalinfo_t* out) {
    const sox_effect_handler_t* handler = sox_find_effect(name);
    if (!handler) return false;
    sox_effect_t* effect = sox_create_effect(handler);
    bool ok = sox_effect_options(effect, argc, argv) == SOX_SUCCESS &&
              sox_add_effect(chain, effect, interim, out) == SOX_SUCCESS;
    std::free(effect);
    return ok;
}

// Copies in to out, converting channels and rate where the two differ.
bool run_chain(sox_format_t* in, sox_format_t* out) {
    ChainDeleter chain{sox_create_effects_chain(&in->encoding, &out->encoding)};
    if (!chain.chain) return false;
    sox_signalinfo_t interim = in->signal;
    char* inArg[] = {reinterpret_cast<char*>(in)};
    char* outArg[] = {reinterpret_cast<char*>(out)};
    if (!add_effect(chain.chain, "input", 1, inArg, &interim, &in->signal)) return false;
    // Fewer channels first, so that the rate converter has less to do.
    bool fewerChannels = out->signal.channels < in->signal.channels;
    if (fewerChannels && !add_effect(chain.chain, "channels", 0, nullptr, &interim, &out->signal)) return false;
    if (interim.rate != out->signal.rate && !add_effect(chain.chain, "rate", 0, nullptr, &interim, &out->signal))
        return false;
    if (interim.channels != out->signal.channels &&
        !add_effect(chain.chain, "channels", 0, nullptr, &interim, &out->signal))
        return false;
    if (!add_effect(chain.chain, "output", 1, outArg, &interim, &out->signal)) return false;
    return sox_flow_effects(chain.chain, nullptr, nullptr) == SOX_SUCCESS;
}

// A source cut after its header was written reads short: "1.13 of 2.00 seconds".
std::string cut_text(const sox_format_t* in, const sox_format_t* out) {
    const sox_signalinfo_t& s = in->signal;
    if (s.length == SOX_UNSPEC || s.length >= SOX_IGNORE_LENGTH || s.rate <= 0 || !s.channels) return {};
    if (out->signal.rate <= 0 || !out->signal.channels) return {};
    const double promised = double(s.length) / s.channels / s.rate;
    const double got = double(out->olength) / out->signal.channels / out->signal.rate;
    if (got >= promised - 0.01) return {};  // the rate converter may round a little
    char text[96];
    std::snprintf(text, sizeof text, "the sound data ends early (%.2f of %.2f seconds)", got, promised);
    return text;
}

// The source's tags into the written file, where its kind holds them; what it cannot hold
// is named for the batch's report.
bool carry_tags(const char* source, const std::string& written, const char* target, std::vector<std::string>& dropped) {
    tmtags::Tags tags;
    std::string why;
    if (!tmtags::read_tags(source, tags, why) || tags.empty()) return true;
    const tmtags::WriteResult result = tmtags::write_tags(written, target, tags);
    if (!result.ok) {
        last_message() = result.error;
        return false;
    }
    dropped = result.dropped;
    return true;
}

// The conversion itself: 0 = written, else last_message() says why (when anyone said).
int convert_file(const char* source, const char* target, SoundResult& result) {
    if (!sox_ready()) return 1;
    const SoundFormat* outFormat = sound_format_for(target);
    if (!outFormat) {
        last_message() = std::string("no sound format for ") + target;
        return 1;
    }
    Closer in{open_input(source)};
    // What SoX cannot decode (AIFC compressions among them) FFmpeg may: through a WAV
    // work file beside the target, removed at the end. Headerless files are SoX's alone.
    std::optional<tram::TempTarget> decoded;
    if (!in.f && has_header(source)) {
        const std::string soxMessage = last_message();
        std::string why;
        decoded.emplace(target, ".wav");
        if (decoded->ok() && avkit::decode_to_wav(source, decoded->path(), why))
            in.f = sox_open_read(decoded->path().c_str(), nullptr, nullptr, "wav");
        last_message() = soxMessage;
    }
    if (!in.f) {
        if (last_message().empty()) last_message() = std::string("cannot read ") + source;
        return 1;
    }
    tram::TempTarget temp(target);
    if (!temp.ok()) {
        last_message() = std::string("cannot create a file beside ") + target;
        return 1;
    }
    sox_signalinfo_t signal = in.f->signal;
    signal.length = SOX_UNSPEC;
    // A headerless target keeps the source's rate and channels, as SoX and FFmpeg write
    // raw data: resampling to the reading assumption would change the sound without a word.
    sox_encodinginfo_t encoding{};
    sox_init_encodinginfo(&encoding);
    if (outFormat->signedPcm) {
        encoding.encoding = SOX_ENCODING_SIGN2;
        encoding.bits_per_sample = outFormat->bits;
    }
    // SoX's writers do not all check their writes (nor the header they rewrite at the end):
    // the sound is written into memory and reaches the target through checked writes.
    tram::MemoryFile memory;
    if (!memory.ok()) {
        last_message() = "out of memory";
        return 1;
    }
    Closer out{sox_open_write(memory.path().c_str(), &signal, &encoding, outFormat->soxType, nullptr, nullptr)};
    if (!out.f) return 1;
    bool ok = run_chain(in.f, out.f);
    const std::string cut = cut_text(in.f, out.f);
    ok = sox_close(out.f) == SOX_SUCCESS && ok;
    out.f = nullptr;
    if (!ok) return 1;
    if (const int error = memory.copy_to(temp.path()); error != 0) {
        last_message() = tram::write_failure_text(error);
        return 1;
    }
    if (!carry_tags(source, temp.path(), target, result.dropped)) return 1;
    if (!temp.commit()) {
        last_message() = temp.failure();
        return 1;
    }
    result.warning = cut;
    return 0;
}

}  // namespace

SoundResult convert_sound(const ConvertRequest& request) {
    last_message().clear();
    SoundResult result;
    if (request.source.empty() || request.target.empty()) {
        result.error = "Tmsound: the call needs two paths";
        return result;
    }
    result.ok = convert_file(request.source.c_str(), request.target.c_str(), result) == 0;
    if (!result.ok) {
        result.dropped.clear();
        result.warning.clear();
        result.error = last_message();
    }
    last_message().clear();  // the reason travels with the result alone
    return result;
}

}  // namespace tmsound
