// The voice step of the road and name queries' speech variants: a
// recording through the shell's speech-recognition binding; at its end the
// dialog's search runs and every name it finds becomes a grammar line of
// the picker (road_search.h), whose batches the recogniser hears; then the
// candidates heard are one grammar, and the one recognised is searched and
// spoken.
//
// Threads: the window thread (the dialog timer's request 3, or a tap on the
// meter). Busy word: the picker's `busy` (1 while the step runs); its
// `cancel` word is honoured at the recogniser's next callback.
#pragma once

#include <cstdint>

#include "dialogs/kinds/road_query.h"

// The whole voice step of the dialog: 0 when it cannot run (no recogniser,
// or a step already running), else 1.
int32_t RoadQueryVoice_Run(RoadQueryDialog* dialog);
