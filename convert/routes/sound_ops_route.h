#pragma once
// Sound operations around a sound route. Before: the route converts a work WAV made from
// the source with the operations applied. After: for routes that write a WAV from the
// source themselves, the operations rework the written WAV in place.
#include <vector>
#include <string>

#include "convert/routes/routes.h"

namespace tram {

enum class SoundStep { Before, After };

// The steps the wrapper takes, through the companion; tests give their own.
class SoundOperator {
public:
    virtual ~SoundOperator() = default;
    // Writes wav from source with ops; false with why. levels filled when loudness ran.
    virtual bool process(const std::string& source, const std::string& wav, const SoundOperations& ops,
                         bool sixteenBits, SoundLevels& levels, std::string& why) = 0;
    // The integrated loudness of sources together; false with why.
    virtual bool albumLoudness(const std::vector<std::string>& sources, const SoundOperations& ops, double& lufs,
                               std::string& why) = 0;
};
SoundOperator& real_sound_operator();

// sixteenBits: the route's encoder reads 16-bit sound only.
RouteFn with_sound_operations(RouteFn inner, SoundStep step, bool sixteenBits = false,
                              SoundOperator& op = real_sound_operator());

// In album mode, measures the selection once and sets the gain (or the reason it could not
// be measured) into ops; nothing otherwise.
void measure_album(SoundOperations& ops, const std::vector<std::string>& sources,
                   SoundOperator& op = real_sound_operator());

}  // namespace tram
