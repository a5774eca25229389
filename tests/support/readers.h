#pragma once
// Independent readers of written files: ImageMagick's identify, soxi, pdfinfo and netpbm's
// fitstopnm, run as child processes.
#include <string>
#include <vector>

namespace tram::test {

// identify -format FORMAT path; "" when identify cannot read it.
std::string identify(const std::string& path, const std::string& format);

// soxi's value for one switch ("-r", "-c", "-s", "-D" ...), -1 when it prints none.
double soxi(const std::string& option, const std::string& path);

// What sox's stat effect measures of a sound, its channels mixed to one and resampled to
// 8000 Hz so that copies of other rates and channel counts compare with their source
// (signals up to 4 kHz); -1 each when sox cannot read it. inputOptions go before the file
// (the layout of a headerless one).
struct SoundStats {
    double rms = -1;             // RMS amplitude, 0 for silence
    double roughFrequency = -1;  // from the zero crossings, in Hz
    double seconds = -1;
};
SoundStats sound_stats(const std::string& path, const std::vector<std::string>& inputOptions = {});

// Whether a sound carries the source's signal: its RMS level and rough frequency within
// the given fractions of the source's (a silent, clipped, byte-swapped or noise file is far
// off either). Returns the reason when it does not.
std::string same_signal(const SoundStats& source, const SoundStats& copy, double levelTolerance = 0.1,
                        double frequencyTolerance = 0.1);

// The page count pdfinfo reports, -1 when it cannot read the file.
int pdf_pages(const std::string& path);

// A FITS file's picture as netpbm's fitstopnm reads it, written to pnm the right way up
// (FITS rows run bottom-up, fitstopnm keeps the file's order). false when fitstopnm cannot
// read it.
bool fits_to_pnm(const std::string& fits, const std::string& pnm);

// The installed versions of Debian packages, as " (package version, ...)", for the message
// of a check that fails when a library changes under us.
std::string library_versions(const std::vector<std::string>& packages);
// The same for the imaging library and its tools.
std::string imaging_versions();

}  // namespace tram::test
