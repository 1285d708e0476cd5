/*
 * Takes command texts apart by shortening a working copy: each cutter moves everything from its
 * marker on into a tail, and the next one sees only the head. A marker standing behind one that is
 * cut earlier therefore stays inside that tail: "A^b#c" has the animation "^b#c" and no jump list.
 * The scroll tail is parsed apart from this, straight from the uncut command.
 */
#include "panel/base/command_split.h"

#include <cstdlib>
#include <cstring>

#include "common/rect_fields.h"
#include "kit/saturate.h"

#include "panel/base/panel.h"
#include "panel/base/skin_name.h"

void Oprt_CutAt(char* text, const char* marker, char* tail) {
  char* at = std::strstr(text, marker);
  if (!at) {
    tail[0] = '\0';
    return;
  }
  // The tail is copied before the head is ended, because both lie in the same buffer.
  Text_Copy(tail, kOprtCommandSize, at);
  *at = '\0';
}

void Oprt_CutAtHash(char* text, char* tail) { Oprt_CutAt(text, "#", tail); }

void Oprt_CutEnableList(char* text, char* tail) {
  char* plus = std::strchr(text, '+');
  char* minus = nullptr;
  for (char* c = text; *c; ++c) {
    // In "A#1|-2+3" the "-" follows "|" and is passed over, so the list is "+3". Testing c == text
    // first keeps c[-1] from reading before the buffer.
    if (*c == '-' && (c == text || c[-1] != '|')) {
      minus = c;
      break;
    }
  }
  char* at = plus && (!minus || plus < minus) ? plus : minus;
  if (!at) {
    tail[0] = '\0';
    return;
  }
  Text_Copy(tail, kOprtCommandSize, at);
  *at = '\0';
}

namespace {

// The cuts in their order, each on what the previous one left.
void CutParts(const char* text, CommandParts* parts) {
  std::memset(parts, 0, sizeof *parts);
  char work[kOprtCommandSize];
  Text_Copy(work, sizeof work, text);
  char dropped[kOprtCommandSize];
  // Goes first, so markers behind "%_A" are lost with it: "A%_A1_50#2" has no jump list.
  Oprt_CutAt(work, "%_A", dropped);
  Oprt_CutAt(work, "^", parts->animation);
  Oprt_CutEnableList(work, parts->enable);
  Oprt_CutAtHash(work, parts->jump);
  Oprt_CutAt(work, "!", parts->effect);
  Oprt_CutAt(work, "@", parts->freePart);
  Text_Copy(parts->name, sizeof parts->name, work);
}

}  // namespace

void Oprt_CommandName(const char* text, char* name, size_t capacity) {
  CommandParts parts;
  CutParts(text, &parts);
  Text_Copy(name, capacity, parts.name);
}

int32_t Oprt_SplitCommand(const char* text, CommandParts* parts) {
  if (!parts) return 1;
  CutParts(text, parts);
  PanelState* p = Panel();
  if (parts->name[0] && p && p->shared)
    Text_Copy(p->shared->effectText, sizeof p->shared->effectText, parts->effect);
  return 1;
}

bool Oprt_ScrollTail(const char* command, int32_t* mode, int32_t* length, int32_t* speed) {
  const char* tail = command ? std::strstr(command, "%_A") : nullptr;
  if (!tail) return false;
  const char* s = tail + 3;
  char* end = nullptr;
  // Numbers beyond the integer range are held at its edge.
  *mode = kit::ClampI32(std::strtol(s, &end, 10));
  *length = 0;
  *speed = 0;
  // "%_A2" ends here with length and speed 0; "%_A1_200_T5" goes on to length 200 and speed 5.
  if (*end != '_') return true;
  *length = kit::ClampI32(std::strtol(end + 1, &end, 10));
  if (*end == '_') ++end;
  if (*end == 'T') *speed = kit::ClampI32(std::strtol(end + 1, &end, 10));
  return true;
}

// The sum is formed in 64 bits, so a length at the integer edge cannot overflow before
// TField_Coord takes it.
void Oprt_ApplyScrollLength(RECT* rect, int32_t mode, int32_t length) {
  if (mode == 0 || mode == 1 || mode == 3)
    rect->right = TField_Coord(int64_t{rect->left} + length);
  else
    rect->bottom = TField_Coord(int64_t{rect->top} + length);
}

bool Command_Starts(const char* text, const char* prefix) {
  return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

bool Command_Is(const char* text, const char* gbk, const char* english) {
  return Command_Starts(text, gbk) || Command_Starts(text, english);
}
