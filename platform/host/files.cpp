// Host stand-in for file calls on POSIX files: streams and the CreateFileA family.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/host/host.h"
#include "platform/win32.h"

#undef fopen

namespace host {
// Maps Win32 file calls onto POSIX descriptors. Names go through HostPath, whose empty result
// counts as failure. CreateFileA hands out the descriptor plus one as the handle, and
// FileDescriptor undoes that for seeking, reading and closing, so no table of open files is
// needed. Directories are refused after opening, by asking the descriptor itself.
static bool IsDirectory(int fd) {
  struct stat info;
  return fstat(fd, &info) == 0 && S_ISDIR(info.st_mode);
}

FILE* OpenStream(const char* name, const char* mode) {
  std::string path = HostPath(name);
  if (path.empty()) return nullptr;
  FILE* stream = ::fopen(path.c_str(), mode);
  if (stream && IsDirectory(fileno(stream))) {  // Windows opens no directory as a stream
    fclose(stream);
    return nullptr;
  }
  return stream;
}
}  // namespace host

HANDLE WINAPI CreateFileA(LPCSTR name, DWORD access, DWORD, LPSECURITY_ATTRIBUTES, DWORD disposition, DWORD,
                          HANDLE) {
  // Only what the system asks for: an existing file opened for reading.
  if (!name || access != GENERIC_READ || disposition != OPEN_EXISTING) return INVALID_HANDLE_VALUE;
  std::string path = host::HostPath(name);
  if (path.empty()) return INVALID_HANDLE_VALUE;
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return INVALID_HANDLE_VALUE;
  if (host::IsDirectory(fd)) {  // a directory needs a flag the system never passes
    close(fd);
    return INVALID_HANDLE_VALUE;
  }
  return (HANDLE)(intptr_t)(fd + 1);  // never 0, never INVALID_HANDLE_VALUE
}

static int FileDescriptor(HANDLE file) {
  if (file == INVALID_HANDLE_VALUE || file == NULL) return -1;
  // Descriptor 3 travels as handle 4 and comes back as 3.
  return (int)((intptr_t)file - 1);
}

DWORD WINAPI SetFilePointer(HANDLE file, LONG distance, PLONG distanceHigh, DWORD method) {
  int fd = FileDescriptor(file);
  if (fd < 0) return INVALID_SET_FILE_POINTER;
  // The cast to uint32_t keeps a low half with its top bit set from sign-extending over the high
  // half. Without a high part the distance itself is signed, so -10 moves back ten bytes.
  off_t offset = distanceHigh ? (off_t)(((int64_t)*distanceHigh << 32) | (uint32_t)distance) : (off_t)distance;
  int whence = method == FILE_BEGIN ? SEEK_SET : method == FILE_CURRENT ? SEEK_CUR : SEEK_END;
  off_t at = lseek(fd, offset, whence);
  if (at < 0) return INVALID_SET_FILE_POINTER;
  if (distanceHigh) *distanceHigh = (LONG)((int64_t)at >> 32);
  return (DWORD)at;
}

BOOL WINAPI ReadFile(HANDLE file, LPVOID buffer, DWORD toRead, LPDWORD read, LPOVERLAPPED) {
  int fd = FileDescriptor(file);
  if (read) *read = 0;
  if (fd < 0 || !buffer) return FALSE;
  DWORD total = 0;
  // One read may deliver less than asked, so it repeats until the request is filled or the file
  // ends.
  while (total < toRead) {
    ssize_t n = ::read(fd, (char*)buffer + total, toRead - total);
    if (n < 0) return FALSE;
    // End of file is still success: 100 bytes asked with 30 left gives TRUE and a count of 30.
    if (n == 0) break;
    total += (DWORD)n;
  }
  if (read) *read = total;
  return TRUE;
}

BOOL WINAPI CloseHandle(HANDLE object) {
  int fd = FileDescriptor(object);
  return fd >= 0 && close(fd) == 0;
}
