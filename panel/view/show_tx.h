// Map-layer switches: "ShowTx" + a digit d + "_" + numbers joined by "_"
// switches the point layers d x 100 + n that the engine keeps visible or
// hidden; "ShowTx" d "_All_" + a digit switches every single switch of the
// skin at once.
//
// Threads: the host's window thread, like the rest of the panel
// (panel/base/panel.h), inside the paint; no busy word of its own.
#pragma once

#include <cstddef>
#include <cstdint>

// A single switch: each layer of the list set to `visibility`, or (null)
// toggled by its own state. The key text becomes the name and the key line
// "<name>,<last visibility>,,,". 1 when the name is a single switch.
int32_t Oprt_ShowTxToggle(const char* name, const int32_t* visibility, char* key, size_t keySize,
                          char* line, size_t lineSize);
// "ShowTx3_All_<digit>": every single switch of every page shown ('1') or
// hidden, their lines written to the user copy in one go. Returns 1.
int32_t Oprt_ShowTxAll(const char* name);
// 1 when every single switch's first layer is visible, -1 when every one is
// hidden, 0 when they differ or there is none.
int32_t Oprt_ShowTxAllState();
// The visibility of a layer (engine control code 4), -1 without a view.
int32_t Oprt_LayerVisibility(int32_t layer);
// Sets it; false without a view.
bool Oprt_SetLayerVisibility(int32_t layer, int32_t visibility);
// A switch name's layer digit and numbers: calls fn(layer) for each.
bool Oprt_ShowTxLayers(const char* name, void (*fn)(int32_t layer, void* user), void* user);
