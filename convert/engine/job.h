#pragma once
// What a batch hands to a worker process, and what comes back. A worker first receives the
// batch (Settings, BatchState and selection as they were when the batch began), then one
// job per file. Each job starts from that batch state. What a route sets for the rest of
// the batch (Settings, the chains' imaging overrides) comes back with its outcome for the
// batch's own state; the routes set those values before each use, so a file converts the
// same whichever worker takes it.
#include <string>

#include "convert/batch/batch_state.h"
#include "convert/routes/routes.h"
#include "settings/settings.h"

namespace tram::engine {

// Frame kinds. To the worker: Batch, Job, Answer. From the worker: the rest.
enum class Msg : uint8_t {
    Batch = 1,
    Job = 2,
    Answer = 3,
    FileBar = 10,   // ProgressDialog::command(kCmdFileProgress, value)
    Text = 11,      // ProgressDialog::setText(control, text)
    BarRange = 12,  // ProgressDialog::setFileBarRange(maximum)
    Ask = 13,       // BatchHost::message; answered by Answer(BoxAnswer)
    AskWmf = 14,    // BatchHost::askWmfSize(natural); answered by Answer(given, width, height)
    EmfSize = 16,   // BatchHost::emfSize(natural); answered by Answer(1, width, height)
    Done = 15,
    Hello = 17,  // a worker made by a fork server, first of all: its pid
};

struct JobBatch {
    Settings settings;
    BatchState state;  // work files and tempFolder left empty; session copied into it
    SessionOptions session;
};

struct Job {
    int id = 0;
    BatchFile file;
    FormatCode targetCode = kUnlisted;  // as naming left it for this file
    std::string workFolder;             // the job's own work folder, ending with "/"
};

struct JobDone {
    // Every field of RouteOutcome crosses over: one added there goes into encode/decode too.
    RouteOutcome outcome;
    // The route ended the batch after its file: the selection count it left (0 when the
    // user declined to go on), -1 when it left the selection alone.
    int selectionCount = -1;
    // What the route set for the rest of the batch, as it would in one process: the
    // Settings (a snapshot, empty when unchanged) and the imaging overrides of the chains.
    std::string settings;
    bool overridesSet = false;
    BatchOverrides overrides;
    // What a size target's search chose for the file (BatchState::sized).
    SizedTarget sized;
};

std::string encode(const JobBatch& batch);
bool decode(const std::string& frame, JobBatch& batch);
std::string encode(const Job& job);
bool decode(const std::string& frame, Job& job);
std::string encode(const JobDone& done);
bool decode(const std::string& frame, JobDone& done);

}  // namespace tram::engine
