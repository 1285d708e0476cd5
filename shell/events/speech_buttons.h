// The speech buttons of the panel's current page, refreshed after each
// presented frame: the speech switch buttons show whether speech is on, and
// the voice buttons ("With_TTS_3_<language>_<role>") show the voice chosen.
// A page may offer one button per voice, or one per language: where no
// button names the chosen voice itself, the button of its language (English
// or Mandarin, as the prompts are worded) is pressed, so that an English
// female voice (role 1001) shows the English button (role 1000) pressed.
//
// Threads: the host's window thread, inside the paint (callback B); the page
// table is the panel's and is only touched there.
#pragma once

struct OprtShared;

// Refreshes the speech buttons of the page the panel shows (1 to 127, its
// images loaded); nothing for the map page or a page not loaded.
void SpeechButtons_Refresh(OprtShared* shared);
