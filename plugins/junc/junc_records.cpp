/*
 * Copies the junction records under their lock, skipping a null destination.
 */
#include "plugins/junc/junc_records.h"

void Junc_CopyRecords(JuncState* s, JunctionRecord* current, JunctionRecord* next) {
  JuncRecordsLock lock(s);
  if (current) *current = s->current;
  if (next) *next = s->next;
}
