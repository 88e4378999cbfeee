#pragma once

// The POSIX file calls of the font reader on the C runtime: wide paths, binary reads.
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>

#ifndef O_CLOEXEC
#define O_CLOEXEC 0
#endif

inline int open(const wchar_t* path, int flags) { return _wopen(path, flags | _O_BINARY); }

inline ssize_t pread(int fd, void* buffer, std::size_t length, std::int64_t offset) {
  if (_lseeki64(fd, offset, SEEK_SET) < 0) return -1;
  return _read(fd, buffer, static_cast<unsigned>(length));
}
