// The network link's receive side and the table of other vehicles. When the
// GPS source is "QX_NET_01" the poll asks the link library
// (outside/inet/inet_api.h) for what its partner sent, cuts "$GP...*"
// sentences out of the poll's buffer and acts on them: NMEA positions go to
// the core's parsers, "$GPFRD," moves other vehicles in the FriendTable,
// "$GPOPRT_" drives the panel, "$GPTOUR_", "$GPTRIP_" and "$GPSTOP_" load
// tours, trips and stop lists; some answer over the link. The shell's own
// notices (destination near, button pressed) go out through NetLink_Notify.
//
// The link is a remote partner, so what it asks is checked as outside
// input: the fill never passes the buffer, numbers are read without
// overflow, and a button press that would start a program ("ExecFile...")
// is refused, whether named or found on the page.
//
// Threads: the receive step and everything it calls run on the worker
// thread inside the GPS poll; a change of the friend table holds its busy
// flag, which the map overlay takes (without waiting) to copy the entries. The notices are sent from
// the threads that raise them (the library serialises its sends). Speaking
// from the link claims the voice request slot with a compare-and-set, so it
// never speaks over the voice thread.
#pragma once

#include <cstdint>

#include "core/base_api.h"

struct NavCoreContext;

inline constexpr int32_t kFriendEntries = 32;
inline constexpr int32_t kFriendTextSize = 20;  // at most 19 characters
// Bytes left in the buffer after a receive step beyond which it is emptied.
inline constexpr int32_t kLinkKeepMax = 512;
// Characters of a path or text taken from a tour, trip or speech sentence.
inline constexpr int32_t kLinkTextChars = 63;
// Friend kind that centres the map on the vehicle when it arrives.
inline constexpr int8_t kFriendKindCentre = 2;

struct FriendEntry {
  char name[kFriendTextSize];  // the key, compared exactly
  char text[kFriendTextSize];  // the label the overlay draws, cut after a whole character
  int8_t operation;            // never 0 in a stored entry
  int8_t kind;
  int16_t values16[2];  // stored as received
  int32_t values32[2];
  float lon;  // map datum
  float lat;
  float altitude;
};

struct FriendTable {
  NavCoreContext* owner;
  FriendEntry entries[kFriendEntries];
  int32_t count;  // 0 to 32, in order of arrival
  int32_t busy;   // busy flag: held while the link changes the entries or the overlay copies them
  // The map overlay's copy (render thread only).
  FriendEntry shown[kFriendEntries];
  int32_t shownCount;
};

FriendTable* FriendTable_Create(NavCoreContext* context);
void FriendTable_Free(FriendTable* table);
// The entry named exactly `name` and its index, or null and -1.
FriendEntry* FriendTable_Find(FriendTable* table, const char* name, int32_t* index);

// The first position at or after `start` where `text` begins and ends no
// later than `limit`, or -1.
int32_t GpsLink_FindText(const char* buffer, int32_t start, int32_t limit, const char* text);

// One receive step: -1 without the library (or when what it reports would
// pass the buffer); otherwise the receive result, or the send result when a
// stop-list reply went out. `buffer` holds `capacity` bytes and one more for
// a terminator. The caller empties the buffer on a negative result.
int32_t GpsLink_LinkReceive(FriendTable* table, int32_t* newData, char* buffer, int32_t* fill,
                            int32_t capacity, GpsRecord* scratch);
// The plain sentences; 1 accepted, 0 not. `star` is the position of the
// sentence's '*'.
int32_t GpsLink_LinkSentence(NavCoreContext* context, FriendTable* table, int32_t* newData,
                             const char* buffer, int32_t start, int32_t star, GpsRecord* scratch);
// The panel commands ("$GPOPRT_"); 1 accepted, 0 not.
int32_t GpsLink_LinkCommand(NavCoreContext* context, const char* buffer, int32_t start, int32_t star);
// The fields behind "$GPFRD," from `start` up to `limit` (the '*'): 1 stored
// or removed, -1 for an absent name with operation 0 or a name over 19
// characters, -2 when a field is not ended by a comma.
int32_t GpsLink_FriendUpdate(FriendTable* table, const char* buffer, int32_t start, int32_t limit);

// Whether the link library is bound and a partner is connected.
bool NetLink_PartnerConnected(const NavCoreContext* context);
// Sends one of the shell's own notices when the link is bound, a partner is
// connected and "SendOprtBtn_Net" is 1; the send result, or 0 when nothing
// was sent.
int32_t NetLink_Notify(NavCoreContext* context, const char* text);
