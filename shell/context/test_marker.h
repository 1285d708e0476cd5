// The test marker: a file of 32 bytes ("TestKesmore\r\n" and zeros) named by
// the configuration's "TestDeadFileName" in its "TestPath", written at start
// and deleted once the host's timer has ticked "TestDeadTime_FromStart"
// times, so that a test rig sees whether a run got that far.
//
// The name is a plain file name (no folder, no ".."), and only a file that
// still holds the marker text is ever written over or deleted: a name that
// happens to be another file's leaves that file alone.
//
// Threads: the host's window thread (map paint, shutdown).
#pragma once

#include <cstdint>

struct NavCoreContext;

inline constexpr char kTestMarkerText[] = "TestKesmore\r\n";
inline constexpr int32_t kTestMarkerBytes = 32;

// Writes the marker when the file is absent or a marker already.
void TestMarker_Write(NavCoreContext* context);
// When the test time is above 1, path and name are set and the tick count
// has passed the time: the time becomes -1 and the marker is deleted (when
// the file is one).
void NavCore_DeleteTestMarker(NavCoreContext* context);
