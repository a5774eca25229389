#include "convert/engine/job.h"

#include <bit>
#include <string>
#include <type_traits>
#include <vector>

#include "convert/engine/wire.h"
#include "settings/settings_store.h"

namespace tram::engine {

namespace {

// Each message's fields are listed once, in wire order, for both directions: Out writes
// them to a frame, In reads them back into the same fields.
struct Out {
    wire::Writer& w;
    Out& operator()(const std::string& v) {
        w.str(v);
        return *this;
    }
    Out& operator()(bool v) {
        w.u8(v);
        return *this;
    }
    Out& operator()(float v) {
        w.i32(std::bit_cast<int32_t>(v));
        return *this;
    }
    template <typename T>
    requires std::is_integral_v<T> || std::is_enum_v<T> Out& operator()(T v) {
        w.i32(static_cast<int32_t>(v));
        return *this;
    }
    Out& operator()(const std::vector<std::string>& v) {
        w.i32(static_cast<int32_t>(v.size()));
        for (const auto& s : v) w.str(s);
        return *this;
    }
};

struct In {
    wire::Reader& r;
    In& operator()(std::string& v) {
        v = r.str();
        return *this;
    }
    In& operator()(bool& v) {
        v = r.u8() != 0;
        return *this;
    }
    In& operator()(float& v) {
        v = std::bit_cast<float>(r.i32());
        return *this;
    }
    template <typename T>
    requires std::is_integral_v<T> || std::is_enum_v<T> In& operator()(T& v) {
        v = static_cast<T>(r.i32());
        return *this;
    }
    In& operator()(std::vector<std::string>& v) {
        const int count = r.i32();
        v.clear();
        for (int i = 0; i < count && !r.failed(); ++i) v.push_back(r.str());
        return *this;
    }
};

template <typename Io, typename File>
void file_fields(Io& io, File& f) {
    io(f.index)(f.currentSource)(f.displaySource)(f.target)(f.sourceRoute)(f.sourceCode)(f.targetRoute);
    io(f.textCode)(f.targetFolder)(f.singleTargetName);
}

template <typename Io, typename Overrides>
void override_fields(Io& io, Overrides& o) {
    io(o.ppmColours)(o.ppmSize)(o.pbmTwoColours);
}

// The batch after its Settings snapshot.
template <typename Io, typename Batch>
void batch_fields(Io& io, Batch& b) {
    auto& s = b.state;
    io(s.targetList.kind)(s.targetList.index)(s.targetList.itemText);
    io(s.singleTarget)(s.extractAll)(s.targetCode)(s.sourceCode)(s.epsVariant)(s.multiFrameCount);
    override_fields(io, s.overrides);
    auto& o = b.session;
    io(o.wavMono)(o.wavLeftOnly)(o.wavRightOnly)(o.mp3Title)(o.mp3Artist)(o.mp3Album)(o.mp3Comment);
    io(o.mpegBitRate)(o.wmfWidth)(o.wmfHeight)(s.selection.paths);
    io(s.actions);
    auto& a = o.sound;
    io(a.rate)(a.channels)(a.trimSilence)(a.silenceDb)(a.loudness)(a.targetLufs)(a.truePeakDb)(a.album);
    io(a.albumMeasured)(a.albumGainDb)(a.albumError);
    io(o.namePattern)(o.maxBytes);
}

template <typename Io, typename J>
void job_fields(Io& io, J& j) {
    io(j.id)(j.targetCode);
    file_fields(io, j.file);
    io(j.workFolder);
}

template <typename Io, typename Done>
void done_fields(Io& io, Done& d) {
    io(d.outcome.status)(d.outcome.reason)(d.outcome.actions)(d.outcome.dropped)(d.selectionCount)(d.settings)(
        d.overridesSet);
    auto& l = d.outcome.sound;
    io(l.measured)(l.sourceLufs)(l.gainDb)(l.lufs)(l.truePeakDb)(l.limited);
    io(d.sized.quality)(d.sized.percent)(d.sized.fits)(d.sized.bytes)(d.sized.limit);
    override_fields(io, d.overrides);
}

// A frame of kind, its fields written by fields(Out&).
template <typename Fields>
std::string encode_frame(Msg kind, Fields fields) {
    wire::Writer w(static_cast<uint8_t>(kind));
    Out out{w};
    fields(out);
    return w.bytes();
}

// Reads a frame of kind through fields(In&); false for another kind or a damaged frame.
template <typename Fields>
bool decode_frame(const std::string& frame, Msg kind, Fields fields) {
    wire::Reader r(frame);
    if (r.u8() != static_cast<uint8_t>(kind)) return false;
    In in{r};
    fields(in);
    return !r.failed();
}

}  // namespace

std::string encode(const JobBatch& b) {
    return encode_frame(Msg::Batch, [&](Out& out) {
        out(settings_snapshot(b.settings));
        batch_fields(out, b);
    });
}

bool decode(const std::string& frame, JobBatch& b) {
    bool settingsWhole = false;
    const bool read = decode_frame(frame, Msg::Batch, [&](In& in) {
        std::string snapshot;
        in(snapshot);
        settingsWhole = settings_from_snapshot(snapshot, b.settings);
        batch_fields(in, b);
    });
    return read && settingsWhole;
}

std::string encode(const Job& j) {
    return encode_frame(Msg::Job, [&](Out& out) { job_fields(out, j); });
}

bool decode(const std::string& frame, Job& j) {
    return decode_frame(frame, Msg::Job, [&](In& in) { job_fields(in, j); });
}

std::string encode(const JobDone& d) {
    return encode_frame(Msg::Done, [&](Out& out) { done_fields(out, d); });
}

bool decode(const std::string& frame, JobDone& d) {
    return decode_frame(frame, Msg::Done, [&](In& in) { done_fields(in, d); });
}

}  // namespace tram::engine
