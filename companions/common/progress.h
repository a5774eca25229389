#pragma once
// What a companion operation may do to the batch's progress window: send it a command
// (40 = current-file bar, 41 = file counter) with a value (a percentage for 40).
// Companions that receive a window receive this; nullptr means "no window".

namespace tram {

inline constexpr int kCmdFileProgress = 40;
inline constexpr int kCmdCountProgress = 41;

class ProgressWindow {
public:
    virtual ~ProgressWindow() = default;
    virtual void command(int id, int value) = 0;
};

}  // namespace tram
