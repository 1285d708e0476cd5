// The main job: binds the core library by its file name as the shell does,
// shows what its base API record hands out, and lists a package archive.
//
//   roavel_demo <package file>
#include <cstdio>
#include <string>

#include "core/base_api.h"
#include "kit/pkg.h"
#include "platform/platform.h"

namespace {

int CountSlots(const BaseApiTable* table) {
  auto* slots = reinterpret_cast<void* const*>(table);
  int filled = 0;
  for (int i = 0; i < kBaseApiSlots; ++i) filled += slots[i] != nullptr;
  return filled;
}

bool ShowCore() {
  HMODULE module = LoadLibraryW(u"RoavelBaseDll.dll");
  if (!module) {
    std::printf("Load Base Fail %u\n", GetLastError());
    return false;
  }
  auto load = reinterpret_cast<LoadRoavelBaseFn>(GetProcAddress(module, "Load_RoavelBase"));
  auto exit = reinterpret_cast<ExitRoavelBaseFn>(GetProcAddress(module, "Exit_RoavelBase"));
  if (!load || !exit) return false;
  BaseApiRecord* r = load();
  r->module = module;
  r->shared->module = module;
  WCHAR path[MAX_PATH];
  GetModuleFileNameW(module, path, MAX_PATH);
  char utf8[MAX_PATH * 3];
  WideCharToMultiByte(CP_UTF8, 0, path, -1, utf8, sizeof utf8, nullptr, nullptr);
  std::printf("core library     %s\n", utf8);
  std::printf("base API record  navigator %p, engine %p\n", static_cast<void*>(r->nav),
              static_cast<void*>(r->engine));
  std::printf("shared blocks    route %p, gps %p, catalogue %p, drawing state %p\n",
              static_cast<void*>(r->shared->route), static_cast<void*>(r->shared->gps),
              static_cast<void*>(r->shared->catalog), static_cast<void*>(r->shared->draw));
  std::printf("base API table   %d of %d slots filled so far\n", CountSlots(r->api), kBaseApiSlots);
  std::printf("slot 4 echoes    %ld; slot 108 answers %d\n",
              static_cast<long>(r->api->Api_Echo4(2026)), r->api->Api_ReturnMinusOne108());
  exit();
  FreeLibrary(module);
  return true;
}

// Lists a package through the kit's reader, the file reached by a device path.
bool ListPackage(const std::string& hostFile) {
  size_t slash = hostFile.rfind('/');
  std::string folder = slash == std::string::npos ? "." : hostFile.substr(0, slash);
  std::string file = slash == std::string::npos ? hostFile : hostFile.substr(slash + 1);
  Platform_Mount(u"\\Demo", folder.c_str());
  std::string device = "\\Demo\\" + file + ",";  // a comma: the archive, not a plain file
  kit::PkgArchive* pkg = kit::Pkg_Open(nullptr, device.c_str(), "rb");
  if (!pkg) {
    std::printf("cannot open %s\n", device.c_str());
    return false;
  }
  std::printf("\npackage %s: \"%s\", %d entries, %d groups\n", file.c_str(), pkg->header,
              pkg->entryCount, pkg->groupCount);
  for (int32_t i = 0; i < pkg->entryCount; ++i) {
    const kit::PkgEntry& e = pkg->entries[i];
    std::printf("  %-40.63s %10u bytes at %u\n", e.name, e.size, e.offset);
  }
  kit::Pkg_Close(pkg);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: roavel_demo <package file>\n");
    return 2;
  }
  bool ok = ShowCore();
  ok = ListPackage(argv[1]) && ok;
  return ok ? 0 : 1;
}
