// The speech-recognition library "MyRoavelESR" (outside the system), bound
// by file name: started in the start sequence after the configuration (it
// needs the panel's user folder, where its resources are looked for), stopped
// in the shutdown after the dialog library has gone. The binding record is
// held in one global, followed by two words of the dialogs'; the panel and
// the dialogs get the global's address. Without the library the global stays
// null and speech input is simply not offered (typing always works).
//
// Threads: the host's window thread (start and shutdown); the dialogs use
// the binding on their own thread in between.
#pragma once

#include "outside/esr/esr_api.h"

struct NavCoreContext;

// The global's address, handed to the panel and the dialogs.
SpeechRecognizer** Esr_Holder();
// Loads the library: the zeroed record with the functions it has, or null.
SpeechRecognizer* Esr_Bind();
// Clears the holder's words, binds, points the library at the user folder,
// opens the recogniser once and allocates the sample buffer; hands the
// holder to the panel and the dialogs. False without the library.
bool Esr_Start(NavCoreContext* context);
// Frees the samples, closes the recogniser (once for the object, once more
// as the library is let go: the library takes a second close), unloads the
// library and clears the holder's words.
void Esr_Stop(NavCoreContext* context);
