// The GPS link's sources: the port line's port name chooses the kind.
//   a device name ("COM1:")  polled: what the driver holds, once 11 bytes wait
//   "BT" + device            a plain read of what is there
//   "JL" + device            a reader thread fills a 4,096-byte buffer the poll takes from
//   "Ir" + device            polled, the port switched to infrared mode
//   "BusGPS"                 no port: fixes come from a plug-in's hook
// Ports open 8N1, raw, at the configured baud (0 keeps the port's own), and
// reads return at once with what is waiting, so the worker never blocks.
// Also here: the SiRF start sentence "$PSRF104" and the GPS week it carries.
//
// Threads: open, close and reads on the worker (open also once at start-up
// on the window thread, before the worker runs); the "JL" reader thread
// shares its buffer with the worker's reads under GpsLinkState::readerBusy,
// an atomic test-and-set word, and ends on readerStop (the mask change wakes
// its wait for a port event).
#pragma once

#include <cstdint>

#include "platform/win_types.h"

struct GpsLinkState;
struct NavCoreContext;
struct ShellSettings;

enum GpsPortKind : int32_t { kPortPlain, kPortBluetooth, kPortReader, kPortInfrared, kPortBus };

// Bytes that must wait at a polled port before it is read.
inline constexpr DWORD kGpsPolledMinimum = 11;
// Bytes a Bluetooth or reader-thread read takes at a time.
inline constexpr int32_t kGpsChunk = 512;
// The SiRF start sentence's fixed fields: altitude 0, clock offset 96000,
// 12 channels, reset configuration 1.
inline constexpr int32_t kSirfSentenceSize = 96;

GpsPortKind GpsLink_PortKind(const char* portName);

// Opens the source, or closes it when it is open (the next poll opens it
// again). 1 on success, 0 on failure (the handle stays -1).
int32_t GpsLink_OpenPort(ShellSettings* settings);
// Closes the source (the reader thread first): 1.
int32_t GpsLink_ClosePort(ShellSettings* settings);
// Reads into `target` at most `maximum` bytes from the open serial source;
// `first` is the poll's first read (a polled port then asks for 11 waiting
// bytes). Returns the bytes read, 0 on a read error.
int32_t GpsLink_ReadPort(ShellSettings* settings, char* target, int32_t maximum, bool first);
// Takes up to `maximum` bytes the "JL" reader holds into `target`.
int32_t GpsLink_ReadBuffered(GpsLinkState* link, char* target, int32_t maximum);
void GpsLink_StopReader(ShellSettings* settings);

// The GPS week and time of week (seconds) of a UTC time; 1. A date before
// the GPS epoch (1980-01-06), an empty one included, gives 0 and leaves the
// outputs alone.
int32_t GpsLink_WeekTow(const SYSTEMTIME* utc, int32_t* timeOfWeek, int32_t* week);
// "$PSRF104,lat,lon,0,96000,tow,week,12,1*hh\r\n" into `out`; its length.
int32_t GpsLink_SirfSentence(char* out, int32_t capacity, double lat, double lon,
                             int32_t timeOfWeek, int32_t week);
// Sends the start sentence for the view centre and the record's UTC time
// (the system's UTC time when the record holds no date): 0 when no serial
// port is open or the write fails, else 1.
int32_t GpsLink_SirfStart(ShellSettings* settings);
