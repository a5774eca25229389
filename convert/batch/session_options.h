#pragma once
// Choices the option dialogs keep for the rest of the run only: never saved, empty or zero
// at start-up. The sound, video and metafile routes read them.
#include <string>

#include "convert/routes/sound_operations.h"

namespace tram {

struct SessionOptions {
    // WAV decoding channel mode (the WAV dialog clears all three with WAV's saved fields).
    bool wavMono = false;
    bool wavLeftOnly = false;
    bool wavRightOnly = false;

    // ID3 version 1 tags for the MP3 encoder, at most 29 characters each.
    std::string mp3Title;
    std::string mp3Artist;
    std::string mp3Album;
    std::string mp3Comment;

    // Video bit rate of the MPEG encoder parameter file, in bits per second.
    float mpegBitRate = 0.0f;

    // Pixel size for rendering a Windows metafile, from the WMF size prompt.
    unsigned wmfWidth = 0;
    unsigned wmfHeight = 0;

    // What happens to sound on its way to a sound target.
    SoundOperations sound;
    // The run's naming pattern (convert/batch/name_pattern.h); empty: the source's name.
    std::string namePattern;
    // The {n} of the batch's first file: a watched folder's batches count on.
    int firstNumber = 1;
    // The size target of lossy targets, in bytes (0: none): convert/batch/size_target.h.
    int maxBytes = 0;
};

}  // namespace tram
