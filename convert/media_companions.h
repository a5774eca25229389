#pragma once
// The companions of sound and film (Tmsound, Tmmp3, Tmmpegd, Tmavi, Tmmpeg and Tmdib, whose
// film frames need the film libraries) bring some ninety shared libraries with them that a
// batch of pictures never uses, and that every process of the program would otherwise load
// and link when it starts: more time than converting a small picture. The converter reaches
// them through one module, libtm_media.so (convert/media), loaded on first use.
#include <string>

#include "common/progress.h"
#include "tmdib/tmdib.h"
#include "tmsound/tmsound.h"

namespace tram {

struct MediaCompanions {
    size_t size;  // sizeof(MediaCompanions) where the module was built
    struct {
        int (*op1)(int argc, char** argv);
        int (*op2)(const char* installFolder, const char* modPath, const char* midiPath);
        int (*op4)(const char* j6sPath, const char* ulPath);
        const char* (*last_error)();
        const char* (*last_warning)();
        const char* (*last_dropped)();
        tmsound::SoundResult (*encode_sound)(const std::string& source, const std::string& target,
                                             const tmsound::EncodeOptions& options, ProgressWindow* fileBar);
        tmsound::SoundResult (*carry_tags)(const std::string& source, const std::string& target);
    } tmsound;
    struct {
        int (*op1)(ProgressWindow* mainWindow, ProgressWindow* fileBar, int argc, char** argv);
        const char* (*last_error)();
        const char* (*last_warning)();
        const char* (*last_dropped)();
    } tmmp3;
    struct {
        int (*op1)(const char* targetPath, const char* mpegPath, ProgressWindow* progress);
        const char* (*last_error)();
    } tmmpegd;
    struct {
        int (*op1)(const char* aviPath, const char* targetPath, int argc, char** argv);
        int (*op2)(const char* aviPath, const char* wavPath);
        const char* (*last_error)();
    } tmavi;
    struct {
        int (*op1)(const char* parameterFile, const char* targetPath);  // null: built without Tmmpeg
    } tmmpeg;
    struct {
        void (*release)(tmdib::Picture* picture);
        tmdib::Picture* (*op2)(const tmdib::Surface* window, int reserved, int width, int height);
        void (*op3)(const tmdib::Picture* picture, const char* bmpPath);
        tmdib::Picture* (*op4)(const tmdib::Picture* picture, int reserved);
        tmdib::Picture* (*load_bitmap)(const char* bmpPath);
        int (*op7)(const char* aviPath, const char* prefix, ProgressWindow* progress, int maxFrames, bool* more,
                   tmdib::FrameHandler each, void* context);
        tmdib::Picture* (*op8)(const char* cursorPath);
        void (*op9)(void* mainWindow, const tmdib::Picture* picture, const char* cursorPath);
        tmdib::Picture* (*op11)(void* mainWindow, const char* aniPath);
        const char* (*last_error)();
    } tmdib;
};

// The module's operations, loaded on first use; nullptr when it cannot be loaded, and then
// media_error() says why in the words of a file's reason.
const MediaCompanions* media_companions();
const std::string& media_error();
// The same, with why it cannot be loaded put in *error.
const MediaCompanions* media_companions(std::string* error);

}  // namespace tram
