#include "platform/internal/kept_glyphs.h"

namespace platform::text {

KeptGlyphs& Kept() {
  static KeptGlyphs kept;
  return kept;
}

void ForgetGlyphs() {
  Kept().advances.clear();
  Kept().drawn.clear();
}

}  // namespace platform::text
