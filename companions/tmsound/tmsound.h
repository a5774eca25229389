#pragma once
// Operations of libTmsound.so that the converter calls. Sound conversion (formats from the extensions).
#include "common/argvector.h"
#include "common/progress.h"

namespace tmsound {

// Operation 1: argc 3, argv "Tramorine", input sound path, output sound path. 0 = written.
int op1(int argc, char** argv);
// Operation 2: MOD to MIDI with the instrument map of the installation folder. 0 = written.
int op2(const char* installFolder, const char* modPath, const char* midiPath);
// Operation 4: Ricoh J6S sound (G.721 ADPCM after the camera's 172-byte header) to a
// ".ul" work file: 8000 Hz mono mu-law without header. 0 = written.
int op4(const char* j6sPath, const char* ulPath);

// What op1 does with the two paths of its vector. 0 = written.
int convert_sound(const char* source, const char* target);
// Why the last operation (1 or 2) failed ("" after a success), for the batch's diagnostics.
const char* last_error();
// What the last op1 that succeeded had to pass over (a cut source), "" when nothing.
const char* last_warning();

}  // namespace tmsound
