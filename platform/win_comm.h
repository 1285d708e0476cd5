// Serial ports: "COMn:" opened with CreateFileW is the host serial device
// (or pseudo-terminal) a setting names; its line settings (DCB) and time-outs
// go over termios, and the communication events, queue state and purges over
// the device's own calls. What a Linux serial device cannot do (infrared
// mode) fails with ERROR_NOT_SUPPORTED, never pretends.
//
// Threads: a port may be read by one thread while another waits on its
// events or changes its mask; SetCommMask wakes a thread blocked in
// WaitCommEvent (it returns with an empty event mask), so a reader thread can
// always be stopped.
#pragma once

#include "platform/win_types.h"

// Line settings. The bit fields keep the device's layout.
struct DCB {
  DWORD DCBlength;
  DWORD BaudRate;
  DWORD fBinary : 1;
  DWORD fParity : 1;
  DWORD fOutxCtsFlow : 1;
  DWORD fOutxDsrFlow : 1;
  DWORD fDtrControl : 2;
  DWORD fDsrSensitivity : 1;
  DWORD fTXContinueOnXoff : 1;
  DWORD fOutX : 1;
  DWORD fInX : 1;
  DWORD fErrorChar : 1;
  DWORD fNull : 1;
  DWORD fRtsControl : 2;
  DWORD fAbortOnError : 1;
  DWORD fDummy2 : 17;
  WORD wReserved;
  WORD XonLim;
  WORD XoffLim;
  BYTE ByteSize;
  BYTE Parity;
  BYTE StopBits;
  char XonChar;
  char XoffChar;
  char ErrorChar;
  char EofChar;
  char EvtChar;
  WORD wReserved1;
};
static_assert(sizeof(DCB) == 28);

struct COMMTIMEOUTS {
  DWORD ReadIntervalTimeout;
  DWORD ReadTotalTimeoutMultiplier;
  DWORD ReadTotalTimeoutConstant;
  DWORD WriteTotalTimeoutMultiplier;
  DWORD WriteTotalTimeoutConstant;
};
static_assert(sizeof(COMMTIMEOUTS) == 20);

struct COMSTAT {
  DWORD flags;  // fCtsHold .. fTxim bits, always 0 here
  DWORD cbInQue;
  DWORD cbOutQue;
};
static_assert(sizeof(COMSTAT) == 12);

#define MAXDWORD 0xFFFFFFFFu

#define NOPARITY 0
#define ODDPARITY 1
#define EVENPARITY 2
#define MARKPARITY 3
#define SPACEPARITY 4
#define ONESTOPBIT 0
#define ONE5STOPBITS 1
#define TWOSTOPBITS 2
#define DTR_CONTROL_DISABLE 0
#define DTR_CONTROL_ENABLE 1
#define DTR_CONTROL_HANDSHAKE 2
#define RTS_CONTROL_DISABLE 0
#define RTS_CONTROL_ENABLE 1
#define RTS_CONTROL_HANDSHAKE 2

// Communication events.
#define EV_RXCHAR 0x0001u
#define EV_RXFLAG 0x0002u
#define EV_TXEMPTY 0x0004u
#define EV_CTS 0x0008u
#define EV_DSR 0x0010u
#define EV_RLSD 0x0020u
#define EV_BREAK 0x0040u
#define EV_ERR 0x0080u
#define EV_RING 0x0100u

// Line errors of ClearCommError.
#define CE_RXOVER 0x0001u
#define CE_OVERRUN 0x0002u
#define CE_RXPARITY 0x0004u
#define CE_FRAME 0x0008u
#define CE_BREAK 0x0010u
#ifndef ERROR_GEN_FAILURE
#define ERROR_GEN_FAILURE 31u
#endif

#define PURGE_TXABORT 0x1u
#define PURGE_RXABORT 0x2u
#define PURGE_TXCLEAR 0x4u
#define PURGE_RXCLEAR 0x8u

// EscapeCommFunction codes.
#define SETXOFF 1
#define SETXON 2
#define SETRTS 3
#define CLRRTS 4
#define SETDTR 5
#define CLRDTR 6
#define SETBREAK 8
#define CLRBREAK 9
#define SETIR 10
#define CLRIR 11

// Reads the line settings back from the device.
PLATFORM_API BOOL GetCommState(HANDLE port, DCB* dcb);
// Sets baud rate, data bits, parity, stop bits and flow control; the line is
// always raw (binary). A baud rate or setting with no form fails with
// ERROR_INVALID_PARAMETER; one the device does not take (a pseudo-terminal
// has eight data bits and no parity only) with ERROR_NOT_SUPPORTED, the
// line left as it was.
PLATFORM_API BOOL SetCommState(HANDLE port, DCB* dcb);
PLATFORM_API BOOL GetCommTimeouts(HANDLE port, COMMTIMEOUTS* timeouts);
// Read time-outs as on the device: an interval of MAXDWORD with no total
// returns at once with what is waiting; totals bound a read (multiplier per
// byte asked plus constant); all zero waits until every byte asked has come.
PLATFORM_API BOOL SetCommTimeouts(HANDLE port, COMMTIMEOUTS* timeouts);
// Queue sizes are recorded; the device keeps its own.
PLATFORM_API BOOL SetupComm(HANDLE port, DWORD inQueue, DWORD outQueue);
PLATFORM_API BOOL SetCommMask(HANDLE port, DWORD mask);
PLATFORM_API BOOL GetCommMask(HANDLE port, DWORD* mask);
// Blocks until an event of the mask happens and reports it in *events. Of
// the events a Linux device reports, EV_RXCHAR (bytes waiting) and the modem
// lines (EV_CTS, EV_DSR, EV_RLSD, EV_RING) where the device has them; a
// change of the mask meanwhile ends the wait with *events 0. `overlapped`
// is not supported (must be null).
PLATFORM_API BOOL WaitCommEvent(HANDLE port, DWORD* events, OVERLAPPED* overlapped);
// Reports (and clears) line errors and the bytes waiting in each queue.
PLATFORM_API BOOL ClearCommError(HANDLE port, DWORD* errors, COMSTAT* stat);
PLATFORM_API BOOL PurgeComm(HANDLE port, DWORD flags);
// SETIR fails with ERROR_NOT_SUPPORTED (no infrared mode on a host serial
// device); CLRIR succeeds (the port is never in it). DTR, RTS and break go to
// the device and fail where it has no such line (a pseudo-terminal).
PLATFORM_API BOOL EscapeCommFunction(HANDLE port, DWORD function);

// Host-side setting: the host device that "COMn:" opens (n from 1 to 99),
// for example "/dev/ttyUSB0" or a pseudo-terminal; null or empty forgets it.
// Without a setting, the environment variable ROAVEL_COMn names the device;
// a port named by neither does not exist (ERROR_FILE_NOT_FOUND).
PLATFORM_API BOOL Platform_SetCommPort(int number, const char* hostDevice);
