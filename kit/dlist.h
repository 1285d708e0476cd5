// DList: a plain doubly linked list of data pointers it does not own. The
// count is set to 0 at creation and by clearing; appending leaves it.
//
// Threads: any; no state of its own: callers keep to themselves what they
// share.
#pragma once

#include <cstdint>

namespace kit {

struct DListNode {
  DListNode* next;
  DListNode* previous;
  void* data;
};

struct DList {
  DListNode* first;
  DListNode* last;
  int32_t count;
};

DList* DList_Create();
// Links a new node holding `data` after the last one; returns it (null
// without a list or memory).
DListNode* DList_Append(DList* list, void* data);
DListNode* DList_First(const DList* list);
// The data of the node under the cursor, moving the cursor to the next node;
// null at the end.
void* DList_Next(DListNode** cursor);
// Frees every node (not the data).
void DList_Clear(DList* list);
void DList_Destroy(DList* list);

DListNode* DListNode_New();
void DListNode_Free(DListNode* node);

}  // namespace kit
