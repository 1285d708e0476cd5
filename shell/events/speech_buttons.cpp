#include "shell/events/speech_buttons.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "panel/oprt_api.h"
#include "shell/context/nav_core.h"

namespace {

constexpr char kWithTts1[] = "With_TTS_1";
constexpr char kNoTts1[] = "No_TTS_1";
constexpr char kWithTts2[] = "With_TTS_2";
constexpr char kNoTts2[] = "No_TTS_2";
constexpr char kWithTts3[] = "With_TTS_3_";

struct Voice {
  int32_t language;
  int32_t role;
};

// "With_TTS_3_<language>_<role>", the role 0 when missing; false for any
// other command.
bool VoiceOf(std::string_view command, Voice* voice) {
  if (command.substr(0, sizeof kWithTts3 - 1) != kWithTts3) return false;
  const std::string rest(command.substr(sizeof kWithTts3 - 1));
  voice->language = std::atoi(rest.c_str());
  const size_t cut = rest.find('_');
  voice->role = cut == std::string::npos ? 0 : std::atoi(rest.c_str() + cut + 1);
  return true;
}

// The language the prompts of a voice are worded in, as the panel decides
// it (Oprt_EnglishSpeech): English for language 1 or a role of the English
// thousands, Mandarin otherwise.
bool English(const Voice& v) {
  return v.language == kOprtSpeechEnglish || v.role / kOprtRolesPerLanguage == kOprtSpeechEnglish;
}

std::string_view CommandOf(const OprtButton& b) { return {b.command, strnlen(b.command, sizeof b.command)}; }

}  // namespace

void SpeechButtons_Refresh(OprtShared* shared) {
  if (!shared) return;
  const int32_t page = NavCore_Load(shared->currentPage);
  if (page < 1 || page >= kOprtPages || !shared->pageTable) return;
  OprtPage& p = shared->pageTable->pages[page];
  if (p.imageState <= 0) return;
  const bool speech = NavCore_Load(shared->withTts) == 1;
  const Voice chosen{shared->ttsLanguage, shared->ttsRole};
  // The voice button that shows the chosen voice: the one naming it
  // exactly, else the first of its language.
  const OprtButton* shown = nullptr;
  for (const OprtButton& b : p.buttons) {
    Voice v{};
    if (!VoiceOf(CommandOf(b), &v)) continue;
    if (v.language == chosen.language && v.role == chosen.role) {
      shown = &b;
      break;
    }
    if (!shown && English(v) == English(chosen)) shown = &b;
  }
  for (OprtButton& b : p.buttons) {
    const std::string_view command = CommandOf(b);
    Voice v{};
    if (command == kWithTts1 && !speech) {
      std::strcpy(b.command, kNoTts1);
      b.checked = 1;
    } else if (command == kNoTts1 && speech) {
      std::strcpy(b.command, kWithTts1);
      b.checked = 0;
    } else if (command == kWithTts2) {
      b.checked = speech ? 1 : 0;
    } else if (command == kNoTts2) {
      b.checked = speech ? 0 : 1;
    } else if (VoiceOf(command, &v)) {
      b.checked = speech && &b == shown ? 1 : 0;
    }
  }
}
