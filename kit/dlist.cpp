/*
 * Keeps caller-owned data pointers in heap nodes linked both ways. Nodes start zeroed, so a newly
 * appended one already ends the list.
 */
#include "kit/dlist.h"

#include <cstdlib>

namespace kit {

DList* DList_Create() { return static_cast<DList*>(std::calloc(1, sizeof(DList))); }

DListNode* DList_Append(DList* list, void* data) {
  if (!list) return nullptr;
  DListNode* node = DListNode_New();
  if (!node) return nullptr;
  node->data = data;
  node->previous = list->last;
  if (list->last) {
    list->last->next = node;
  } else {
    list->first = node;
  }
  list->last = node;
  return node;
}

DListNode* DList_First(const DList* list) { return list ? list->first : nullptr; }

void* DList_Next(DListNode** cursor) {
  // A node holding null data gives the same result as the end of the list, so a null result marks
  // the end only when no null was appended.
  if (!cursor || !*cursor) return nullptr;
  DListNode* node = *cursor;
  *cursor = node->next;
  return node->data;
}

void DList_Clear(DList* list) {
  if (!list) return;
  for (DListNode* node = list->first; node;) {
    // The link must be read before the node holding it is freed.
    DListNode* next = node->next;
    DListNode_Free(node);
    node = next;
  }
  list->first = nullptr;
  list->last = nullptr;
  list->count = 0;
}

void DList_Destroy(DList* list) {
  DList_Clear(list);
  std::free(list);
}

DListNode* DListNode_New() { return static_cast<DListNode*>(std::calloc(1, sizeof(DListNode))); }

void DListNode_Free(DListNode* node) { std::free(node); }

}  // namespace kit
