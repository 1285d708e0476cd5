/*
 * Carries the Win32 file calls over to POSIX descriptors. CreateFileW sends port names to the
 * serial code and other paths through MapDevicePath to open, then registers a FileObject whose
 * handle the later calls look up. Reads and writes use pread and pwrite at a position kept in that
 * object, so the kernel's own file offset plays no part. Failures come back as a Win32 code in the
 * last error, mostly translated from errno.
 */
#include "platform/win_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <mutex>

#include "platform/internal/comm_port.h"
#include "platform/internal/device_path_impl.h"
#include "platform/internal/kernel_object.h"
#include "platform/internal/win_file_impl.h"
#include "platform/win_base.h"

namespace platform {
namespace {

// Owns the descriptor. Calls hold the object by shared_ptr while they use it, so the descriptor
// stays open until the last of them lets go, even if the handle is closed meanwhile.
struct FileObject : KernelObject {
  explicit FileObject(int f) : KernelObject(ObjectKind::File), fd(f) {}
  ~FileObject() override { ::close(fd); }
  const int fd;
  std::mutex lock;  // guards pos
  int64_t pos = 0;
};

// Codes not listed become ERROR_INVALID_PARAMETER. ENOENT is taken as a missing file even when a
// folder on the way is missing; CreateDirectoryW translates that case itself.
DWORD ErrorFromErrno(int e) {
  switch (e) {
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EEXIST: return ERROR_FILE_EXISTS;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
    case ELOOP: return ERROR_ACCESS_DENIED;  // a link where none may be followed
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case ENOSPC:
    case EFBIG: return ERROR_DISK_FULL;
    default: return ERROR_INVALID_PARAMETER;
  }
}

BOOL Fail(DWORD code) {
  SetLastError(code);
  return FALSE;
}

std::shared_ptr<FileObject> FileOf(HANDLE h) { return Lookup<FileObject>(h, ObjectKind::File); }

int64_t OffsetOf(const OVERLAPPED* o) {
  // Widened before the shift, as shifting a 32-bit value by 32 is undefined. OffsetHigh 1 with
  // Offset 0x10 gives 0x100000010.
  return static_cast<int64_t>((static_cast<uint64_t>(o->OffsetHigh) << 32) | o->Offset);
}

}  // namespace
}  // namespace platform

using platform::FileObject;

namespace platform {

HANDLE OpenFileHandle(const WCHAR* path, DWORD access, DWORD creation, int extraFlags,
                      unsigned mode) {
  if (!path || !*path) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  // O_CLOEXEC keeps the descriptor out of programs started by exec. `extraFlags` lets a caller
  // tighten the open.
  int flags = O_CLOEXEC | extraFlags;
  bool rd = access & GENERIC_READ, wr = access & GENERIC_WRITE;
  // Access that names neither read nor write opens read-only.
  flags |= rd && wr ? O_RDWR : wr ? O_WRONLY : O_RDONLY;
  switch (creation) {
    case CREATE_NEW: flags |= O_CREAT | O_EXCL; break;
    case CREATE_ALWAYS: flags |= O_CREAT | O_TRUNC; break;
    case OPEN_EXISTING: break;
    case OPEN_ALWAYS: flags |= O_CREAT; break;
    case TRUNCATE_EXISTING: flags |= O_TRUNC; break;
    default: SetLastError(ERROR_INVALID_PARAMETER); return INVALID_HANDLE_VALUE;
  }
  std::string host = MapDevicePath(path);
  int fd = ::open(host.c_str(), flags, static_cast<mode_t>(mode));
  if (fd < 0) {
    SetLastError(ErrorFromErrno(errno));
    return INVALID_HANDLE_VALUE;
  }
  struct stat st;
  // Linux lets a directory be opened read-only, so it is refused here after the open.
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    ::close(fd);
    SetLastError(ERROR_ACCESS_DENIED);
    return INVALID_HANDLE_VALUE;
  }
  SetLastError(ERROR_SUCCESS);
  return RegisterObject(std::make_shared<FileObject>(fd));
}

// The copy refers to the same open file but lives on after the handle is closed; the caller must
// close it. A handle that is no file gives -1.
int DuplicateFileDescriptor(HANDLE h) {
  auto f = FileOf(h);
  return f ? ::fcntl(f->fd, F_DUPFD_CLOEXEC, 0) : -1;
}

}  // namespace platform

// Share mode, security, attributes and template are ignored. New files get mode 0644, less the
// process's umask.
PLATFORM_API HANDLE CreateFileW(const WCHAR* path, DWORD access, DWORD, void*, DWORD creation,
                                DWORD, HANDLE) {
  if (platform::IsCommPortName(path)) return platform::OpenCommPort(path, access, creation);
  return platform::OpenFileHandle(path, access, creation, 0, 0644);
}

PLATFORM_API BOOL ReadFile(HANDLE h, void* buffer, DWORD count, DWORD* read,
                           OVERLAPPED* overlapped) {
  // A negative result means the port code did not take the call and it goes on as a file; 0 or
  // more is the finished BOOL.
  if (int r = platform::CommReadFile(h, buffer, count, read); r >= 0) return r;
  if (read) *read = 0;
  auto f = platform::FileOf(h);
  if (!f) return platform::Fail(ERROR_INVALID_HANDLE);
  if (count && !buffer) return platform::Fail(ERROR_INVALID_PARAMETER);
  int64_t at;
  if (overlapped) {
    at = platform::OffsetOf(overlapped);
  } else {
    std::lock_guard<std::mutex> g(f->lock);
    at = f->pos;
  }
  DWORD done = 0;
  // pread may deliver less than asked, so the loop goes on until the count is met or the file
  // ends. The end is no error: the call returns TRUE with a smaller count, 0 when already at the
  // end.
  while (done < count) {
    ssize_t n = ::pread(f->fd, static_cast<char*>(buffer) + done, count - done, at + done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return platform::Fail(platform::ErrorFromErrno(errno));
    if (n == 0) break;
    done += static_cast<DWORD>(n);
  }
  {
    std::lock_guard<std::mutex> g(f->lock);
    // A read at an explicit offset moves the position too: 20 bytes read at 100 leave it at 120. A
    // failed read leaves it where it was.
    f->pos = at + done;
  }
  if (read) *read = done;
  return TRUE;
}

// The reader has its own descriptor, so it outlives the file handle and never moves that handle's
// position. It must go back to Platform_CloseReader.
PLATFORM_API intptr_t Platform_OpenReader(HANDLE file) {
  return platform::DuplicateFileDescriptor(file);
}

PLATFORM_API int64_t Platform_ReadAt(intptr_t reader, void* buffer, DWORD count, uint64_t offset) {
  // Values that would change when narrowed to a descriptor or a signed offset are refused before
  // the casts.
  if (reader < 0 || reader > INT_MAX || (count && !buffer) || offset > static_cast<uint64_t>(INT64_MAX))
    return -1;
  DWORD done = 0;
  while (done < count) {
    ssize_t n = ::pread(static_cast<int>(reader), static_cast<char*>(buffer) + done, count - done,
                        static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    // An error after some bytes still reports those bytes; -1 comes only when nothing was read. A
    // short count therefore does not prove the end of the file.
    if (n < 0) return done ? static_cast<int64_t>(done) : -1;
    if (n == 0) break;
    done += static_cast<DWORD>(n);
  }
  return done;
}

PLATFORM_API void Platform_CloseReader(intptr_t reader) {
  // A -1 from a failed Platform_OpenReader is ignored.
  if (reader >= 0 && reader <= INT_MAX) ::close(static_cast<int>(reader));
}

PLATFORM_API BOOL WriteFile(HANDLE h, const void* buffer, DWORD count, DWORD* written,
                            OVERLAPPED* overlapped) {
  if (int r = platform::CommWriteFile(h, buffer, count, written); r >= 0) return r;
  if (written) *written = 0;
  auto f = platform::FileOf(h);
  if (!f) return platform::Fail(ERROR_INVALID_HANDLE);
  if (count && !buffer) return platform::Fail(ERROR_INVALID_PARAMETER);
  // Held over the whole write, so that two threads writing through one handle at its current
  // position follow each other instead of landing on the same bytes.
  std::lock_guard<std::mutex> g(f->lock);
  int64_t at = overlapped ? platform::OffsetOf(overlapped) : f->pos;
  DWORD done = 0;
  while (done < count) {
    ssize_t n =
        ::pwrite(f->fd, static_cast<const char*>(buffer) + done, count - done, at + done);
    if (n < 0 && errno == EINTR) continue;
    // Zero bytes written also counts as failure, since going on could loop for ever. `*written`
    // stays 0 then, even if earlier rounds wrote something.
    if (n <= 0) return platform::Fail(platform::ErrorFromErrno(errno));
    done += static_cast<DWORD>(n);
  }
  f->pos = at + done;
  if (written) *written = done;
  return TRUE;
}

PLATFORM_API DWORD SetFilePointer(HANDLE h, LONG distance, LONG* distanceHigh, DWORD method) {
  auto f = platform::FileOf(h);
  if (!f) {
    SetLastError(ERROR_INVALID_HANDLE);
    return INVALID_SET_FILE_POINTER;
  }
  // With a high half, the low half is taken as plain bits: its sign would otherwise overwrite the
  // high one. High -1 and low -10 make -10; high 1 and low 0 make 4294967296. Without a high half,
  // `distance` keeps its own sign.
  int64_t move = distanceHigh ? static_cast<int64_t>(
                                    (static_cast<uint64_t>(static_cast<uint32_t>(*distanceHigh))
                                     << 32) |
                                    static_cast<uint32_t>(distance))
                              : static_cast<int64_t>(distance);
  std::lock_guard<std::mutex> g(f->lock);
  int64_t base;
  switch (method) {
    case FILE_BEGIN: base = 0; break;
    case FILE_CURRENT: base = f->pos; break;
    case FILE_END: {
      struct stat st;
      if (::fstat(f->fd, &st) != 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return INVALID_SET_FILE_POINTER;
      }
      base = st.st_size;
      break;
    }
    default: SetLastError(ERROR_INVALID_PARAMETER); return INVALID_SET_FILE_POINTER;
  }
  int64_t to = base + move;
  // A position before the start is refused and the old one kept. One past the end is allowed; the
  // file grows only when something is written there.
  if (to < 0) {
    SetLastError(ERROR_NEGATIVE_SEEK);
    return INVALID_SET_FILE_POINTER;
  }
  f->pos = to;
  if (distanceHigh) *distanceHigh = static_cast<LONG>(static_cast<uint64_t>(to) >> 32);
  // The low half of a valid position can equal INVALID_SET_FILE_POINTER, as at 4294967295, so the
  // caller needs a cleared last error to tell the two apart.
  SetLastError(ERROR_SUCCESS);
  return static_cast<DWORD>(static_cast<uint64_t>(to));
}

PLATFORM_API DWORD GetFileSize(HANDLE h, DWORD* sizeHigh) {
  auto f = platform::FileOf(h);
  struct stat st;
  if (!f || ::fstat(f->fd, &st) != 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return INVALID_FILE_SIZE;
  }
  uint64_t size = static_cast<uint64_t>(st.st_size);
  if (sizeHigh) *sizeHigh = static_cast<DWORD>(size >> 32);
  // Cleared for the same reason as in SetFilePointer: a size can have INVALID_FILE_SIZE as its low
  // half.
  SetLastError(ERROR_SUCCESS);
  return static_cast<DWORD>(size);
}

PLATFORM_API BOOL DeleteFileW(const WCHAR* path) {
  if (!path) return platform::Fail(ERROR_INVALID_PARAMETER);
  std::string host = platform::MapDevicePath(path);
  struct stat st;
  // lstat does not follow links, so a link to a directory is not refused; unlink then removes the
  // link, not what it points to.
  if (::lstat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
    return platform::Fail(ERROR_ACCESS_DENIED);
  if (::unlink(host.c_str()) != 0) return platform::Fail(platform::ErrorFromErrno(errno));
  return TRUE;
}

PLATFORM_API BOOL CopyFileW(const WCHAR* from, const WCHAR* to, BOOL failIfExists) {
  HANDLE src = CreateFileW(from, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
  if (src == INVALID_HANDLE_VALUE) return FALSE;
  HANDLE dst = CreateFileW(to, GENERIC_WRITE, 0, nullptr, failIfExists ? CREATE_NEW : CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
  if (dst == INVALID_HANDLE_VALUE) {
    // Saved before CloseHandle, which may set a last error of its own.
    DWORD e = GetLastError();
    CloseHandle(src);
    return platform::Fail(e);
  }
  char buf[65536];
  BOOL ok = TRUE;
  for (;;) {
    DWORD n = 0, w = 0;
    if (!ReadFile(src, buf, sizeof buf, &n, nullptr)) {
      ok = FALSE;
      break;
    }
    // ReadFile reports the end of the file as success with 0 bytes, which is what ends the copy.
    if (n == 0) break;
    if (!WriteFile(dst, buf, n, &w, nullptr) || w != n) {
      ok = FALSE;
      break;
    }
  }
  DWORD e = GetLastError();
  CloseHandle(src);
  CloseHandle(dst);
  if (!ok) return platform::Fail(e);
  // The copy keeps the source's permissions, as a copy keeps its attributes
  // on the device: a program copied stays a program.
  struct stat st;
  const std::string source = platform::MapDevicePath(from), target = platform::MapDevicePath(to);
  // The mask drops the set-user, set-group and sticky bits. A failing chmod does not fail the
  // copy.
  if (::stat(source.c_str(), &st) == 0) ::chmod(target.c_str(), st.st_mode & 0777);
  return TRUE;
}

PLATFORM_API BOOL CreateDirectoryW(const WCHAR* path, void*) {
  if (!path || !*path) return platform::Fail(ERROR_INVALID_PARAMETER);
  std::string host = platform::MapDevicePath(path);
  while (host.size() > 1 && host.back() == '/') host.pop_back();
  // Only the last folder is made, so ENOENT means that its parent is missing. An existing name
  // gives ERROR_ALREADY_EXISTS here, not the ERROR_FILE_EXISTS of the general table.
  if (::mkdir(host.c_str(), 0755) != 0)
    return platform::Fail(errno == EEXIST   ? ERROR_ALREADY_EXISTS
                          : errno == ENOENT ? ERROR_PATH_NOT_FOUND
                                            : platform::ErrorFromErrno(errno));
  return TRUE;
}

PLATFORM_API BOOL MoveFileExW(const WCHAR* from, const WCHAR* to, DWORD flags) {
  if (!from || !to || !*from || !*to) return platform::Fail(ERROR_INVALID_PARAMETER);
  std::string source = platform::MapDevicePath(from);
  std::string target = platform::MapDevicePath(to);
  // With RENAME_NOREPLACE the kernel checks and renames in one step, so a target made by another
  // process in between is not overwritten. A move to another file system fails, as rename does not
  // copy.
  const unsigned how = (flags & MOVEFILE_REPLACE_EXISTING) ? 0u : RENAME_NOREPLACE;
  if (::renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), how) != 0)
    return platform::Fail(errno == EEXIST ? ERROR_ALREADY_EXISTS : platform::ErrorFromErrno(errno));
  if (flags & MOVEFILE_WRITE_THROUGH) {
    // Syncing the folder makes the rename itself last; the file's content is not flushed here.
    // "/a/b.txt" gives "/a/"; a bare "b.txt" finds no slash, npos + 1 wraps to 0, and the empty
    // result becomes ".".
    std::string folder = target.substr(0, target.find_last_of('/') + 1);
    int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    bool synced = fd >= 0 && ::fsync(fd) == 0;
    if (fd >= 0) ::close(fd);
    // The rename has already happened at this point, so FALSE here does not mean that the source
    // is still in place.
    if (!synced) return platform::Fail(ERROR_ACCESS_DENIED);
  }
  return TRUE;
}

PLATFORM_API BOOL FlushFileBuffers(HANDLE h) {
  // Works on a copy of the descriptor, so closing the handle meanwhile cannot end the sync; fsync
  // acts on the same file through either one.
  int fd = platform::DuplicateFileDescriptor(h);
  if (fd < 0) return platform::Fail(ERROR_INVALID_HANDLE);
  bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok ? TRUE : platform::Fail(ERROR_ACCESS_DENIED);
}
