// The GPS link: the worker's poll step every 300 ms. It reads what the
// configured source delivered (the host's reader function, a serial port of
// one of the kinds in gps_port.h, or nothing for "BusGPS"), cuts NMEA
// sentences out of the bytes for the core's parsers (nmea_scanner.h),
// converts a valid fix to the map datum (gps_datum.h), plays the clips of a
// fix gained or lost, shows "NO SIGNAL" when the source goes quiet, reopens
// a source silent for 36 polls and copies each fresh record, and each
// change of its satellite table, into "ShareGpsData".
//
// Threads: the poll runs on the shell's worker thread only; the "JL" reader
// thread shares its own buffer with the poll under an atomic busy word
// (gps_port.h). The core's parsers write the GPS record on the worker while
// other threads read it without a lock, as on the device.
#pragma once

#include <cstdint>

#include "core/base_api.h"
#include "platform/win_types.h"

struct NavCoreContext;

inline constexpr int32_t kGpsBufferSize = 2000;
inline constexpr int32_t kGpsSatelliteSlots = 36;
inline constexpr int32_t kGpsReaderBufferSize = 4096;
// Polls in a row without new data before "NO SIGNAL", and before the source
// is closed (the next poll opens it again).
inline constexpr int32_t kGpsNoSignalPolls = 12;
inline constexpr int32_t kGpsReopenPolls = 36;
// The fix-change counter's value at which a clip plays.
inline constexpr int32_t kGpsFixClipCount = 6;

// The poll's state, one a process (NavCoreContext::gpsLink).
struct GpsLinkState {
  char buffer[kGpsBufferSize + 1];  // NUL-terminated
  int32_t fill;
  int32_t emptyPolls;
  int32_t fixChange;  // 0, +-2 to +-5, briefly +-6
  char lastStatus;    // 'V' at start
  int32_t satelliteAge[kGpsSatelliteSlots];  // polls since each slot was reported
  int32_t noSatellitePolls;
  int32_t datumFirstCall;  // 1 once the host's datum function took its first call
  GpsRecord scratch;       // the satellites of one scan
  // The "JL" reader.
  char* readerBuffer;  // kGpsReaderBufferSize bytes while the reader runs
  int32_t readerFill;
  int32_t readerBusy;  // atomic test-and-set
  int32_t readerStop;
  HANDLE readerThread;
  // Beyond the device's record: bytes taken from the source and sentences
  // dispatched since start (the link's throughput figures).
  int64_t bytesRead;
  int64_t sentences;
};

GpsLinkState* GpsLink_Create();
void GpsLink_Free(GpsLinkState* link);

// One poll step: 0 without a main view or an open current map, else 1;
// *newData (may be null) says whether this poll brought new GPS data.
int32_t GpsLink_Poll(NavCoreContext* context, int32_t* newData);
