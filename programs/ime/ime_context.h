// The input method's context record: everything the program keeps while it
// runs, made by the composition root (ime_app.cpp) and handed to its window
// through the window's first cell, so that no file keeps state of its own.
//
// Threads and guards:
//  - the window thread owns every field but the ones below; it alone loads
//    layouts, pictures and the dictionary, and it alone starts and joins the
//    pen-up thread (`penUpThread`);
//  - `penLock` guards the strokes and the candidates (`points`,
//    `pointCount`, `candidates`, `candidateCount`, `current`) and
//    `penUpRunning`, shared with the pen-up thread, which also publishes
//    them into the shared block under it;
//  - `waitWord` (the pen-up wait, set by the pen-up thread and cleared by
//    each pen event), `stop` (the pen-up thread leaves early) and `target`
//    (the edit window, written by the window procedure, read by the pen-up
//    thread when it sends a character) are atomic;
//  - the pen-up thread reads the pad's settings (`layout.pen`) and the
//    dictionary, which the window thread loads before the first stroke can
//    start it.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "kit/bitmap_file.h"
#include "platform/platform.h"
#include "programs/ime/hwr.h"
#include "programs/ime/ime_layout.h"

namespace kit {
struct PkgArchive;
}

namespace ime {

inline constexpr int kMaxPoints = 320;  // point pairs of the strokes, as in the block

// A picture of the keyboard: its DIB and its size in pixels.
struct ImePicture {
  kit::DibHeader* header = nullptr;
  HBITMAP bitmap = nullptr;
  int32_t width = 0, height = 0;
};

struct ImeContext {
  HINSTANCE instance = nullptr;
  HWND window = nullptr;
  std::atomic<HWND> target{nullptr};  // the attached edit window
  HANDLE instanceLock = nullptr;      // the one-instance mutex, held for the program's life
  // The shared block "RoavelImeState": the mapping's view, or `localBlock`
  // when the mapping cannot be made.
  HANDLE mapping = nullptr;
  uint8_t* block = nullptr;
  std::vector<uint8_t> localBlock;
  std::string programFolder;  // 8-bit, ends with a backslash
  // The keyboard: its layout and pictures, and the focused key.
  Layout layout;
  std::string loadedName;
  int focus = 0;
  HDC keyboardDc = nullptr, secondDc = nullptr;
  HGDIOBJ keyboardDcOld = nullptr, secondDcOld = nullptr;
  ImePicture keyboard, pressed, brush;
  kit::PkgArchive* archive = nullptr;
  // The strokes and the candidates: shared with the pen-up thread.
  std::mutex penLock;
  int16_t points[2 * kMaxPoints] = {};
  int pointCount = 0;
  uint16_t candidates[hwr::kMaxCandidates + 1] = {};
  int candidateCount = 0;
  int current = 0;
  bool penUpRunning = false;
  std::atomic<int32_t> waitWord{0};
  std::atomic<int32_t> stop{0};
  HANDLE penUpThread = nullptr;
  uint8_t* userData = nullptr;  // the window's zero-filled user-data record
  // The dictionary, loaded at a layout load while none is, then kept for
  // the process.
  std::vector<uint8_t> dictionary;
  bool dictionaryTried = false;    // a layout named one
  bool dictionaryDamaged = false;  // the last try found a file and refused it
  bool dictionaryTold = false;     // the user was told of a damaged one (once)
  uint8_t work[hwr::kWorkAreaSize] = {};  // the recognizer's, the pen-up thread's alone
};

}  // namespace ime
