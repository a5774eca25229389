#include "convert/engine/worker.h"
#include "convert/routes/picture_pipeline.h"

#include <sys/prctl.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

#include "convert/engine/fork_server.h"
#include "convert/engine/job.h"
#include "convert/engine/paths.h"
#include "convert/engine/wire.h"
#include "settings/settings_store.h"

namespace tram::engine {

namespace {

// The ProgressDialog of the batch, seen from a worker: every change is sent over; the
// file bar only when its value moves, and some 25 times a second at most, the first time
// once the file has taken that long (the batch paints no faster; a small file would
// otherwise cost more in messages than in converting).
class RemoteProgress : public ProgressDialog {
public:
    explicit RemoteProgress(int fd) : fd_(fd) {}
    ProgressBars bars() const override { return ProgressBars::Two; }
    void command(int id, int value) override {
        if (id != kCmdFileProgress || value == lastPercent_) return;
        const auto now = std::chrono::steady_clock::now();
        if (now - lastSent_ < kBarInterval) return;
        lastPercent_ = value;
        lastSent_ = now;
        send(wire::Writer(static_cast<uint8_t>(Msg::FileBar)).i32(value).bytes());
    }
    void setText(int control, const std::string& text) override {
        texts_[index(control)] = text;
        send(wire::Writer(static_cast<uint8_t>(Msg::Text)).i32(control).str(text).bytes());
    }
    std::string text(int control) const override { return texts_[index(control)]; }
    void setFileBarRange(int maximum) override {
        send(wire::Writer(static_cast<uint8_t>(Msg::BarRange)).i32(maximum).bytes());
    }
    void repaint() override {}
    void reset() {
        lastPercent_ = -1;
        lastSent_ = std::chrono::steady_clock::now();
    }

private:
    static int index(int control) { return control == kCtlProgressText ? 0 : control == kCtlProgressCaption ? 1 : 2; }
    void send(const std::string& frame) { wire::send_frame(fd_, frame); }
    static constexpr std::chrono::milliseconds kBarInterval{40};
    int fd_;
    int lastPercent_ = -1;
    std::chrono::steady_clock::time_point lastSent_;
    std::string texts_[3];
};

class WorkerHost : public BatchHost {
public:
    WorkerHost(int fd, TargetListState list) : fd_(fd), list_(std::move(list)), progress_(fd) {}

    BoxAnswer message(const std::string& text, BoxIcon icon, BoxButtons buttons, BoxOwner owner) override {
        wire::Writer w(static_cast<uint8_t>(Msg::Ask));
        w.str(text).i32(static_cast<int>(icon)).i32(static_cast<int>(buttons)).i32(static_cast<int>(owner));
        std::string answer;
        if (!wire::send_frame(fd_, w.bytes()) || !wire::receive_frame(fd_, answer)) std::_Exit(1);
        wire::Reader r(answer);
        r.u8();
        return static_cast<BoxAnswer>(r.i32());
    }
    ExistsChoice askIfExists(const std::string&) override { return {ExistsAction::Next, {}}; }
    std::optional<std::string> askSingleTargetName() override { return std::nullopt; }
    std::optional<WmfSize> askWmfSize(const WmfSize& natural) override { return size(Msg::AskWmf, natural); }
    WmfSize emfSize(const WmfSize& natural) override { return size(Msg::EmfSize, natural).value_or(natural); }
    // The batch owns the one ProgressDialog: a worker neither opens nor closes it.
    ProgressDialog& createProgress(ProgressBars, int) override { return progress_; }
    ProgressDialog* progress() override { return &progress_; }
    void closeProgress() override {}
    KeyPress pollKey() override { return KeyPress::None; }
    TargetListState targetList() const override { return list_; }
    void summary(const std::vector<FileOutcome>&) override {}

    void startFile() { progress_.reset(); }

private:
    std::optional<WmfSize> size(Msg question, const WmfSize& natural) {
        std::string answer;
        wire::Writer w(static_cast<uint8_t>(question));
        w.i32(natural.width).i32(natural.height);
        if (!wire::send_frame(fd_, w.bytes()) || !wire::receive_frame(fd_, answer)) std::_Exit(1);
        wire::Reader r(answer);
        r.u8();
        const bool given = r.i32() != 0;
        WmfSize size{r.i32(), r.i32()};
        if (!given) return std::nullopt;
        return size;
    }

    int fd_;
    TargetListState list_;
    RemoteProgress progress_;
};

RouteOutcome run_route(const RouteTable& routes, BatchState& state, Settings& settings, BatchHost& host,
                       BatchFile& file) {
    const RouteRow* row = routes.find(file.targetRoute, file.sourceRoute);
    if (!row || !row->run) return RouteOutcome::failed("the worker has no route for it");
    state.documentTitle = document_title(state, file);
    state.seriesBase = file_series_base(state, file);
    RouteOutcome outcome;
    begin_picture_file();
    try {
        outcome = row->run(state, settings, host, file);
    } catch (const std::exception& e) {
        outcome = RouteOutcome::failed(std::string("the conversion failed: ") + e.what());
    } catch (...) {
        outcome = RouteOutcome::failed("the conversion failed");
    }
    outcome.actions = take_picture_notes();
    return outcome;
}

}  // namespace

int serve_jobs(int fd, const RouteTable& routes) {
    std::string frame;
    if (!wire::receive_frame(fd, frame)) return 0;
    JobBatch batch;
    if (!decode(frame, batch)) return 2;
    WorkerHost host(fd, batch.state.targetList);
    while (wire::receive_frame(fd, frame)) {
        Job job;
        if (!decode(frame, job)) return 2;
        // Every job from the batch's state: nothing an earlier file's route set carries over.
        BatchState state = batch.state;
        Settings settings = batch.settings;
        state.session = &batch.session;
        state.tempFolder = job.workFolder;
        state.workA = paths::join(state.tempFolder, "fl1.bmp");
        state.workB = paths::join(state.tempFolder, "fl2.bmp");
        state.multiFrameCount = 1;
        state.targetCode = job.targetCode;
        state.sourceCode = job.file.sourceCode;
        const int before = state.selection.count();
        host.startFile();
        JobDone done;
        state.sized = {};
        done.outcome = run_route(routes, state, settings, host, job.file);
        done.sized = state.sized;
        if (state.selection.count() != before) done.selectionCount = state.selection.count();
        if (!same_settings(settings, batch.settings)) done.settings = settings_snapshot(settings);
        const BatchOverrides& o = state.overrides;
        const BatchOverrides& was = batch.state.overrides;
        done.overridesSet =
            o.ppmColours != was.ppmColours || o.ppmSize != was.ppmSize || o.pbmTwoColours != was.pbmTwoColours;
        done.overrides = o;
        if (!wire::send_frame(fd, encode(done))) return 1;
    }
    return 0;
}

int worker_main(int argc, char** argv, const RouteTable& routes) {
    const bool forks = argc == 3 && std::strcmp(argv[1], "--forks") == 0;
    if (argc != 3 || (!forks && std::strcmp(argv[1], "--serve") != 0)) {
        std::fputs("tramorine-worker converts files for a Tramorine batch; it is not started by hand.\n", stderr);
        return 2;
    }
    int fd = std::atoi(argv[2]);
    // The worker leads a process group of its own (so that a hung file is ended with its
    // children); the batch decides what stops, a Ctrl-C that reaches us anyway is not ours.
    // Library chatter to a terminal never stops it. A batch that dies takes its workers along.
    std::signal(SIGINT, SIG_IGN);
    std::signal(SIGTTOU, SIG_IGN);
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    const pid_t batch = ::getppid();
    if (batch == 1) return 1;
    if (forks) fd = serve_forks(fd, batch);
    const int status = serve_jobs(fd, routes);
    // Nothing is left to do once the batch is over: the libraries' exit handlers are skipped
    // so that the batch does not wait for them.
    std::fflush(nullptr);
    std::_Exit(status);
}

}  // namespace tram::engine
