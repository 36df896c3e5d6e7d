#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

namespace orvanta {

// The archive's file access below the decoders of backup_archive.h: a descriptor closed on scope
// exit and exact positional reads. Blocking; failures are std::system_error (errno) and
// std::runtime_error for a file that ends early.
class BackupArchiveReader {
 public:
  BackupArchiveReader() = delete;

  static constexpr size_t kChunk = 1 << 20;  // bytes read or written at a time

  class File {
   public:
    explicit File(int fd) : fd_(fd) {}
    ~File();
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    [[nodiscard]] int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }

   private:
    int fd_;
  };

  [[noreturn]] static void throwErrno(const std::string& what);
  // Reads exactly `size` bytes at `offset`.
  static void readAt(int fd, int64_t offset, char* out, size_t size);
};

}  // namespace orvanta
