// Roavel_Inet_A_Dll, the network link the navigator binds by file name when
// its GPS source is "QX_NET_01": a partner program on the same machine
// connects over TCP and feeds NMEA sentences of any talker (positions, other
// vehicles, panel commands, stop lists); the navigator answers over the
// same connection. The library is no part of the system: the shell uses
// only the table below, which the data export g_Roavel_Inet_Func is.
//
// The library here listens on 127.0.0.1 only, whatever the port name says:
// the link drives the panel, so it is never offered beyond this machine.
// The port number is the port line's baud-rate field (16 bits). One partner
// at a time; a new one waits until the first leaves. A partner whose last
// 64 KB held no sentence start ("$") is dropped as if it had left. A
// partner that sends faster than the navigator reads has its backlog
// skipped: past 16 KB waiting, only the newest bytes that fit the buffer
// are read.
//
// Threads: receive runs on the shell's worker thread (the GPS poll); send
// comes from the worker, the navigation threads and the window thread. One
// lock inside keeps the sockets to one caller at a time; the state word is
// atomic.
#pragma once

#include <cstdint>

#include "platform/win_types.h"

// The receive buffer's capacity as the shell hands it (its GPS poll's
// buffer): receive never lets the fill pass it.
inline constexpr int32_t kInetReceiveCapacity = 2000;
// States of the state word.
inline constexpr int32_t kInetClosed = 0;
inline constexpr int32_t kInetPartner = 1;    // a partner is connected: notices go out
inline constexpr int32_t kInetListening = 2;  // open, no partner yet

// Appends what arrived at buffer + *fill, at most kInetReceiveCapacity -
// *fill bytes; the bytes appended (0 none), or -1 when the link is closed or
// the partner left. The caller raises *fill itself.
typedef int32_t (*InetReceiveFn)(char* buffer, const int32_t* fill);
// Sends `length` bytes to the partner; the bytes sent, or -1.
typedef int32_t (*InetSendFn)(const char* text, int32_t length);
// Closes what is open, then listens on 127.0.0.1 at `port`; 1, or 0 when the
// port cannot be taken. The port name is kept for the log only.
typedef int32_t (*InetOpenFn)(const char* portName, uint16_t port);
typedef int32_t (*InetCloseFn)();
// Once, while the navigator reads its configuration: 1.
typedef int32_t (*InetStartFn)();

struct InetLinkTable {
  HMODULE module;  // written by the shell when it binds the library
  InetReceiveFn receive;
  InetSendFn send;
  InetOpenFn open;
  InetCloseFn close;
  InetStartFn start;
  int32_t state;  // kInetPartner while a partner is connected; read atomically
};
