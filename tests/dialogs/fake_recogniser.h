// A recogniser standing in for the speech library in the dialogs' tests:
// the binding the shell would make, over functions that record the levels,
// keep each grammar and answer with what was "heard".
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "dialogs/lists/voice_picker.h"
#include "outside/esr/esr_api.h"

namespace test {

// A recogniser standing in for the speech library: the recording reports
// its levels and ends; each grammar it is handed is kept, and it answers
// with line numbers the grammar does not hold, then with the line that
// holds the name it "heard", when there is one.
struct FakeRecogniser {
  static inline std::string heard;  // map code page
  static inline std::deque<std::string> grammars;
  static inline std::vector<int32_t> levels;
  static int32_t StartPcm(int32_t ms, int32_t interval, int32_t* level, void*, EsrRecordCallbackFn record) {
    EXPECT_EQ(ms, kVoiceRecordMs);
    EXPECT_EQ(interval, 200);
    EXPECT_NE(level, nullptr);
    record(-1, 1, 0);
    record(900, 1, 7);
    record(1200, 0, 0);
    return 1;
  }
  static intptr_t Init(const char* grammar) {
    grammars.emplace_back(grammar);
    return reinterpret_cast<intptr_t>(&grammars.back());
  }
  static int32_t Exec(intptr_t grammar, void*, int32_t*, int32_t* result, EsrMatchCallbackFn match) {
    const std::string& text = *reinterpret_cast<const std::string*>(grammar);
    EXPECT_EQ(match(grammar, 1000000), 1) << "a line beyond the grammar";
    EXPECT_EQ(match(grammar, -1), 1);
    int32_t line = 0;
    for (size_t at = 0; at < text.size(); ++line) {
      const size_t end = text.find("\r\n", at);
      if (text.substr(at, end - at) == heard) {
        *result = line;
        match(grammar, line);
        return line;
      }
      if (end == std::string::npos) break;
      at = end + 2;
    }
    return -1;
  }
  static inline int32_t freed = 0;  // grammars given back
  static void Free(intptr_t) { ++freed; }
  // The binding the shell would make, with these functions.
  static SpeechRecognizer Binding() {
    static int32_t object = 0;
    SpeechRecognizer r{};
    r.recogniser = &object;
    r.startPcm = StartPcm;
    r.initCmd = Init;
    r.exec = Exec;
    r.freeCmd = Free;
    return r;
  }
};

}  // namespace test
