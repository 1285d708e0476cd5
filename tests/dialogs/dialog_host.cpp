/*
 * Sets up a working dialog environment inside the test process and takes it down again. The
 * constructor fills a device folder, starts the core on it, creates the windows, binds the query
 * engine to one cursor and then loads the dialog library, because each step uses what the earlier
 * ones left. The second constructor adds a map package on top and waits for it to open. The
 * callbacks handed to the library reach the current host through one global pointer, so the code
 * expects one live host at a time. The destructor undoes the steps with the dialog library first
 * and the core library last.
 */
#include "tests/dialogs/dialog_host.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>

#include <unistd.h>

#include "kit/font_engine.h"
#include "platform/platform.h"
#include "shell/query/query_engine.h"
#include "tools/lib/pinyin_writer.h"
#include "tools/lib/text_codes.h"

namespace test {

namespace {

constexpr char kFont[] = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";
constexpr UINT_PTR kTimerId = 1;
constexpr UINT kTimerMs = 30;
// The host the static callbacks write to. The constructor sets it before anything can call back,
// and the destructor clears it as its last step.
DialogHost* g_host = nullptr;

// The input method's shared block and the other named objects of this
// program live in a namespace of its own (its children, the input method,
// inherit it): a test that marks the user writing must not stop the
// searches of another test program running beside it.
const bool g_ownNamespace = [] {
  // The process id keeps programs running side by side apart, for example "dialogs1234". The last
  // argument 0 leaves a value already in the environment alone, and setenv reports success in that
  // case too.
  const std::string name = "dialogs" + std::to_string(getpid());
  return setenv("ROAVEL_OBJECT_NAMESPACE", name.c_str(), 0) == 0;
}();

}  // namespace

// A friend of DialogHost, so that the window procedure can read the private timer switch and
// dialog handle. The library takes plain function pointers, hence static members.
struct DialogHostCallbacks {
  static int32_t Speak(void*, int32_t, int32_t, const char* text, int32_t) {
    // Stores a copy, so the entry does not depend on the caller's buffer. A null text is left out
    // but still answered with 1.
    if (g_host && text) g_host->spoken.emplace_back(text);
    return 1;
  }
  static int32_t End(int32_t result, int32_t code) {
    if (g_host) g_host->ends.push_back({result, code});
    return 1;
  }
  static int32_t Draw(int32_t, HDC, void*, intptr_t, intptr_t) {
    if (g_host) ++g_host->drawHooks;
    return -1;
  }
  static LRESULT MapProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    // The timer starts before the dialog library is loaded, so the handle is checked as well as
    // the switch. With either missing, the tick goes to the default procedure and is not counted.
    if (m == WM_TIMER && g_host && g_host->timerCalls_ && g_host->handle_) {
      ++g_host->timerCallsMade;
      g_host->handle_->ops->MsgDlgA_OnTimer(0, 0, 0, 0);
      return 0;
    }
    return DefWindowProcW(w, m, wp, lp);
  }
};

tools::MapListModel TestPlaces(int extra) {
  tools::MapListModel m;
  m.tree.push_back({tools::GbkOf(u"中国"),
                    {{tools::GbkOf(u"清河市"), {{"00000002", 1}, {"00000003", 2}}}}});
  auto place = [&](const char16_t* name, const char* code, uint8_t rank, float lon, float lat) {
    tools::MapListPlace p;
    p.name = tools::GbkOf(name);
    p.code = code;
    p.mapId = 1;
    p.rank = rank;
    // Numbers the places in the order they are added, starting at 0, so moving a call below
    // changes the order values.
    p.order = static_cast<uint16_t>(m.places.size());
    p.lon = lon;
    p.lat = lat;
    m.places.push_back(p);
  };
  place(u"清河市", "434000", 3, 112.30f, 30.00f);
  place(u"老城区", "434001", 4, 112.29f, 30.00f);
  place(u"城东区", "434002", 4, 112.36f, 30.00f);
  place(u"城西区", "434003", 4, 112.24f, 30.00f);
  place(u"江北区", "434004", 4, 112.30f, 30.04f);
  place(u"城南区", "434005", 4, 112.29f, 29.97f);
  place(u"高新区", "434006", 4, 112.39f, 30.00f);
  // Extra places lie on one latitude, 0.001 degrees apart: number 10 is at longitude 112.31. They
  // have a rank of their own, 5, below the city's 3 and the districts' 4.
  for (int i = 0; i < extra; ++i)
    place((u"城北" + tools::Utf16Of(std::to_string(i)) + u"村").c_str(), "", 5, 112.30f + 0.001f * i, 30.05f);
  return m;
}

DialogHost::DialogHost(const SkinOptions& skin, const tools::MapListModel* places) {
  g_host = this;
  Platform_SetScreenSize(800, 480);
  // Creates Storage along with Map, so the font file written there below has its folder too.
  std::filesystem::create_directories(root_.Host("Storage/Map"));
  WriteSkin(root_.Host("Storage/Skin1"), skin);
  const tools::MapListModel model = places ? *places : TestPlaces();
  WriteHostFile(root_.Host("Storage/Map/MapList.Dat"), tools::MapList_Build(model, {}));
  WriteHostFile(root_.Host("Storage/font.ttc"), ReadHostFile(kFont));

  coreModule_ = LoadLibraryW(u"RoavelBaseDll.dll");
  auto loadCore = coreModule_ ? reinterpret_cast<LoadRoavelBaseFn>(GetProcAddress(coreModule_, "Load_RoavelBase")) : nullptr;
  core_ = loadCore ? loadCore() : nullptr;
  if (!core_) throw std::runtime_error("the core does not load");
  core_->module = core_->shared->module = coreModule_;
  DrawState* draw = core_->shared->draw;
  // The back buffer has the size of the screen and of both windows, and it is set before the
  // engine starts.
  draw->backWidth = 800;
  draw->backHeight = 480;
  core_->api->MapEngine_Start(core_->engine);
  std::strcpy(draw->skinFolder, "Skin1\\");
  MapCatalog* catalog = core_->shared->catalog;
  std::strcpy(catalog->installDir, "\\Storage\\");
  std::strcpy(catalog->startMarkerDir, "\\Storage\\");
  std::strcpy(catalog->mapDir, "\\Storage\\Map\\");
  // The favourites' file in this host's own folder, as the shell names it
  // (the list's own default is a bare name, the folder the tests run from).
  std::strcpy(core_->shared->pointList->path, "\\Storage\\FriendMap");
  // Matches the mapId of 1 that TestPlaces gives its places.
  catalog->currentIndex = 1;
  auto* font = kit::Font_Open("\\Storage\\font.ttc");
  // This host owns the font and the draw state only borrows it. The pointer is kept here for the
  // hand-over after the second engine start and for closing.
  fontEngine_ = font;
  draw->fontEngine = font;

  // A window class can be registered once per process under a name, while many hosts may be built
  // in turn, so the static runs this for the first one only.
  static const bool registered = [] {
    WNDCLASSW c{};
    c.lpfnWndProc = DialogHostCallbacks::MapProc;
    c.lpszClassName = u"DialogTestMap";
    c.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    return RegisterClassW(&c) != 0;
  }();
  (void)registered;
  main_ = CreateWindowExW(0, u"DialogTestMap", u"main", WS_POPUP | WS_VISIBLE, 0, 0, 800, 480, nullptr,
                          nullptr, nullptr, nullptr);
  map_ = CreateWindowExW(0, u"DialogTestMap", u"map", WS_CHILD | WS_VISIBLE, 0, 0, 800, 480, main_,
                         nullptr, nullptr, nullptr);
  core_->shared->view->mapWindow = map_;
  SetFocus(main_);
  SetTimer(map_, kTimerId, kTimerMs, nullptr);

  QueryEngine_Bind(core_->engine);
  QueryKey_Reset(&currentPlace_.key);
  // The engine and the host record below both get the address of this member, so the host must
  // stay in place while it is bound. The destructor withdraws it.
  QueryEngine_SetCurrentPlace(&currentPlace_);

  dialogModule_ = LoadLibraryW(u"RoavelMsgDlg_A_Dll");
  auto load = dialogModule_ ? reinterpret_cast<LoadRoavelMsgDlgAFn>(GetProcAddress(dialogModule_, "Load_RoavelMsgDlg_A")) : nullptr;
  handle_ = load ? load(core_, reinterpret_cast<HINSTANCE>(dialogModule_)) : nullptr;
  if (!handle_) throw std::runtime_error("the dialog library does not load");
  MsgDlgHostContext* h = handle_->host;
  h->module = dialogModule_;
  h->speak = DialogHostCallbacks::Speak;
  h->mapListOpen = Query_Open;
  h->mapListClose = Query_Close;
  h->mapListSelect = Query_LocateCurrent;
  h->mapListEnumerate = Query_Run;
  h->mapListFindCode = Query_SeekIndex;
  h->currentMap = &currentPlace_;
  h->onDialogEnd = DialogHostCallbacks::End;
  h->drawHook = DialogHostCallbacks::Draw;
  Query_LocateCurrent(nullptr, &currentPlace_);
}

const std::string& DemoCity() {
  static const std::string path =
#ifdef ROAVEL_DEMO_PACKAGE
      ROAVEL_DEMO_PACKAGE;
#else
      "";
#endif
  return path;
}

std::string TestPinyinTable() {
  static const char kReadings[] =
      "U+5317\tkMandarin\tběi\n"
      "U+4E2D\tkMandarin\tzhōng\n"
      "U+5C71\tkMandarin\tshān\n"
      "U+8DEF\tkMandarin\tlù\n"
      "U+4EBA\tkMandarin\trén\n"
      "U+6C11\tkMandarin\tmín\n"
      "U+5927\tkMandarin\tdà\n"
      "U+9053\tkMandarin\tdào\n"
      "U+8857\tkMandarin\tjiē\n"
      "U+897F\tkMandarin\txī\n"
      "U+4E1C\tkMandarin\tdōng\n"
      "U+5357\tkMandarin\tnán\n"
      "U+89E3\tkMandarin\tjiě\n"
      "U+653E\tkMandarin\tfàng\n";
  return tools::PinyinTableBytes(tools::ParseUnihanReadings(kReadings));
}

// Once the delegated constructor has finished, the object counts as built, so a throw from OpenMap
// still runs the destructor and releases the libraries and windows. The index is stored first
// because OpenMap reads it.
DialogHost::DialogHost(const std::string& mapPackage, const SkinOptions& skin, int32_t mapIndex) : DialogHost(skin, nullptr) {
  mapIndex_ = mapIndex;
  OpenMap(mapPackage);
}

void DialogHost::OpenMap(const std::string& mapPackage) {
  // The target is made absolute because a relative one would be resolved from the link's own
  // folder, not from the working directory.
  std::filesystem::create_symlink(std::filesystem::absolute(mapPackage),
                                  root_.Host("Storage/Map/ROAVEL_MAP_A_2.PKG"));
  WriteHostFile(root_.Host("Storage/Map/GB_PY_2.DAT"), TestPinyinTable());
  MapCatalog* catalog = core_->shared->catalog;
  core_->api->MapEngine_SetDataDir(core_->engine, catalog->mapDir);
  core_->api->MapEngine_Start(core_->engine);
  // Given again after the second engine start, so the draw state holds the font whatever that
  // start did to it.
  core_->shared->draw->fontEngine = static_cast<kit::FontEngine*>(fontEngine_);
  core_->api->NavEngine_Start(core_->nav);
  // The worker opens the map: its handle is read whole.
  auto opened = [catalog] {
    MapHandle map = std::atomic_ref<MapHandle>(catalog->currentMap).load();
    return map && *map;
  };
  // At most 400 polls of 25 ms, about 10 seconds of sleep. At every twentieth poll, first after 19
  // sleeps (475 ms), the index is stored again and a reload requested.
  for (int i = 0; i < 400 && !opened(); ++i) {
    if (i % 20 == 19) {
      std::atomic_ref<int32_t>(catalog->currentIndex).store(mapIndex_);
      core_->api->Region_Reload(core_->nav);
    }
    Sleep(25);
  }
  if (!opened()) throw std::runtime_error("the map does not open");
}

DialogHost::~DialogHost() {
  if (handle_) {
    auto exit = reinterpret_cast<ExitRoavelMsgDlgAFn>(GetProcAddress(dialogModule_, "Exit_RoavelMsgDlg_A"));
    exit(handle_);
  }
  if (dialogModule_) FreeLibrary(dialogModule_);
  QueryEngine_SetCurrentPlace(nullptr);
  QueryEngine_Bind(nullptr);
  if (map_) KillTimer(map_, kTimerId);
  // Destroys the map window too, as its child.
  if (main_) DestroyWindow(main_);
  if (core_) {
    // The core lets go of the font before it exits, and the font is closed only after that.
    core_->shared->draw->fontEngine = nullptr;
    auto exit = reinterpret_cast<ExitRoavelBaseFn>(GetProcAddress(coreModule_, "Exit_RoavelBase"));
    exit();
  }
  kit::Font_Close(static_cast<kit::FontEngine*>(fontEngine_));
  if (coreModule_) FreeLibrary(coreModule_);
  g_host = nullptr;
}

void DialogHost::Tick(ModalDriver& driver, int times) {
  for (int i = 0; i < times; ++i) {
    // Settling after each call lets the window thread finish one tick before the next is made.
    handle_->ops->MsgDlgA_OnTimer(0, 0, 0, 0);
    driver.Settle();
  }
}

int32_t DialogHost::DoModal(int32_t code, const std::function<void(ModalDriver&)>& drive) {
  ModalDriver driver;
  // Both lambdas capture by reference and are valid only during this call. Each dialog gets a
  // fresh driver.
  return driver.Run([&] { return handle_->ops->MsgDlgA_DoModal(handle_, code); },
                    [&] { drive(driver); });
}

void UseOwnObjectNamespace() {
  const char* own = std::getenv("ROAVEL_OBJECT_NAMESPACE");
  Platform_SetObjectNamespace(own ? own : "");
}

std::u16string DialogEditText(HWND dialog) {
  // Looks at direct children only, in sibling order, and stops at the first match.
  for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
    if (GetWindowLongW(c, GWL_ID) == 1001) {
      // Room for 127 characters and the terminator; longer text is cut.
      WCHAR text[128] = {};
      GetWindowTextW(c, text, 128);
      return text;
    }
  return u"<none>";
}

}  // namespace test
