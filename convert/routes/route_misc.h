#pragma once
// The routes of the Tmmisc and Tmdib companions: the special sources of the imaging
// targets (multi-page faxes, PDF pages, the film made of the whole selection, AVI frames,
// cursors and animated cursors, FLC frames), the pre-conversions of the Tmmisc groups and
// the metafiles, the Tmmisc targets (Spectrum screens and snapshots) and the cursor target.
#include <string>

#include "convert/routes/routes.h"

namespace tram {

// Texts of these routes.
std::string fax_parts_text(const std::string& source, int parts);  // "%s : %d files"
std::string frame_progress_text(int m, int n);                     // "Convert frame #%d / %d"
std::string frames_cut_text(const std::string& source, int kept, int frames);

// The number of a numbered target or part: "<folder>/<base><separator><number><ext>".
std::string numbered_path(const std::string& folder, const std::string& base, const std::string& separator,
                          const std::string& number, const std::string& extension);

// imaging(source -> target), reporting or silent, as a route outcome; *rc (when given)
// receives the imaging result (255: the user chose Cancel on an unreadable input).
RouteOutcome imaging_to(BatchState& state, const Settings& settings, BatchHost& host, const BatchFile& file,
                        const std::string& source, const std::string& target, bool report, int* rc = nullptr);

// Pre-conversions 4 to 6: turns a SourceRoute-6 source (Tmmisc groups, EMF, WMF) into a
// work file the imaging library reads, which becomes file.currentSource. Written when the
// work file is there; Skipped when the user cancelled the WMF size prompt.
RouteOutcome misc_preconvert(BatchState& state, Settings& settings, BatchHost& host, BatchFile& file);

// FLC and FLI animations: Tmmisc writes the frames "<temp>/<base>.%04d.ppm" from 1; where
// it cannot read the film to its end, FFmpeg's FLIC decoder is asked too, and the frames of
// whichever read more are kept. frames receives their paths in order (at most what a
// SelectionList holds). Failed when no frame could be read; written with a warning when
// the film holds frames that neither could read.
RouteOutcome flc_frame_files(const BatchState& state, BatchHost& host, const BatchFile& file,
                             std::vector<std::string>& frames);

// TargetRoute 1 from SourceRoute 1: the special sources, else the imaging library.
RouteOutcome route_special_sources(BatchState&, Settings&, BatchHost&, BatchFile&);
// TargetRoute 1 from SourceRoute 6: a pre-conversion, then the imaging library; FLC frames.
RouteOutcome route_misc_source(BatchState&, Settings&, BatchHost&, BatchFile&);
// TargetRoute 6: Spectrum screens and snapshots through Tmgraphc and Tmmisc.
RouteOutcome route_misc_target(BatchState&, Settings&, BatchHost&, BatchFile&);
// TargetRoute 14: Windows cursors through Tmdib.
RouteOutcome route_cursor_target(BatchState&, Settings&, BatchHost&, BatchFile&);

// The frame routes (AVI, FLC) converting frames already written: one target per frame, or
// the single target from them. frames are the frame paths in order; numbering gives each
// frame's number in its target name.
RouteOutcome convert_frames(BatchState& state, Settings& settings, BatchHost& host, BatchFile& file,
                            const std::vector<std::string>& frames, const std::string& separator, int firstNumber,
                            const char* numberFormat);

// One target per frame: each frame becomes "<target folder>/<target base><separator>
// <number><target ext>" through convert, which sets why when it fails; the imaging result
// Cancel (255) stops the frames. The bar counts the frames and stands at each frame's
// number; every frame is deleted.
struct FrameResult {
    bool written = false;
    int imaging = 0;
};
using FrameConverter =
    std::function<FrameResult(const std::string& frame, const std::string& target, std::string& why)>;
RouteOutcome frames_to_targets(BatchHost& host, const BatchFile& file, const std::vector<std::string>& frames,
                               const std::string& separator, int firstNumber, const char* numberFormat,
                               const FrameConverter& convert);

void register_misc_routes(RouteTable& table);

}  // namespace tram
