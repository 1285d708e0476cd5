// One button command on its way through the shell's families: the calling
// button (or none for a command run by name), its page word, the command's
// name, the settings lines a family wants written, and the dialog runner
// the families share with what follows a dialog (the pages the panel goes
// to and the query point filled from the result; the page the dialog chose,
// the calling button's target, or the page remembered before a dialog
// jumped away), which the plug-ins' search dialog follows too.
//
// Threads: the host's window thread, inside the panel's tap, key and timer
// handling (a dialog's modal loop nests inside the tap that opened it).
#pragma once

#include <cstdint>

struct NavCoreContext;
struct OprtButton;

inline constexpr int32_t kCmdKeyBytes = 64;
inline constexpr int32_t kCmdLineBytes = 128;
inline constexpr int32_t kCmdMaxLines = 2;
inline constexpr int32_t kEsrPrefixChars = 4;  // "ESR_"

struct CmdCall {
  NavCoreContext* c;
  int32_t id;            // page << 16 | button of the calling button
  OprtButton* button;    // null for a command run by name
  const char* name;      // the command's name part
  int32_t lineCount;     // settings lines to write once the command ran
  char keys[kCmdMaxLines][kCmdKeyBytes];
  char lines[kCmdMaxLines][kCmdLineBytes];
};

// What follows OK.
enum class CmdOk {
  kNothing,
  kTarget,            // the calling button's target
  kPages,             // Cmd_AfterDialogOk
  kPagesWithButton,   // with a calling button Cmd_AfterDialogOk, else Cmd_AfterDialogCancel
  kResume,            // as kPages, but a result item of 0 goes to the calling button's target
  kNearBy,            // with a calling button: the query point, then its target
};
// What follows a cancel.
enum class CmdCancel {
  kNothing,
  kPages,    // Cmd_AfterDialogCancel
  kTarget,   // the calling button's target
  kNearBy,   // a result item of 1000 or more: that page less 10000
};
// What the result fills in after OK (before kNearBy's target).
enum class CmdFill {
  kNothing,
  kPoint,        // the query point from the selection
  kPointStreet,  // the query point and the street from the selection
  kHouse,        // the house number from the selection
  kArea,         // the city from the current place
  kAreaPostcode, // the city and the postcode from the current place
  kAreaPoint,    // the city, then the query point from the selection
};

struct CmdDialog {
  int32_t code;
  CmdOk ok;
  CmdCancel cancel;
  CmdFill fill;
};

// Opens the dialog and does what follows; the DoModal result (1 OK, 2
// closed, 0 without the dialog library). A code below 0 (a voice form while
// speech recognition is not bound) opens nothing: 0.
int32_t Cmd_RunDialog(CmdCall& call, const CmdDialog& dialog);
// What follows a dialog that ended with `result` (1 OK, 2 closed; 0 nothing).
void Cmd_FollowDialog(CmdCall& call, const CmdDialog& dialog, int32_t result);
// The calling button's target (nothing without a button).
void Cmd_GoToTarget(const CmdCall& call);
void Cmd_GoToPage(NavCoreContext* context, int32_t page, int32_t button);
// Speech recognition is bound (the panel's speech-recognizer global holds one).
bool Cmd_SpeechBound(const NavCoreContext* context);
// After a dialog ended with a result (1): the page the dialog chose, or the
// calling button's target.
void Cmd_AfterDialogOk(NavCoreContext* context, const OprtButton* button);
// After a dialog was closed (2): the page a go-to-map button chose, or the
// page remembered before a dialog jumped away.
void Cmd_AfterDialogCancel(NavCoreContext* context);

// The families, in the order they are tried; true when the name was theirs.
bool Cmd_Favourite(CmdCall& call);
bool Cmd_WarnPoint(CmdCall& call);
bool Cmd_ExecAndDevices(CmdCall& call);
bool Cmd_AddressBook(CmdCall& call);
bool Cmd_Street(CmdCall& call);
bool Cmd_ZipHouse(CmdCall& call);
bool Cmd_SelectMap(CmdCall& call);
bool Cmd_TraceAndPoint(CmdCall& call);
bool Cmd_Tts(CmdCall& call);

// The index fields behind "TxIndex_" and "TxNearIndex_": the number n at
// their start (-1 when none), and the byte key a and the 16-bit key b when
// given (-1 otherwise).
struct CmdIndexFields {
  int32_t n;
  int32_t a;
  int32_t b;
};
CmdIndexFields Cmd_ParseIndexFields(const char* text);
// The dealer list code of "Query VEK " and a category character (A to Z, 0
// to 9), -1 for another character.
int32_t Cmd_DealerListCode(char category);
