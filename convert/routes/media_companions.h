#pragma once
// The companions of sound and film (Tmsound, Tmmp3, Tmmpegd, Tmavi, Tmmpeg and Tmdib, whose
// film frames need the film libraries) bring some ninety shared libraries with them that a
// batch of pictures never uses, and that every process of the program would otherwise load
// and link when it starts: more time than converting a small picture. The converter reaches
// them through one module, libtm_media.so (convert/media), loaded on first use.
#include <string>

#include "common/progress.h"
#include "common/result.h"
#include "tmavi/avi_args.h"
#include "tmdib/tmdib.h"
#include "tmlevel/tmlevel.h"
#include "tmmp3/tmmp3.h"
#include "tmsound/tmsound.h"

namespace tram {

struct MediaCompanions {
    size_t size;  // sizeof(MediaCompanions) where the module was built
    struct {
        tmsound::SoundResult (*convert_sound)(const tmsound::ConvertRequest& request);
        WriteResult (*mod_to_midi)(const std::string& installFolder, const std::string& mod, const std::string& midi);
        WriteResult (*j6s_to_ul)(const std::string& j6s, const std::string& ul);
        tmsound::SoundResult (*encode_sound)(const std::string& source, const std::string& target,
                                             const tmsound::EncodeOptions& options, ProgressWindow* fileBar);
        tmsound::SoundResult (*carry_tags)(const std::string& source, const std::string& target);
    } tmsound;
    struct {
        tmmp3::Mp3Result (*encode)(const tmmp3::Mp3Request& request, ProgressWindow* fileBar);
    } tmmp3;
    struct {
        CountResult (*mpeg_to_frames)(const std::string& mpeg, const std::string& folder, ProgressWindow* progress);
    } tmmpegd;
    struct {
        WriteResult (*avi_to_mpeg)(const std::string& avi, const std::string& mpeg, const tmavi::AviOptions& options);
        WriteResult (*soundtrack_to_wav)(const std::string& avi, const std::string& wav);
    } tmavi;
    struct {
        // null: built without Tmmpeg
        WriteResult (*encode_from_parameters)(const std::string& parameterFile, const std::string& target);
    } tmmpeg;
    struct {
        std::optional<tmdib::Picture> (*capture)(const tmdib::Surface& surface, int width, int height);
        WriteResult (*write_bmp)(const tmdib::Picture& picture, const std::string& bmp);
        std::optional<tmdib::Picture> (*read_cursor_file)(const std::string& path);
        std::optional<tmdib::Picture> (*read_animated_cursor_file)(const std::string& path);
        tmdib::FilmFrames (*film_to_bmp_frames)(const tmdib::FilmRequest& request, ProgressWindow* progress);
    } tmdib;
    struct {
        tmlevel::Result (*process)(const std::string& source, const std::string& wav, const tmlevel::Operations& ops);
        tmlevel::AlbumLoudness (*album_loudness)(const std::vector<std::string>& sources,
                                                 const tmlevel::Operations& ops, int threads);
    } tmlevel;
};

// The module's operations, loaded on first use; nullptr when it cannot be loaded, and then
// media_error() says why in the words of a file's reason.
const MediaCompanions* media_companions();
const std::string& media_error();
// The same, with why it cannot be loaded put in *error.
const MediaCompanions* media_companions(std::string* error);

}  // namespace tram
