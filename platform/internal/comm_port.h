// Serial ports inside the platform library: CreateFileW, ReadFile and
// WriteFile hand a port's name and handle here.
//
// Threads: any; each port is used by one reader and one writer at a time, as a
// serial line on the device.
#pragma once

#include "platform/win_types.h"

namespace platform {

// "COMn:" (n from 1 to 99, any case): the name of a serial port.
bool IsCommPortName(const WCHAR* path);
// Opens the host device the port's setting names (exclusive, as the device
// opens ports); sets the last error.
HANDLE OpenCommPort(const WCHAR* name, DWORD access, DWORD creation);
// ReadFile and WriteFile of a port: -1 when the handle is no port, else the
// call's result (TRUE or FALSE with the last error set).
int CommReadFile(HANDLE h, void* buffer, DWORD count, DWORD* read);
int CommWriteFile(HANDLE h, const void* buffer, DWORD count, DWORD* written);

}  // namespace platform
