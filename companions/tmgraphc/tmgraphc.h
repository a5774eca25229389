#pragma once
// Tmgraphc: legacy picture formats to and from PBM, PGM, PPM and BMP.
#include <string>

#include "common/result.h"

namespace tmgraphc {

// Input to output, the formats taken from the extensions of the two paths.
tram::WriteResult convert(const std::string& input, const std::string& output);
// A PPM picture as a VRML 2 world with its header, whatever the target's extension.
tram::WriteResult ppm_to_vrml(const std::string& ppm, const std::string& wrl);
// A PBM picture as an ACE-128/64 bitmap: version 2 (plain) or version 3, plain or run-length.
enum class VbmKind { Version2, Plain, RunLength };
tram::WriteResult pbm_to_vbm(const std::string& pbm, const std::string& vbm, VbmKind kind = VbmKind::RunLength);
// A PBM picture as a Palm database bitmap.
tram::WriteResult pbm_to_palm(const std::string& pbm, const std::string& pdb, bool compressed = true);

// The time a converter program may run before it is stopped (default two minutes; 0 restores it).
void set_time_limit(int milliseconds);

}  // namespace tmgraphc
