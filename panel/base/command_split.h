// Cutting a button command text into its parts (CommandParts): the name, the
// "@" free part, the "!" effect text, the "#" jump list, the enable list of
// "+" and "-" entries and the "^" animation list; the "%_A" scroll tail is
// dropped. Each part keeps its marker. The cuts run in a fixed order, each on
// what the previous one left: "%_A", "^", the enable list, "#", "!", "@".
// The scroll tail is read on its own by the images it moves (buttons, bars,
// turn icons).
//
// Threads: any; pure text functions with no state.
#pragma once

#include <cstddef>
#include <cstdint>

#include "panel/oprt_api.h"

// Slot 24: zero the parts, cut at most the first 95 characters of `text`;
// when the name is not empty its effect text (possibly empty, cut to 63
// characters) becomes OprtShared::effectText. Returns 1.
int32_t Oprt_SplitCommand(const char* text, CommandParts* parts);

// The name part alone, cut as Oprt_SplitCommand cuts it (at most
// capacity - 1 bytes), leaving the effect text alone.
void Oprt_CommandName(const char* text, char* name, size_t capacity);

// The cutters: `text` is cut at the first `marker` (the head keeps what is
// before it) and the tail, marker and all, is copied into `tail` (96 bytes).
// Without the marker the head stays whole and the tail empty.
void Oprt_CutAt(char* text, const char* marker, char* tail);
void Oprt_CutAtHash(char* text, char* tail);
// The enable list starts at the first "+" or the first "-" that does not
// directly follow a "|", whichever comes first.
void Oprt_CutEnableList(char* text, char* tail);

// The scroll tail "%_A<mode>_<length>[_T<speed>]" of a command: true with
// the three values when the text has one (speed 0 when absent).
bool Oprt_ScrollTail(const char* command, int32_t* mode, int32_t* length, int32_t* speed);
// Applies a scroll tail to a rectangle: modes 0, 1 and 3 set the right edge,
// others the bottom.
void Oprt_ApplyScrollLength(RECT* rect, int32_t mode, int32_t length);

// The text begins with the prefix (a command's name compared over the
// prefix's length, the text may go on).
bool Command_Starts(const char* text, const char* prefix);
// The text begins with the Chinese or the English form of a name.
bool Command_Is(const char* text, const char* gbk, const char* english);
