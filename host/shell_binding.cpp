/*
 * Binds a library's entry points at run time: the module is loaded, its exports are looked up in
 * turn into a struct of typed pointers, and a lookup that fails undoes the whole bind. Success
 * leaves the struct fully filled; a missing export leaves it empty, with the reason in the error
 * text. The module handle kept beside the pointers is what the later unbind releases.
 */
#include "host/shell_binding.h"

#include "platform/platform.h"

namespace host {
namespace {

template <class Fn>
bool Find(HMODULE module, const char* name, Fn* fn, std::string* error) {
  *fn = reinterpret_cast<Fn>(GetProcAddress(module, name));
  if (!*fn) *error = std::string("the shell library has no export ") + name;
  return *fn != nullptr;
}

}  // namespace

bool Shell_Bind(ShellExports* s, std::string* error) {
  s->module = LoadLibraryW(u"SmartRoavelDll");
  if (!s->module) {
    *error = "the shell library SmartRoavelDll is not in the install folder or beside roavel_nav";
    return false;
  }
  // The && chain stops at the first missing export, so the error names that one.
  const bool whole = Find(s->module, "InitSmartRoavel_Dll", &s->init, error) &&
                     Find(s->module, "InitSmartRoavel_Dll_GisView", &s->initGisView, error) &&
                     Find(s->module, "OnPaint_SmartRoavelDll", &s->onPaint, error) &&
                     Find(s->module, "OnTimer_SmartRoavelDll", &s->onTimer, error) &&
                     Find(s->module, "OnLButtonDown_SmartRoavelDll", &s->onButtonDown, error) &&
                     Find(s->module, "OnMouseMove_SmartRoavelDll", &s->onMouseMove, error) &&
                     Find(s->module, "OnLButtonUp_SmartRoavelDll", &s->onButtonUp, error) &&
                     Find(s->module, "OnKey_SmartRoavelDll", &s->onKey, error) &&
                     Find(s->module, "ShowOperator_SmartRoavelDll", &s->showOperator, error) &&
                     Find(s->module, "GetCurrent_RoavelMap_Base", &s->currentMapBase, error) &&
                     Find(s->module, "GetRoavelMap_Count", &s->mapCount, error) &&
                     Find(s->module, "Exit_SmartRoavelDll", &s->exit, error);
  if (!whole) Shell_Unbind(s);
  return whole;
}

void Shell_Unbind(ShellExports* s) {
  // The pointers lead into the library, so they are cleared along with the handle. A second call
  // then finds no module and frees nothing.
  if (s->module) FreeLibrary(s->module);
  *s = ShellExports{};
}

}  // namespace host
