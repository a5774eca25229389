#pragma once
// The frame every benchmark runs in. Contenders are measured in the same run, one after
// the other within each pass and in a rotating order (so neither always goes first with
// warm or cold caches), after untimed warm-up rounds; the median of the passes is the
// figure. Goals are ratios, so that a noisy or a 2-core machine still judges fairly, and
// the exit status says whether every goal was met:
//   0 goals met, 1 a goal missed, 2 nothing to judge (bad arguments, a contender failed).
//
//   tram::bench::Bench bench("200 PNG -> JPEG", argc, argv);   // takes --passes, --warmups
//   bench.add("mogrify", [&] { return tram::bench::timed_program(mogrifyArgs); });
//   bench.add("tramorine-batch", [&] { ... }, [&] { clear_output(); });
//   if (!bench.measure()) return bench.exit_code();
//   bench.ratio_at_most("tramorine-batch", "mogrify", 1.10);
//   return bench.exit_code();
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace tram::bench {

inline constexpr int kGoalsMet = 0, kGoalMissed = 1, kNoVerdict = 2;

// Cores this process may run on (its affinity mask), which is what a batch can use.
int usable_cores();

// A program run with an argument list (no shell): exit status (-1 when it did not exit
// normally or ran out of time) and wall time; with sampleMemory also the highest sum of
// resident memory over the program and all its descendants, sampled every 20 ms.
struct ProgramFigures {
    int status = -1;
    double seconds = 0;
    long long peakTreeKiB = 0;
    std::string err;  // the end of its standard error, for the failure message
};
ProgramFigures run_program(const std::vector<std::string>& argv, int timeoutSeconds = 3600, bool sampleMemory = false);

// Wall time of a program that must exit 0; a negative figure (and the reason on stderr)
// when it does not.
double timed_program(const std::vector<std::string>& argv, int timeoutSeconds = 3600);

// Wall time of work in this process that reports success; negative when it fails.
double timed(const std::function<bool()>& work);

// The median of the figures; -1 when there are none.
double median_of(std::vector<double> figures);

// Whether a program of that name is on the PATH.
bool have_program(const std::string& name);

// A new private folder "<TMPDIR or /tmp>/<prefix>-XXXXXX"; empty when it cannot be made.
std::string make_work_folder(const std::string& prefix);

// Removes the folder with all it holds and makes it anew, empty (between passes).
void empty_folder(const std::filesystem::path& dir);

// How many plain files the folder holds directly.
int count_files(const std::filesystem::path& dir);

class Bench {
public:
    // Prints the title and the core count; takes --passes N and --warmups N out of argv
    // (the benchmark's own options are left, in order, in rest()).
    Bench(std::string title, int argc, char** argv, int passes = 5, int warmups = 1);

    const std::vector<std::string>& rest() const { return rest_; }
    int passes() const { return passes_; }

    // A contender: run returns its figure (seconds unless unit says otherwise), negative
    // on failure; prepare, untimed, runs before every round (e.g. to empty its output).
    void add(std::string name, std::function<double()> run, std::function<void()> prepare = {}, std::string unit = "s");

    // Warm-up rounds, then the passes; prints every pass and the medians. False (with the
    // exit code set to kNoVerdict) when a contender failed.
    bool measure();

    double median(const std::string& name) const;

    // Goals on the medians: figure(a) / figure(b) at most, or at least, the limit; and a
    // single figure at most a limit. Each prints its line with "goal met" or "goal missed".
    bool ratio_at_most(const std::string& a, const std::string& b, double limit, const std::string& note = {});
    bool ratio_at_least(const std::string& a, const std::string& b, double limit, const std::string& note = {});
    bool at_most(const std::string& what, double value, double limit, const std::string& unit,
                 const std::string& note = {});

    // Marks the run as not judged (e.g. outputs were wrong), with the reason printed.
    void fail(const std::string& reason);

    int exit_code() const { return exit_; }

private:
    struct Contender {
        std::string name, unit;
        std::function<double()> run;
        std::function<void()> prepare;
        std::vector<double> figures;
    };
    const Contender* find(const std::string& name) const;
    bool verdict(const std::string& line, bool met);

    std::string title_;
    std::vector<std::string> rest_;
    int passes_, warmups_;
    std::vector<Contender> contenders_;
    int exit_ = kGoalsMet;
};

}  // namespace tram::bench
