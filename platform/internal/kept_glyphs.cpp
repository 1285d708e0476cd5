/*
 * Caches glyph advances and drawn glyphs in two levels. A find tries one slot of a flat array,
 * then the map, and copies a map hit into the slot. The functions share one KeptGlyphs and take no
 * lock themselves. Slots for drawn glyphs point into the map, so both are emptied together.
 */
#include "platform/internal/kept_glyphs.h"

#include <algorithm>
#include <new>
#include <utility>

namespace platform::text {

namespace {

// The mask works as a modulo because kFrontSlots is a power of two: hash 1025 lands in slot 1.
size_t Slot(const GlyphKey& key) { return GlyphKeyHash{}(key) & (kFrontSlots - 1); }

void ClearAdvances(KeptGlyphs& k) {
  k.advances.clear();
  std::fill(std::begin(k.advanceFront), std::end(k.advanceFront), KeptGlyphs::FrontAdvance{});
}

void ClearDrawn(KeptGlyphs& k) {
  k.drawn.clear();
  std::fill(std::begin(k.drawnFront), std::end(k.drawnFront), KeptGlyphs::FrontDrawn{});
}

}  // namespace

KeptGlyphs& Kept() {
  static KeptGlyphs kept;
  return kept;
}

const int32_t* FindAdvance(const GlyphKey& key) {
  KeptGlyphs& k = Kept();
  KeptGlyphs::FrontAdvance& front = k.advanceFront[Slot(key)];
  if (front.used && front.key == key) return &front.advance;
  const auto found = k.advances.find(key);
  if (found == k.advances.end()) return nullptr;
  front = {true, key, found->second};
  // Points into the slot, so it holds until another key takes the slot or the advances are
  // cleared.
  return &front.advance;
}

void KeepAdvance(const GlyphKey& key, int32_t advance) {
  KeptGlyphs& k = Kept();
  try {
    if (k.advances.size() >= kKeptGlyphs) ClearAdvances(k);
    k.advances.emplace(key, advance);
  } catch (const std::bad_alloc&) {
    ClearAdvances(k);
    return;
  }
  k.advanceFront[Slot(key)] = {true, key, advance};
}

const DrawnGlyph* FindDrawn(const GlyphKey& key) {
  KeptGlyphs& k = Kept();
  KeptGlyphs::FrontDrawn& front = k.drawnFront[Slot(key)];
  if (front.glyph && front.key == key) return front.glyph;
  const auto found = k.drawn.find(key);
  if (found == k.drawn.end()) return nullptr;
  front = {key, &found->second};
  return front.glyph;
}

const DrawnGlyph* KeepDrawn(const GlyphKey& key, DrawnGlyph&& glyph) {
  KeptGlyphs& k = Kept();
  DrawnGlyph* slot = nullptr;
  try {
    // Clearing at 4096 entries ends every pointer FindDrawn or KeepDrawn returned before.
    if (k.drawn.size() >= kKeptGlyphs) ClearDrawn(k);
    slot = &k.drawn[key];
  } catch (const std::bad_alloc&) {
    ClearDrawn(k);
    return nullptr;
  }
  *slot = std::move(glyph);
  // Aims the buffer at the bits now kept here; a null buffer stays null.
  if (slot->bitmap.buffer) slot->bitmap.buffer = slot->bits.data();
  k.drawnFront[Slot(key)] = {key, slot};
  return slot;
}

void ForgetGlyphs() {
  ClearAdvances(Kept());
  ClearDrawn(Kept());
  ForgetCharacters();
}

void ForgetCharacters() {
  KeptGlyphs& k = Kept();
  std::fill(std::begin(k.chars), std::end(k.chars), CharGlyph{});
}

}  // namespace platform::text
