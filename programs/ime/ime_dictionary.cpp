#include "programs/ime/ime_dictionary.h"

#include "programs/ime/hwr.h"
#include "programs/ime/ime_text.h"

namespace ime {

void ImeDictionary_Load(ImeContext* c, const std::string& path) {
  if (c->dictionaryTried || path.empty()) return;
  c->dictionaryTried = true;
  auto tryLoad = [&](const std::string& p) {
    std::string bytes = ImeText_ReadFile(p, hwr::kDicMaxSize + 1);
    if (bytes.size() > hwr::kDicMaxSize ||
        !hwr::Hwr_CheckDictionary(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()))
      return false;
    c->dictionary.assign(bytes.begin(), bytes.end());
    return true;
  };
  if (tryLoad(path)) return;
  const size_t slash = path.find_last_of('\\');
  tryLoad(c->programFolder + (slash == std::string::npos ? path : path.substr(slash + 1)));
}

}  // namespace ime
