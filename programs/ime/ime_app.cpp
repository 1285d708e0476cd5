#include "programs/ime/ime_app.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "kit/bitmap_file.h"
#include "kit/le_bytes.h"
#include "kit/pkg.h"
#include "kit/small_file.h"
#include "programs/ime/hwr.h"
#include "programs/ime/ime_api.h"
#include "programs/ime/ime_layout.h"

namespace ime {
namespace {

constexpr UINT kCodePage = 936;
constexpr char kPackage[] = "ROAVEL_LOAD_A.PKG";
constexpr char kBrushImage[] = "RoavelKB_Brush";
constexpr char kSwitchPrefix[] = "RoavelKB";
constexpr WCHAR kInstanceLock[] = u"MyRoavelIM.Instance";
constexpr int kMaxPoints = 320;     // pairs in the block
constexpr int kPadPointsMax = 315;  // a pen-down starts a stroke below this
constexpr int kMovePointsMax = 317;
constexpr DWORD kPressMs = 100;
constexpr DWORD kPenUpStepMs = 50;
constexpr int32_t kWaitSet = 50;
constexpr int kUserDataBytes = 104;
constexpr DWORD kPenUpThreadStopMs = 2000;

// Where the fields lie in the shared block (ime_api.h has the two the
// dialog library uses).
struct At {
  static constexpr size_t kWindowX = 20, kWindowY = 24, kWindowW = 28, kWindowH = 32;
  static constexpr size_t kKeyCount = 36, kFocus = 40, kKeys = 44, kKeySize = 24;
  static constexpr size_t kSwitchCount = 3116, kSwitches = 3120, kSwitchSize = 24;
  static constexpr size_t kCommandCount = 3312, kCommands = 3316, kCommandSize = 12;
  static constexpr size_t kPenWindow = 3508, kRequest = 3512, kPoints = 3528;
  static constexpr size_t kCandidateCount = 19152, kCandidates = 19156, kCurrent = 19188;
  static constexpr size_t kPenRect = 19192, kCharsetAlc = 19208, kWaitTime = 19212;
  static constexpr size_t kPenColor = 19216, kPenWidth = 19220, kHzRect = 19224;
  static constexpr size_t kHzHeight = 19240, kHzWeight = 19244, kHzColor = 19248, kHzCurColor = 19252;
  static constexpr size_t kHzStart = 19256, kHzSum = 19264, kHzCell = 19272, kHzCharSet = 19280;
  static constexpr size_t kHzFace = 19281, kDicPath = 19313, kMinMoveX = 19444, kMinMoveY = 19448;
  static constexpr size_t kLoadedName = 19456, kFrameColour = 19508;
  static constexpr size_t kPenAreaFirst = 3508, kPenAreaEnd = 19452;
};
static_assert(At::kPoints + 4 * kMaxPoints == kPointCountAt);

struct Picture {
  kit::DibHeader* header = nullptr;
  HBITMAP bitmap = nullptr;
  int32_t width = 0, height = 0;
  void Free() { kit::Bitmap_Free(&header, &bitmap); width = height = 0; }
};

struct ImeApp {
  HINSTANCE instance = nullptr;
  HWND window = nullptr;
  std::atomic<HWND> target{nullptr};
  HANDLE instanceLock = nullptr;
  HANDLE mapping = nullptr;
  uint8_t* block = nullptr;
  std::vector<uint8_t> localBlock;
  std::string programFolder;  // 8-bit, ends with a backslash
  Layout layout;
  std::string loadedName;
  int focus = 0;
  HDC keyboardDc = nullptr, secondDc = nullptr;
  HGDIOBJ keyboardDcOld = nullptr, secondDcOld = nullptr;
  Picture keyboard, pressed, brush;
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
  HANDLE penUpThread = nullptr;  // the window thread's alone
  uint8_t* userData = nullptr;   // the window's zero-filled user-data record
  // The dictionary, loaded once for the process.
  std::vector<uint8_t> dictionary;
  bool dictionaryTried = false;
  uint8_t work[hwr::kWorkAreaSize] = {};
};

ImeApp* g_app = nullptr;

void Put32(size_t at, int64_t v) { kit::StoreLeU32(g_app->block + at, static_cast<uint32_t>(v)); }
void Put16(size_t at, int32_t v) { kit::StoreLeU16(g_app->block + at, static_cast<uint16_t>(v)); }
void PutText(size_t at, size_t field, const std::string& s) {
  std::memset(g_app->block + at, 0, field);
  std::memcpy(g_app->block + at, s.data(), std::min(s.size(), field - 1));
}
void PutRect(size_t at, const RECT& r) {
  Put32(at, r.left);
  Put32(at + 4, r.top);
  Put32(at + 8, r.right);
  Put32(at + 12, r.bottom);
}

// A text field of the block written by the peer: at most field - 1
// characters, whatever it holds after them.
std::string BlockText(size_t at, size_t field) {
  const char* p = reinterpret_cast<const char*>(g_app->block + at);
  return std::string(p, strnlen(p, field - 1));
}

// Lock held. The strokes and the candidates as the dialog library sees them.
void PublishPen(ImeApp* a) {
  for (int i = 0; i < 2 * kMaxPoints; ++i) Put16(At::kPoints + 2 * static_cast<size_t>(i), a->points[i]);
  Put32(kPointCountAt, a->pointCount);
  Put32(At::kCandidateCount, a->candidateCount);
  for (int i = 0; i < hwr::kMaxCandidates; ++i) Put16(At::kCandidates + 2 * static_cast<size_t>(i), a->candidates[i]);
  Put32(At::kCurrent, a->current);
}

void PublishLayout(ImeApp* a) {
  const Layout& l = a->layout;
  Put32(At::kWindowX, l.x);
  Put32(At::kWindowY, l.y);
  Put32(At::kWindowW, a->keyboard.width);
  Put32(At::kWindowH, a->keyboard.height);
  Put32(At::kKeyCount, static_cast<int64_t>(l.keys.size()));
  Put32(At::kFocus, a->focus);
  for (size_t i = 0; i < l.keys.size(); ++i) {
    const size_t at = At::kKeys + At::kKeySize * i;
    Put16(at, l.keys[i].switchIndex);
    Put16(at + 2, l.keys[i].commandIndex);
    PutRect(at + 4, l.keys[i].rect);
    Put16(at + 20, l.keys[i].code);
    Put16(at + 22, 0);
  }
  Put32(At::kSwitchCount, static_cast<int64_t>(l.switches.size()));
  for (size_t i = 0; i < l.switches.size(); ++i) {
    const size_t at = At::kSwitches + At::kSwitchSize * i;
    PutText(at, 16, l.switches[i].suffix);
    Put32(at + 16, 0);  // pointers do not cross processes
    Put32(at + 20, 0);
  }
  Put32(At::kCommandCount, static_cast<int64_t>(l.commands.size()));
  for (size_t i = 0; i < l.commands.size(); ++i) {
    const size_t at = At::kCommands + At::kCommandSize * i;
    Put32(at, l.commands[i].first);
    Put32(at + 4, l.commands[i].second);
    Put32(at + 8, 0);
  }
  const PenSettings& p = l.pen;
  Put32(At::kRequest, hwr::kMaxCandidates);
  Put32(At::kRequest + 4, p.charsetAlc);
  PutRect(At::kPenRect, p.rect);
  Put32(At::kCharsetAlc, p.charsetAlc);
  Put32(At::kWaitTime, p.waitTime);
  Put32(At::kPenColor, p.color);
  Put32(At::kPenWidth, p.width);
  PutRect(At::kHzRect, p.hzRect);
  Put32(At::kHzHeight, p.hzHeight);
  Put32(At::kHzWeight, p.hzWeight);
  Put32(At::kHzColor, p.hzColor);
  Put32(At::kHzCurColor, p.hzCurColor);
  Put32(At::kHzStart, p.hzStart.x);
  Put32(At::kHzStart + 4, p.hzStart.y);
  Put32(At::kHzSum, p.hzSum.x);
  Put32(At::kHzSum + 4, p.hzSum.y);
  Put32(At::kHzCell, p.hzCell.x);
  Put32(At::kHzCell + 4, p.hzCell.y);
  g_app->block[At::kHzCharSet] = p.hzCharSet;
  PutText(At::kHzFace, 32, p.faceName);
  PutText(At::kDicPath, 131, p.dicPath);
  Put32(At::kMinMoveX, p.minMoveX);
  Put32(At::kMinMoveY, p.minMoveY);
  PutText(At::kLoadedName, kLayoutNameSize, a->loadedName);
  Put32(At::kFrameColour, l.frameColour);
}

std::u16string Wide(const std::string& s) {
  std::u16string w(s.size() + 1, u'\0');
  const int n = MultiByteToWideChar(kCodePage, 0, s.data(), static_cast<int>(s.size()), w.data(),
                                    static_cast<int>(w.size()));
  w.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return w;
}

std::string Narrow(const std::u16string& w) {
  std::string s(w.size() * 2 + 1, '\0');
  const int n = WideCharToMultiByte(kCodePage, 0, w.data(), static_cast<int>(w.size()), s.data(),
                                    static_cast<int>(s.size()), nullptr, nullptr);
  s.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return s;
}

std::string ReadSmall(const std::string& path, size_t capacity) {
  std::string bytes(capacity, '\0');
  const int64_t n = kit::SmallFile_Read(Wide(path).c_str(), bytes.data(), capacity);
  bytes.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return bytes;
}

ImeConfig ReadConfig(ImeApp* a) {
  return Ime_ParseConfig(ReadSmall(a->programFolder + "Roavel.cfg", kConfigMaxBytes));
}

// The whole dictionary file, refused when larger than the recognizer takes
// or when its classes do not hold together.
void LoadDictionary(ImeApp* a, const std::string& path) {
  if (a->dictionaryTried || path.empty()) return;
  a->dictionaryTried = true;
  auto tryLoad = [&](const std::string& p) {
    std::string bytes = ReadSmall(p, hwr::kDicMaxSize + 1);
    if (bytes.size() > hwr::kDicMaxSize ||
        !hwr::Hwr_CheckDictionary(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()))
      return false;
    a->dictionary.assign(bytes.begin(), bytes.end());
    return true;
  };
  if (tryLoad(path)) return;
  const size_t slash = path.find_last_of('\\');
  tryLoad(a->programFolder + (slash == std::string::npos ? path : path.substr(slash + 1)));
}

bool LoadPicture(ImeApp* a, const std::string& path, HDC dc, Picture* p) {
  p->Free();
  return kit::Bitmap_LoadFile(&a->archive, path.c_str(), dc, &p->header, &p->bitmap, &p->width,
                              &p->height) == 1;
}

// Loads a layout by name (empty: the configured default); 1 on success.
int LoadLayout(ImeApp* a, const std::string& wanted) {
  const ImeConfig config = ReadConfig(a);
  std::string name = wanted.empty() ? config.defaultName : wanted;
  a->focus = 0;
  a->layout.keys.clear();
  a->layout.switches.clear();
  a->layout.commands.clear();
  a->layout.x = a->layout.y = 30;
  a->layout.frameColour = kNoFrame;
  if (a->keyboardDcOld) SelectObject(a->keyboardDc, a->keyboardDcOld);
  if (a->secondDcOld) SelectObject(a->secondDc, a->secondDcOld);
  a->keyboardDcOld = a->secondDcOld = nullptr;
  a->keyboard.Free();
  a->pressed.Free();
  a->brush.Free();
  if (!Ime_ValidLayoutName(name)) return 0;
  std::string folder = config.execPath + kPackage + ",";
  if (!LoadPicture(a, folder + name + ".B", a->keyboardDc, &a->keyboard)) {
    folder = a->programFolder + kPackage + ",";
    if (!LoadPicture(a, folder + name + ".B", a->keyboardDc, &a->keyboard)) return 0;
  }
  LoadPicture(a, folder + name + "_D.B", a->secondDc, &a->pressed);
  a->loadedName = name;
  PutText(kRequestedLayoutAt, kLayoutNameSize, name);
  if (LoadPicture(a, folder + kBrushImage + ".B", a->secondDc, &a->brush))
    a->secondDcOld = SelectObject(a->secondDc, a->brush.bitmap);
  a->keyboardDcOld = SelectObject(a->keyboardDc, a->keyboard.bitmap);
  // The layout text.
  a->archive = kit::Pkg_Open(a->archive, (folder + name + ".T").c_str(), "rb");
  if (!a->archive || a->archive->current < 0) return 0;
  std::string text(kLayoutTextMaxBytes, '\0');
  const int32_t n = kit::Pkg_Read(a->archive, nullptr, -1, text.data(), static_cast<int32_t>(text.size()));
  if (n < 0) return 0;
  text.resize(static_cast<size_t>(n));
  Layout parsed;
  if (!Ime_ParseLayout(text, &parsed)) return 0;
  a->layout = parsed;
  {
    // A new layout forgets what was being written, nothing else of the pen.
    std::lock_guard<std::mutex> g(a->penLock);
    a->pointCount = 0;
    a->candidateCount = 0;
    a->current = 0;
    std::fill(std::begin(a->candidates), std::end(a->candidates), 0);
    PublishPen(a);
  }
  LoadDictionary(a, a->layout.pen.dicPath);
  PublishLayout(a);
  return 1;
}

void LoadLayoutOrDefault(ImeApp* a, const std::string& name) {
  if (!LoadLayout(a, name)) LoadLayout(a, std::string());
}

RECT LayoutRect(const ImeApp* a) {
  if (a->keyboard.width <= 0 || a->keyboard.height <= 0) return RECT{0, 0, 10, 10};
  return RECT{a->layout.x, a->layout.y, a->layout.x + a->keyboard.width, a->layout.y + a->keyboard.height};
}

// The layout the dialog library asks for, when it is another.
void CheckLayout(ImeApp* a) {
  const std::string wanted = BlockText(kRequestedLayoutAt, kLayoutNameSize);
  if (wanted.empty() || wanted == a->loadedName) return;
  if (!Ime_ValidLayoutName(wanted) || !LoadLayout(a, wanted)) LoadLayout(a, std::string());
}

void SendChar(ImeApp* a, WCHAR c) {
  HWND target = a->target.load();
  if (!target || kit::LoadLeU32(a->block + At::kPenWindow) == 0) return;
  PostMessageW(target, WM_CHAR, c, 1);
  PostMessageW(target, WM_KEYDOWN, 0, 1);
}

void PressKey(ImeApp* a, int index) {
  if (index < 0 || index >= static_cast<int>(a->layout.keys.size())) return;
  const ImeKey key = a->layout.keys[static_cast<size_t>(index)];
  if (key.commandIndex >= 0) {
    const ImeCommand& c = a->layout.commands[static_cast<size_t>(key.commandIndex)];
    SendMessageW(a->window, kMessageCommandKey, static_cast<WPARAM>(c.first), c.second);
  } else if (key.switchIndex >= 0) {
    LoadLayoutOrDefault(a, kSwitchPrefix + a->layout.switches[static_cast<size_t>(key.switchIndex)].suffix);
    InvalidateRect(a->window, nullptr, FALSE);
  } else {
    SendChar(a, key.code);
  }
}

bool StrictlyInside(const RECT& r, POINT p) {
  return p.x > r.left && p.x < r.right && p.y > r.top && p.y < r.bottom;
}

// Copies a rectangle of the pressed-keys image to the window, or inverts it.
void ShowPressed(ImeApp* a, const RECT& r) {
  HDC dc = GetDC(a->window);
  if (a->pressed.bitmap) {
    HDC src = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(src, a->pressed.bitmap);
    BitBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, src, r.left, r.top, SRCCOPY);
    SelectObject(src, old);
    DeleteDC(src);
  } else {
    PatBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, DSTINVERT);
  }
  ReleaseDC(a->window, dc);
}

// Recognises what was written and sends the best candidate. Lock held.
void RecognizeAndSend(ImeApp* a) {
  a->current = 0;
  a->candidateCount = 0;
  hwr::Request request{hwr::kMaxCandidates, a->layout.pen.charsetAlc, a->work,
                       a->dictionary.empty() ? nullptr : a->dictionary.data(), a->dictionary.size()};
  const int n = hwr::Hwr_Recognize(a->points, 2 * a->pointCount + 2, &request, a->candidates);
  a->pointCount = 0;
  a->candidateCount = std::max(n, 0);
  PublishPen(a);  // no longer writing, the candidates there, before the character arrives
  if (a->candidateCount > 0) SendChar(a, a->candidates[0]);
}

// Lock held.
void EndCharacter(ImeApp* a) {
  const RECT& pad = a->layout.pen.rect;
  if (a->pointCount > 2 && pad.right > pad.left && pad.bottom > pad.top) {
    int16_t* last = a->points + 2 * (a->pointCount - 1);
    last[0] = -1;
    last[1] = 0;
    last[2] = -1;
    last[3] = -1;
    RecognizeAndSend(a);
  }
}

DWORD PenUpThread(void* context) {
  auto* a = static_cast<ImeApp*>(context);
  a->waitWord.store(kWaitSet);
  const int32_t wait = a->layout.pen.waitTime;
  for (int32_t elapsed = 0; wait > 0 && elapsed < wait && !a->stop.load();) {
    Sleep(kPenUpStepMs);
    elapsed += static_cast<int32_t>(kPenUpStepMs);
    if (a->waitWord.exchange(kWaitSet) == 0) elapsed = 0;  // the pen came back
  }
  {
    std::lock_guard<std::mutex> g(a->penLock);
    if (a->pointCount > 1 && a->pointCount < kMaxPoints && !a->stop.load()) EndCharacter(a);
    a->pointCount = 0;
    PublishPen(a);
    a->penUpRunning = false;  // last: the window thread may start another
  }
  InvalidateRect(a->window, nullptr, FALSE);
  return 0;
}

void StartPenUp(ImeApp* a) {
  {
    std::lock_guard<std::mutex> g(a->penLock);
    if (a->penUpRunning) return;
    a->penUpRunning = true;
  }
  if (a->penUpThread) {  // one that has ended (or is leaving its last lock)
    WaitForSingleObject(a->penUpThread, INFINITE);
    CloseHandle(a->penUpThread);
  }
  a->penUpThread = CreateThread(nullptr, 0, PenUpThread, a, CREATE_SUSPENDED, nullptr);
  if (!a->penUpThread) {
    std::lock_guard<std::mutex> g(a->penLock);
    a->penUpRunning = false;
    return;
  }
  SetThreadPriority(a->penUpThread, 2);
  ResumeThread(a->penUpThread);
}

// Lock held. Adds a point (or a stroke end) to the strokes.
void AddPoint(ImeApp* a, int16_t x, int16_t y) {
  if (a->pointCount >= kMaxPoints) return;
  a->points[2 * a->pointCount] = x;
  a->points[2 * a->pointCount + 1] = y;
  ++a->pointCount;
}

bool EndsStroke(const ImeApp* a) {
  return a->pointCount == 0 || a->points[2 * (a->pointCount - 1)] == -1;
}

void DrawStroke(ImeApp* a) {
  std::vector<POINT> line;
  for (int i = a->pointCount - 1; i >= 0 && a->points[2 * i] != -1; --i)
    line.push_back(POINT{a->points[2 * i], a->points[2 * i + 1]});
  if (line.size() < 2) return;
  HDC dc = GetDC(a->window);
  HPEN pen = CreatePen(PS_SOLID, a->layout.pen.width, a->layout.pen.color);
  HGDIOBJ old = SelectObject(dc, pen);
  Polyline(dc, line.data(), static_cast<int>(line.size()));
  SelectObject(dc, old);
  DeleteObject(pen);
  ReleaseDC(a->window, dc);
}

// The candidate cell under a point, -1 for none.
int CandidateAt(const ImeApp* a, POINT p) {
  const PenSettings& s = a->layout.pen;
  if (a->candidateCount <= 0 || s.hzCell.x <= 0 || s.hzCell.y <= 0 || s.hzSum.x <= 0 || s.hzSum.y <= 0 ||
      !StrictlyInside(s.hzRect, p))
    return -1;
  const int64_t dx = int64_t{p.x} - s.hzStart.x, dy = int64_t{p.y} - s.hzStart.y;
  if (dx < 0 || dy < 0) return -1;  // left of or above the grid
  const int64_t column = dx / s.hzCell.x, row = dy / s.hzCell.y;
  if (column >= s.hzSum.x || row >= s.hzSum.y) return -1;
  const int64_t index = row * s.hzSum.x + column;
  return index < a->candidateCount ? static_cast<int>(index) : -1;
}

void OnPenDown(ImeApp* a, POINT p) {
  SetCapture(a->window);
  a->waitWord.store(0);
  const int key = Ime_KeyAt(a->layout, p);
  if (key >= 0) {
    {
      std::lock_guard<std::mutex> g(a->penLock);
      a->pointCount = 0;
      PublishPen(a);
    }
    a->focus = key;
    Put32(At::kFocus, key);
    ShowPressed(a, a->layout.keys[static_cast<size_t>(key)].rect);
    PressKey(a, key);
    Sleep(kPressMs);
    InvalidateRect(a->window, nullptr, FALSE);
    return;
  }
  int tapped;
  {
    std::lock_guard<std::mutex> g(a->penLock);
    tapped = CandidateAt(a, p);
    if (tapped >= 0 && tapped == a->current) return;  // already the one sent
  }
  if (tapped >= 0) {
    const PenSettings& s = a->layout.pen;
    WCHAR chosen;
    {
      std::lock_guard<std::mutex> g(a->penLock);
      a->current = tapped;
      chosen = a->candidates[tapped];
      PublishPen(a);
    }
    const LONG x = s.hzStart.x + (tapped % s.hzSum.x) * s.hzCell.x;
    const LONG y = s.hzStart.y + (tapped / s.hzSum.x) * s.hzCell.y;
    ShowPressed(a, RECT{x, y, x + s.hzCell.x, y + s.hzCell.y});
    SendChar(a, 8);  // the candidate replaces the character sent before
    Sleep(kPressMs);
    InvalidateRect(a->window, nullptr, FALSE);
    SendChar(a, chosen);
    return;
  }
  if (!StrictlyInside(a->layout.pen.rect, p) || a->dictionary.empty()) return;
  bool first;
  {
    std::lock_guard<std::mutex> g(a->penLock);
    if (a->pointCount >= kPadPointsMax) return;
    first = a->pointCount == 0;
    if (!EndsStroke(a)) AddPoint(a, -1, 0);
    AddPoint(a, static_cast<int16_t>(p.x), static_cast<int16_t>(p.y));
    PublishPen(a);
  }
  if (first) ShowPressed(a, a->layout.pen.rect);  // the pad without the old ink
}

void OnPenMove(ImeApp* a, POINT p, bool down) {
  if (!down || !StrictlyInside(a->layout.pen.rect, p)) return;
  std::lock_guard<std::mutex> g(a->penLock);
  if (a->pointCount <= 0 || EndsStroke(a) || a->pointCount >= kMovePointsMax) return;
  const int16_t* last = a->points + 2 * (a->pointCount - 1);
  if (std::abs(p.x - last[0]) > a->layout.pen.minMoveX || std::abs(p.y - last[1]) > a->layout.pen.minMoveY) {
    AddPoint(a, static_cast<int16_t>(p.x), static_cast<int16_t>(p.y));
    a->waitWord.store(0);
    PublishPen(a);
  }
  DrawStroke(a);
}

void OnPenUp(ImeApp* a, POINT p) {
  a->waitWord.store(0);
  bool any;
  {
    std::lock_guard<std::mutex> g(a->penLock);
    any = a->pointCount > 0;
    if (any) {
      if (StrictlyInside(a->layout.pen.rect, p) && a->pointCount < kMovePointsMax && !EndsStroke(a))
        AddPoint(a, static_cast<int16_t>(p.x), static_cast<int16_t>(p.y));
      if (!EndsStroke(a) && a->pointCount < kMaxPoints) {
        AddPoint(a, -1, 0);
        if (a->pointCount < kMaxPoints) {
          a->points[2 * a->pointCount] = -1;
          a->points[2 * a->pointCount + 1] = -1;
        }
      }
      PublishPen(a);
    }
  }
  if (any) StartPenUp(a);
  ReleaseCapture();
}

void OnKey(ImeApp* a, WPARAM key) {
  const int count = static_cast<int>(a->layout.keys.size());
  if (count == 0) return;
  int focus = a->focus;
  if (key == VK_RETURN) {
    PressKey(a, focus);
  } else if (key == VK_LEFT) {
    --focus;
  } else if (key == VK_RIGHT) {
    ++focus;
  } else if (key == VK_UP || key == VK_DOWN) {
    const RECT r = a->layout.keys[static_cast<size_t>(std::clamp(focus, 0, count - 1))].rect;
    POINT p{(r.left + r.right) / 2, key == VK_UP ? r.top - 20 : r.bottom + 20};
    const RECT& first = a->layout.keys.front().rect;
    const RECT& last = a->layout.keys.back().rect;
    if (p.y < first.top) p.y = last.top + 10;
    else if (p.y > last.bottom) p.y = first.top + 10;
    focus = Ime_KeyAt(a->layout, p);
  } else {
    return;
  }
  if (focus < 0 || focus >= count) focus = count - 1;
  a->focus = focus;
  Put32(At::kFocus, focus);
  InvalidateRect(a->window, nullptr, FALSE);
}

void DrawCandidates(ImeApp* a, HDC dc) {
  const PenSettings& s = a->layout.pen;
  LOGFONTW font{};
  font.lfHeight = s.hzHeight;
  font.lfCharSet = s.hzCharSet;
  const std::u16string face = Wide(s.faceName);
  std::copy_n(face.begin(), std::min<size_t>(face.size(), 31), font.lfFaceName);
  HFONT f = CreateFontIndirectW(&font);
  HGDIOBJ old = SelectObject(dc, f);
  SetBkMode(dc, TRANSPARENT);
  std::lock_guard<std::mutex> g(a->penLock);
  const int cells = s.hzSum.x > 0 && s.hzSum.y > 0 ? s.hzSum.x * s.hzSum.y : 0;
  for (int i = 0; i < a->candidateCount && i < cells; ++i) {
    const LONG x = s.hzStart.x + (i % s.hzSum.x) * s.hzCell.x;
    const LONG y = s.hzStart.y + (i / s.hzSum.x) * s.hzCell.y;
    RECT cell{x, y, x + s.hzCell.x, y + s.hzCell.y};
    SetTextColor(dc, i == a->current ? s.hzCurColor : s.hzColor);
    const WCHAR text[2] = {a->candidates[i], 0};
    DrawTextW(dc, text, 1, &cell, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  }
  SelectObject(dc, old);
  DeleteObject(f);
}

void Paint(ImeApp* a) {
  CheckLayout(a);
  Put32(At::kPenWindow, static_cast<int64_t>(reinterpret_cast<uintptr_t>(a->window)));
  const RECT want = LayoutRect(a);
  RECT now;
  GetWindowRect(a->window, &now);
  if (std::memcmp(&now, &want, sizeof now) != 0)
    MoveWindow(a->window, want.left, want.top, want.right - want.left, want.bottom - want.top, FALSE);
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(a->window, &ps);
  const int w = want.right - want.left, h = want.bottom - want.top;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = w;
  info.bmiHeader.biHeight = -h;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 16;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HDC off = CreateCompatibleDC(dc);
  HBITMAP offBitmap = CreateDIBSection(off, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(off, offBitmap);
  if (a->keyboard.bitmap) BitBlt(off, 0, 0, w, h, a->keyboardDc, 0, 0, SRCCOPY);
  const RECT& pad = a->layout.pen.rect;
  if (pad.right > pad.left && pad.bottom > pad.top) DrawCandidates(a, off);
  if (a->layout.frameColour != kNoFrame && a->focus >= 0 &&
      a->focus < static_cast<int>(a->layout.keys.size())) {
    const RECT& r = a->layout.keys[static_cast<size_t>(a->focus)].rect;
    HPEN pen = CreatePen(PS_SOLID, 2, a->layout.frameColour);
    HGDIOBJ oldPen = SelectObject(off, pen);
    HGDIOBJ oldBrush = SelectObject(off, GetStockObject(NULL_BRUSH));
    Rectangle(off, r.left, r.top, r.right, r.bottom);
    SelectObject(off, oldBrush);
    SelectObject(off, oldPen);
    DeleteObject(pen);
  }
  BitBlt(dc, 0, 0, w, h, off, 0, 0, SRCCOPY);
  SelectObject(off, old);
  DeleteObject(offBitmap);
  DeleteDC(off);
  EndPaint(a->window, &ps);
}

POINT PointOf(LPARAM lp) { return POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)}; }

LRESULT WndProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  ImeApp* a = g_app;
  switch (m) {
    case WM_COMMAND:
      if (wp == kCommandEnd) PostMessageW(w, WM_DESTROY, 0, 0);
      else if (wp == kCommandAttach) a->target.store(reinterpret_cast<HWND>(lp));
      return 0;
    case WM_PAINT:
      Paint(a);
      return 0;
    case WM_SHOWWINDOW:
      // The platform tells showing by WM_SHOWWINDOW alone: shown, the window
      // goes on top of everything at the layout's place; hidden, it forgets
      // its edit window.
      if (wp) {
        const RECT r = LayoutRect(a);
        SetWindowLongW(w, GWL_EXSTYLE, WS_EX_NOACTIVATE | WS_EX_TOPMOST);
        SetWindowPos(w, HWND_TOPMOST, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOACTIVATE);
      } else {
        a->target.store(nullptr);
      }
      return 0;
    case WM_KEYDOWN:
      OnKey(a, wp);
      return 0;
    case WM_KEYUP:
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      if (m == WM_LBUTTONDOWN) OnPenDown(a, PointOf(lp));
      else OnPenUp(a, PointOf(lp));
      return 0;
    case WM_MOUSEMOVE:
      OnPenMove(a, PointOf(lp), (wp & MK_LBUTTON) != 0);
      return 0;
    case WM_LBUTTONUP:
      OnPenUp(a, PointOf(lp));
      return 0;
    case WM_CREATE:
      // What the dialog library sends, allowed before it can find the
      // window: the commands and the keys it forwards.
      for (UINT allowed : {static_cast<UINT>(WM_COMMAND), static_cast<UINT>(WM_KEYDOWN), static_cast<UINT>(WM_KEYUP)})
        ChangeWindowMessageFilterEx(w, allowed, MSGFLT_ALLOW, nullptr);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcW(w, m, wp, lp);
}

// The block: taken only by the one instance (its lock is held already).
void MapState(ImeApp* a) {
  a->mapping = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                  static_cast<DWORD>(kStateSize), kStateName);
  if (a->mapping) a->block = static_cast<uint8_t*>(MapViewOfFile(a->mapping, FILE_MAP_WRITE, 0, 0, kStateSize));
  if (!a->block) {
    if (a->mapping) CloseHandle(a->mapping);
    a->mapping = nullptr;
    a->localBlock.assign(kStateSize, 0);
    a->block = a->localBlock.data();
  }
  std::memset(a->block, 0, kStateSize);
}

void UnmapState(ImeApp* a) {
  if (a->mapping) {
    UnmapViewOfFile(a->block);
    CloseHandle(a->mapping);
  }
  a->block = nullptr;
  a->mapping = nullptr;
}

std::string ProgramFolder() {
  WCHAR path[512] = {};
  GetModuleFileNameW(nullptr, path, 512);
  std::u16string p(path);
  const size_t slash = p.find_last_of(u'\\');
  return Narrow(slash == std::u16string::npos ? std::u16string() : p.substr(0, slash + 1));
}

bool CreateImeWindow(ImeApp* a) {
  HDC screen = GetDC(nullptr);
  a->keyboardDc = CreateCompatibleDC(screen);
  a->secondDc = CreateCompatibleDC(screen);
  ReleaseDC(nullptr, screen);
  LoadLayout(a, std::string());
  const RECT r = LayoutRect(a);
  a->window = CreateWindowExW(0, kWindowClass, kWindowTitle, 0, r.left, r.top, r.right - r.left,
                              r.bottom - r.top, nullptr, reinterpret_cast<HMENU>(100), a->instance, nullptr);
  if (!a->window) return false;
  SetWindowLongW(a->window, GWL_EXSTYLE, WS_EX_NOACTIVATE | WS_EX_TOPMOST);
  SetWindowLongW(a->window, GWL_STYLE, 0);
  SetWindowTextW(a->window, kWindowTitle);
  return true;
}

void Release(ImeApp* a) {
  a->stop.store(1);
  if (a->penUpThread) {
    WaitForSingleObject(a->penUpThread, kPenUpThreadStopMs);
    CloseHandle(a->penUpThread);
  }
  if (a->keyboardDcOld) SelectObject(a->keyboardDc, a->keyboardDcOld);
  if (a->secondDcOld) SelectObject(a->secondDc, a->secondDcOld);
  a->keyboard.Free();
  a->pressed.Free();
  a->brush.Free();
  if (a->keyboardDc) DeleteDC(a->keyboardDc);
  if (a->secondDc) DeleteDC(a->secondDc);
  a->archive = kit::Pkg_Close(a->archive);
  UnmapState(a);
  if (a->instanceLock) CloseHandle(a->instanceLock);
}

}  // namespace

int ImeApp_Main(HINSTANCE instance) {
  // One instance: the lock is taken before the block is touched, so a
  // second start never zeroes the block of the one that runs.
  HANDLE lock = CreateMutexW(nullptr, FALSE, kInstanceLock);
  if (!lock || GetLastError() == ERROR_ALREADY_EXISTS) {
    if (lock) CloseHandle(lock);
    return 0;
  }
  WNDCLASSW known{};
  if (GetClassInfoW(instance, kWindowClass, &known)) {
    CloseHandle(lock);
    return 0;
  }
  auto* a = new ImeApp;
  g_app = a;
  a->instance = instance;
  a->instanceLock = lock;
  a->programFolder = ProgramFolder();
  MapState(a);
  WNDCLASSW c{};
  c.style = CS_IME | CS_GLOBALCLASS;
  c.lpfnWndProc = WndProc;
  c.hInstance = instance;
  c.lpszClassName = kWindowClass;
  int code = 0;
  if (RegisterClassW(&c) && CreateImeWindow(a)) {
    a->userData = new uint8_t[kUserDataBytes]();
    SetWindowLongW(a->window, GWL_USERDATA, reinterpret_cast<LONG_PTR>(a->userData));
    MSG msg{};
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
      if (msg.message == WM_DESTROY) {
        DestroyWindow(a->window);
        break;
      }
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    code = static_cast<int>(msg.wParam);
  }
  if (a->window && IsWindow(a->window)) DestroyWindow(a->window);
  delete[] a->userData;
  UnregisterClassW(kWindowClass, instance);
  Release(a);
  g_app = nullptr;
  delete a;
  return code;
}

}  // namespace ime
