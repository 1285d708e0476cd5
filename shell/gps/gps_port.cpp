#include "shell/gps/gps_port.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/dates.h"
#include "outside/inet/inet_api.h"
#include "platform/platform.h"
#include "shell/context/nav_core.h"
#include "shell/gps/gps_link.h"

namespace {

constexpr DWORD kInQueue = 512;
constexpr DWORD kOutQueue = 256;
constexpr DWORD kReaderEventMask = EV_RXCHAR | EV_CTS | EV_DSR | EV_RLSD | EV_RING;  // 0x139
constexpr DWORD kReaderWaitMs = 10;
constexpr DWORD kReaderPanelWaitMs = 200;
constexpr DWORD kReaderStopMs = 1000;
constexpr int32_t kSecondsPerWeek = 604800;
// The GPS epoch, 6 January 1980.
constexpr int32_t kEpochYear = 1980;
constexpr int32_t kEpochDay = 6;

HANDLE PortOf(const ShellSettings* s) { return reinterpret_cast<HANDLE>(s->portHandle); }

bool PortOpen(const ShellSettings* s) { return s->portHandle != -1; }

bool TakeBusy(int32_t* word, const int32_t* stop) {
  std::atomic_ref<int32_t> busy(*word);
  for (int32_t expected = 0; !busy.compare_exchange_weak(expected, 1); expected = 0) {
    if (stop && NavCore_Load(*stop)) return false;
    Sleep(kReaderWaitMs);
  }
  return true;
}

void ReleaseBusy(int32_t* word) { std::atomic_ref<int32_t>(*word).store(0); }

// The "JL" reader: what arrives goes into the free part of its buffer; the
// rest waits in the driver until the poll has taken some (nothing is thrown
// away, so no fix is lost however fast the line runs).
DWORD ReaderThread(void* param) {
  auto* c = static_cast<NavCoreContext*>(param);
  GpsLinkState* link = c->gpsLink;
  HANDLE port = PortOf(c->settings);
  while (!NavCore_Load(link->readerStop)) {
    DWORD events = 0;
    if (!WaitCommEvent(port, &events, nullptr)) {
      Sleep(kReaderWaitMs);
      continue;
    }
    if (!(events & EV_RXCHAR)) continue;
    OprtShared* panel = c->panel ? c->panel->shared : nullptr;
    while (panel && NavCore_Load(panel->pluginBusy) > 0 && !NavCore_Load(link->readerStop))
      Sleep(kReaderPanelWaitMs);
    if (!TakeBusy(&link->readerBusy, &link->readerStop)) break;
    DWORD errors = 0;
    COMSTAT stat{};
    ClearCommError(port, &errors, &stat);
    DWORD want = std::min<DWORD>(stat.cbInQue, kGpsReaderBufferSize - link->readerFill);
    while (want > 0) {
      DWORD got = 0;
      if (!ReadFile(port, link->readerBuffer + link->readerFill, want, &got, nullptr) || got == 0)
        break;
      // The fill is written atomically: the poll peeks at it without the word.
      NavCore_Store(link->readerFill, link->readerFill + static_cast<int32_t>(got));
      want -= got;
    }
    const bool full = link->readerFill == kGpsReaderBufferSize;
    ReleaseBusy(&link->readerBusy);
    if (full) Sleep(kReaderWaitMs);  // the poll makes room
  }
  NavCore_Store(link->readerStop, 0);
  return 0;
}

void StartReader(NavCoreContext* c) {
  GpsLinkState* link = c->gpsLink;
  link->readerBuffer = static_cast<char*>(std::malloc(kGpsReaderBufferSize));
  if (!link->readerBuffer) return;
  NavCore_Store(link->readerFill, 0);
  NavCore_Store(link->readerStop, 0);
  link->readerThread = CreateThread(nullptr, 0, ReaderThread, c, 0, nullptr);
  if (!link->readerThread) {
    std::free(link->readerBuffer);
    link->readerBuffer = nullptr;
  }
}

// The device a port name opens: the name less its kind's prefix.
const char* DeviceName(const char* portName) {
  switch (GpsLink_PortKind(portName)) {
    case kPortBluetooth:
    case kPortReader:
    case kPortInfrared: return portName + 2;
    default: return portName;
  }
}

int32_t OpenSerial(ShellSettings* s) {
  NavCoreContext* c = s->owner;
  const BaseApiRecord* base = c->base;
  const GpsPortKind kind = GpsLink_PortKind(s->portName);
  if (kind == kPortBus) return 0;
  char name[kPortNameSize + 1] = {};
  std::memcpy(name, s->portName, sizeof s->portName);
  const char* deviceName = DeviceName(name);
  const WCHAR* device = base->api->CodePage_AnsiToWideBuf(
      base->engine->codePage, deviceName, static_cast<int32_t>(std::strlen(deviceName)));  // slot 81
  if (!device || !device[0]) return 0;
  HANDLE port = CreateFileW(device, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  if (port == INVALID_HANDLE_VALUE) return 0;
  SetupComm(port, kInQueue, kOutQueue);
  DCB dcb{};
  dcb.DCBlength = sizeof dcb;
  bool ok = GetCommState(port, &dcb);
  if (ok && s->baudRate != 0) {
    dcb.BaudRate = static_cast<DWORD>(s->baudRate);
    dcb.ByteSize = 8;
    dcb.Parity = NOPARITY;
    dcb.StopBits = ONESTOPBIT;
    dcb.fBinary = 1;
    dcb.fParity = 0;
    ok = SetCommState(port, &dcb);
  }
  // Reads return at once with what is waiting.
  COMMTIMEOUTS timeouts{MAXDWORD, 0, 0, 0, 0};
  ok = ok && SetCommTimeouts(port, &timeouts);
  // A port that cannot be in infrared mode cannot hear an infrared
  // receiver: the open fails, and the next poll tries again.
  if (ok && kind == kPortInfrared) ok = EscapeCommFunction(port, SETIR);
  if (!ok) {
    CloseHandle(port);
    return 0;
  }
  s->portHandle = reinterpret_cast<intptr_t>(port);
  if (kind == kPortReader) {
    SetCommMask(port, kReaderEventMask);
    StartReader(c);
  }
  base->shared->gps->view = base->shared->view->mainView;
  PurgeComm(port, PURGE_RXCLEAR | PURGE_TXCLEAR);
  return 1;
}

// Days from 1 January of `year` to the date (month and day of the record).
int32_t DaysIntoYear(int32_t year, int32_t month, int32_t day) {
  int32_t days = day;
  for (int32_t m = 1; m < month; ++m) days += Date_DaysInMonth(year, m);
  return days;
}

}  // namespace

GpsPortKind GpsLink_PortKind(const char* portName) {
  if (std::strncmp(portName, "BusGPS", 6) == 0) return kPortBus;
  if (std::strncmp(portName, "BT", 2) == 0) return kPortBluetooth;
  if (std::strncmp(portName, "JL", 2) == 0) return kPortReader;
  if (std::strncmp(portName, "Ir", 2) == 0) return kPortInfrared;
  return kPortPlain;
}

int32_t GpsLink_OpenPort(ShellSettings* s) {
  if (std::strncmp(s->sourceName, kGpsSourceNetwork, sizeof kGpsSourceNetwork) == 0) {
    // The link library listens where the baud-rate field says (a port
    // number, 16 bits).
    auto* link = static_cast<InetLinkTable*>(s->owner->state->linkTable);
    if (!link || !link->open) return 0;
    if (link->close) link->close();
    return link->open(s->portName, static_cast<uint16_t>(s->baudRate)) ? 1 : 0;
  }
  if (PortOpen(s)) {
    GpsLink_ClosePort(s);
    return 1;
  }
  return OpenSerial(s);
}

int32_t GpsLink_ClosePort(ShellSettings* s) {
  if (std::strncmp(s->sourceName, kGpsSourceNetwork, sizeof kGpsSourceNetwork) == 0) {
    auto* link = static_cast<InetLinkTable*>(s->owner->state->linkTable);
    if (link && link->close) link->close();
    return 1;
  }
  if (!PortOpen(s)) return 1;
  GpsLink_StopReader(s);
  CloseHandle(PortOf(s));
  s->portHandle = -1;
  return 1;
}

int32_t GpsLink_ReadPort(ShellSettings* s, char* target, int32_t maximum, bool first) {
  if (!PortOpen(s) || maximum <= 0) return 0;
  HANDLE port = PortOf(s);
  DWORD got = 0;
  switch (GpsLink_PortKind(s->portName)) {
    case kPortBus: return 0;
    case kPortReader: return GpsLink_ReadBuffered(s->owner->gpsLink, target, std::min(maximum, kGpsChunk));
    case kPortBluetooth:
      if (!ReadFile(port, target, static_cast<DWORD>(std::min(maximum, kGpsChunk)), &got, nullptr)) return 0;
      return static_cast<int32_t>(got);
    default: {
      DWORD errors = 0;
      COMSTAT stat{};
      if (!ClearCommError(port, &errors, &stat)) return 0;
      if (stat.cbInQue == 0 || (first && stat.cbInQue < kGpsPolledMinimum)) return 0;
      // Only what fits: the rest waits in the driver for the next read.
      DWORD want = std::min<DWORD>(stat.cbInQue, static_cast<DWORD>(maximum));
      if (!ReadFile(port, target, want, &got, nullptr)) return 0;
      return static_cast<int32_t>(got);
    }
  }
}

int32_t GpsLink_ReadBuffered(GpsLinkState* link, char* target, int32_t maximum) {
  if (!link || !target || maximum <= 0 || !link->readerBuffer ||
      NavCore_Load(link->readerFill) == 0)
    return 0;
  TakeBusy(&link->readerBusy, nullptr);
  int32_t n = std::min(maximum, link->readerFill);
  std::memcpy(target, link->readerBuffer, static_cast<size_t>(n));
  const int32_t left = link->readerFill - n;
  std::memmove(link->readerBuffer, link->readerBuffer + n, static_cast<size_t>(left));
  NavCore_Store(link->readerFill, left);
  ReleaseBusy(&link->readerBusy);
  return n;
}

void GpsLink_StopReader(ShellSettings* s) {
  GpsLinkState* link = s->owner->gpsLink;
  if (!link || !link->readerThread) return;
  NavCore_Store(link->readerStop, 1);
  SetCommMask(PortOf(s), 0);  // wakes its wait for an event
  Platform_StopThread(link->readerThread, &link->readerStop, kReaderStopMs);
  CloseHandle(link->readerThread);
  link->readerThread = nullptr;
  NavCore_Store(link->readerStop, 0);
  std::free(link->readerBuffer);
  link->readerBuffer = nullptr;
  NavCore_Store(link->readerFill, 0);
}

int32_t GpsLink_WeekTow(const SYSTEMTIME* t, int32_t* timeOfWeek, int32_t* week) {
  const int32_t year = t->wYear;
  if (year < kEpochYear || t->wMonth < 1 || t->wMonth > 12 || t->wDay < 1 ||
      (year == kEpochYear && t->wMonth == 1 && t->wDay < kEpochDay))
    return 0;
  int64_t days = 0;
  for (int32_t y = kEpochYear; y < year; ++y) days += Date_IsLeapYear(y) ? 366 : 365;
  days += DaysIntoYear(year, t->wMonth, t->wDay) - kEpochDay;
  const int64_t seconds = ((days * 24 + t->wHour) * 60 + t->wMinute) * 60 + t->wSecond;
  *week = static_cast<int32_t>(seconds / kSecondsPerWeek);
  *timeOfWeek = static_cast<int32_t>(seconds % kSecondsPerWeek);
  return 1;
}

int32_t GpsLink_SirfSentence(char* out, int32_t capacity, double lat, double lon,
                             int32_t timeOfWeek, int32_t week) {
  char body[kSirfSentenceSize];
  int n = std::snprintf(body, sizeof body, "$PSRF104,%.5f,%.5f,0,96000,%d,%d,12,1", lat, lon,
                        timeOfWeek, week);
  if (n <= 0 || n >= static_cast<int>(sizeof body)) return 0;
  uint8_t sum = 0;
  for (int i = 1; i < n; ++i) sum ^= static_cast<uint8_t>(body[i]);
  int m = std::snprintf(out, static_cast<size_t>(capacity), "%s*%02X\r\n", body, sum);
  return m > 0 && m < capacity ? m : 0;
}

int32_t GpsLink_SirfStart(ShellSettings* s) {
  if (!PortOpen(s) || GpsLink_PortKind(s->portName) == kPortBus) return 0;
  const SharedBlocks* shared = s->owner->base->shared;
  SYSTEMTIME utc = shared->gps->utcTime;
  int32_t tow = 0, week = 0;
  if (!GpsLink_WeekTow(&utc, &tow, &week)) {
    GetSystemTime(&utc);
    if (!GpsLink_WeekTow(&utc, &tow, &week)) return 0;
  }
  char sentence[kSirfSentenceSize + 8];
  int32_t n = GpsLink_SirfSentence(sentence, sizeof sentence, shared->view->centreLat,
                                   shared->view->centreLon, tow, week);
  DWORD written = 0;
  return n > 0 && WriteFile(PortOf(s), sentence, static_cast<DWORD>(n), &written, nullptr) &&
                 written == static_cast<DWORD>(n)
             ? 1
             : 0;
}
