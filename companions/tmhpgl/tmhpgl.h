#pragma once
// Tmhpgl: HPGL plots drawn as PBM pictures.
#include <string>

#include "common/result.h"

namespace tmhpgl {

struct PlotRequest {
    std::string plot;  // the HPGL file
    std::string pbm;   // the picture to write (an existing file is replaced only on success)
    int dpi = 300;     // 0 to 2400; 0, never chosen, is drawn as 300 as the options show it
    int rotation = 0;  // degrees, -360 to 360
};

// Draws the plot at its true size: a drawing of one inch is dpi pixels wide.
tram::WriteResult plot_to_pbm(const PlotRequest& request);

// The time hp2xx may run before it is stopped (default two minutes; 0 restores it).
void set_time_limit(int milliseconds);

}  // namespace tmhpgl
