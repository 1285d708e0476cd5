#include "programs/ime/ime_dictionary.h"

#include "kit/small_file.h"
#include "kit/user_notice.h"
#include "programs/ime/hwr.h"
#include "programs/ime/ime_text.h"

namespace ime {
namespace {

enum class Found { kMissing, kRefused, kLoaded };

Found TryLoad(ImeContext* c, const std::string& path) {
  std::string bytes(hwr::kDicMaxSize + 1, '\0');
  const int64_t n = kit::SmallFile_Read(ImeText_Wide(path).c_str(), bytes.data(), bytes.size());
  if (n < 0) return Found::kMissing;
  bytes.resize(static_cast<size_t>(n));
  if (bytes.size() > hwr::kDicMaxSize ||
      !hwr::Hwr_CheckDictionary(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()))
    return Found::kRefused;
  c->dictionary.assign(bytes.begin(), bytes.end());
  return Found::kLoaded;
}

}  // namespace

void ImeDictionary_Load(ImeContext* c, const std::string& path) {
  // Tried at every layout load while none is loaded: a later layout that
  // names a sound dictionary turns handwriting on. Once loaded it is never
  // replaced, so the pen-up thread (which runs only after strokes, which
  // only a loaded dictionary lets in) never sees it change.
  if (!c->dictionary.empty() || path.empty()) return;
  c->dictionaryTried = true;
  const Found first = TryLoad(c, path);
  if (first == Found::kLoaded) {
    c->dictionaryDamaged = false;
    return;
  }
  const size_t slash = path.find_last_of('\\');
  const std::string second = c->programFolder + (slash == std::string::npos ? path : path.substr(slash + 1));
  const Found other = TryLoad(c, second);
  c->dictionaryDamaged = other != Found::kLoaded && (first == Found::kRefused || other == Found::kRefused);
  if (!c->dictionaryDamaged || c->dictionaryTold) return;
  c->dictionaryTold = true;
  kit::Notice_DamagedFile((first == Found::kRefused ? path : second).c_str(), "handwriting is off");
}

}  // namespace ime
