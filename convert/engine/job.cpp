#include "convert/engine/job.h"

#include <bit>

#include "convert/engine/wire.h"
#include "settings/settings_store.h"

namespace tram::engine {

namespace {

void put_file(wire::Writer& w, const BatchFile& f) {
    w.i32(f.index).str(f.currentSource).str(f.displaySource).str(f.target).i32(f.sourceRoute);
    w.i32(f.sourceCode).i32(f.targetRoute).i32(f.textCode).str(f.targetFolder).str(f.singleTargetName);
}

void get_file(wire::Reader& r, BatchFile& f) {
    f.index = r.i32();
    f.currentSource = r.str();
    f.displaySource = r.str();
    f.target = r.str();
    f.sourceRoute = r.i32();
    f.sourceCode = r.i32();
    f.targetRoute = r.i32();
    f.textCode = r.i32();
    f.targetFolder = r.str();
    f.singleTargetName = r.str();
}

}  // namespace

std::string encode(const JobBatch& b) {
    wire::Writer w(static_cast<uint8_t>(Msg::Batch));
    w.str(settings_snapshot(b.settings));
    const BatchState& s = b.state;
    w.i32(static_cast<int>(s.targetList.kind)).i32(s.targetList.index).str(s.targetList.itemText);
    w.u8(s.singleTarget).u8(s.extractAll).i32(s.targetCode).i32(s.sourceCode).u8(s.epsVariant);
    w.i32(s.multiFrameCount).i32(s.overrides.ppmColours).str(s.overrides.ppmSize).u8(s.overrides.pbmTwoColours);
    const SessionOptions& o = b.session;
    w.u8(o.wavMono).u8(o.wavLeftOnly).u8(o.wavRightOnly);
    w.str(o.mp3Title).str(o.mp3Artist).str(o.mp3Album).str(o.mp3Comment);
    w.i32(std::bit_cast<int32_t>(o.mpegBitRate)).i32(static_cast<int32_t>(o.wmfWidth)).i32(static_cast<int32_t>(o.wmfHeight));
    w.i32(static_cast<int32_t>(s.selection.paths.size()));
    for (const auto& p : s.selection.paths) w.str(p);
    return w.bytes();
}

bool decode(const std::string& frame, JobBatch& b) {
    wire::Reader r(frame);
    if (r.u8() != static_cast<uint8_t>(Msg::Batch)) return false;
    const bool settingsWhole = settings_from_snapshot(r.str(), b.settings);
    BatchState& s = b.state;
    s.targetList.kind = static_cast<TargetKind>(r.i32());
    s.targetList.index = r.i32();
    s.targetList.itemText = r.str();
    s.singleTarget = r.u8();
    s.extractAll = r.u8();
    s.targetCode = r.i32();
    s.sourceCode = r.i32();
    s.epsVariant = r.u8();
    s.multiFrameCount = r.i32();
    s.overrides.ppmColours = r.i32();
    s.overrides.ppmSize = r.str();
    s.overrides.pbmTwoColours = r.u8();
    SessionOptions& o = b.session;
    o.wavMono = r.u8();
    o.wavLeftOnly = r.u8();
    o.wavRightOnly = r.u8();
    o.mp3Title = r.str();
    o.mp3Artist = r.str();
    o.mp3Album = r.str();
    o.mp3Comment = r.str();
    o.mpegBitRate = std::bit_cast<float>(r.i32());
    o.wmfWidth = static_cast<unsigned>(r.i32());
    o.wmfHeight = static_cast<unsigned>(r.i32());
    const int count = r.i32();
    s.selection.paths.clear();
    for (int i = 0; i < count && !r.failed(); ++i) s.selection.paths.push_back(r.str());
    return settingsWhole && !r.failed();
}

std::string encode(const Job& j) {
    wire::Writer w(static_cast<uint8_t>(Msg::Job));
    w.i32(j.id).i32(j.targetCode);
    put_file(w, j.file);
    w.str(j.workFolder);
    return w.bytes();
}

bool decode(const std::string& frame, Job& j) {
    wire::Reader r(frame);
    if (r.u8() != static_cast<uint8_t>(Msg::Job)) return false;
    j.id = r.i32();
    j.targetCode = r.i32();
    get_file(r, j.file);
    j.workFolder = r.str();
    return !r.failed();
}

std::string encode(const JobDone& d) {
    wire::Writer w(static_cast<uint8_t>(Msg::Done));
    w.i32(static_cast<int>(d.outcome.status)).str(d.outcome.reason).i32(d.selectionCount).str(d.settings);
    w.u8(d.overridesSet).i32(d.overrides.ppmColours).str(d.overrides.ppmSize).u8(d.overrides.pbmTwoColours);
    return w.bytes();
}

bool decode(const std::string& frame, JobDone& d) {
    wire::Reader r(frame);
    if (r.u8() != static_cast<uint8_t>(Msg::Done)) return false;
    d.outcome.status = static_cast<RouteStatus>(r.i32());
    d.outcome.reason = r.str();
    d.selectionCount = r.i32();
    d.settings = r.str();
    d.overridesSet = r.u8();
    d.overrides.ppmColours = r.i32();
    d.overrides.ppmSize = r.str();
    d.overrides.pbmTwoColours = r.u8();
    return !r.failed();
}

}  // namespace tram::engine
