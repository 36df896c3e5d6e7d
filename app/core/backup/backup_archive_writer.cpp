/*
 * Writes the two outer layers of a backup: a manifest followed by a newline and the payload, and
 * the container that holds the database and its images. The container helpers write through a
 * ByteSink, so the in-memory and the streamed form share one byte layout. Streaming takes two
 * calls: planBackupContainer measures the database file and describes the images, then
 * streamBackupContainer sends header, database and images to the sink in that order.
 */
#include "core/backup/backup_archive.h"
#include "core/backup/backup_archive_planner.h"
#include "core/backup/backup_archive_reader.h"

#include <algorithm>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace orvanta {

namespace lim = backup_limits;

namespace {



// Most significant byte first, whatever the machine's byte order: 0x01020304 goes out as 01 02 03
// 04.
void appendUint32(const ByteSink& sink, uint32_t value) {
  const char bytes[4] = {static_cast<char>(value >> 24), static_cast<char>(value >> 16), static_cast<char>(value >> 8),
                         static_cast<char>(value)};
  sink(bytes, 4);
}

void appendUint64(const ByteSink& sink, uint64_t value) {
  appendUint32(sink, static_cast<uint32_t>(value >> 32));
  appendUint32(sink, static_cast<uint32_t>(value));
}

void streamContainerHeader(const ByteSink& sink, int64_t databaseBytes, size_t count) {
  // The mark in the 32-bit length field announces a 64-bit length after the image count. A
  // database of exactly the mark's length must take the wide form too, or its plain length would
  // read as the mark.
  const bool wide = databaseBytes >= lim::kWideLengthMark;
  sink(BackupArchivePlanner::kMagic, 8);
  appendUint32(sink, wide ? lim::kWideLengthMark : static_cast<uint32_t>(databaseBytes));
  appendUint32(sink, static_cast<uint32_t>(count));
  if (wide) appendUint64(sink, static_cast<uint64_t>(databaseBytes));
}

void streamImages(const BackupMedia& media, const ByteSink& sink) {
  for (const auto& [name, bytes] : media) {
    const QByteArray ascii = name.toLatin1();
    // Lengths come from the converted name and the raw bytes, so they match what follows; both
    // precede the data because nothing separates one image from the next.
    appendUint32(sink, static_cast<uint32_t>(ascii.size()));
    appendUint32(sink, static_cast<uint32_t>(bytes.size()));
    sink(ascii.constData(), static_cast<size_t>(ascii.size()));
    sink(bytes.constData(), static_cast<size_t>(bytes.size()));
  }
}

}  // namespace

QByteArray encodeBackupArchive(const BackupManifest& manifest, const QByteArray& payload) {
  QByteArray archive = manifest.encode();
  archive.reserve(archive.size() + 1 + payload.size());
  archive.append('\n');
  archive.append(payload);
  return archive;
}

QByteArray encodeBackupContainer(const QByteArray& database, const BackupMedia& media) {
  if (database.size() > lim::kDatabaseBytes) BackupArchivePlanner::fail(BackupProblem::mediaTooLarge);
  (void)BackupArchivePlanner::describeAll(media);
  QByteArray out;
  const ByteSink sink = [&](const char* data, size_t size) { out.append(data, static_cast<qsizetype>(size)); };
  streamContainerHeader(sink, database.size(), media.size());
  out.append(database);
  streamImages(media, sink);
  return out;
}

ContainerPlan planBackupContainer(const QString& databaseFile, const BackupMedia& media) {
  struct stat info {};
  if (::stat(databaseFile.toLocal8Bit().constData(), &info) != 0) {
    BackupArchiveReader::throwErrno("stat " + databaseFile.toStdString());
  }
  if (info.st_size > lim::kDatabaseBytes) BackupArchivePlanner::fail(BackupProblem::mediaTooLarge);
  // The plan keeps a pointer to `media`, not a copy, so the caller's object must outlive the plan
  // and stay unchanged until it is streamed.
  return ContainerPlan{databaseFile, info.st_size, &media, BackupArchivePlanner::describeAll(media)};
}

void streamBackupContainer(const ContainerPlan& plan, const ByteSink& sink) {
  // The length promised here is the planned one, sent before the file is opened. A later throw
  // leaves an incomplete container in the sink.
  streamContainerHeader(sink, plan.databaseBytes, plan.media->size());
  BackupArchiveReader::File fd(::open(plan.databaseFile.toLocal8Bit().constData(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) BackupArchiveReader::throwErrno("open " + plan.databaseFile.toStdString());
  std::vector<char> buffer(BackupArchiveReader::kChunk);
  int64_t offset = 0;
  // A planned length of 2,621,440 bytes goes out in steps of 1,048,576, 1,048,576 and 524,288, so
  // memory use stays at one chunk however large the database is.
  while (offset < plan.databaseBytes) {
    const size_t step = static_cast<size_t>(std::min<int64_t>(plan.databaseBytes - offset, static_cast<int64_t>(BackupArchiveReader::kChunk)));
    BackupArchiveReader::readAt(fd.get(), offset, buffer.data(), step);
    sink(buffer.data(), step);
    offset += static_cast<int64_t>(step);
  }
  char probe = 0;
  // Reading past the planned end must give 0. A byte here means the file grew since it was
  // planned; a read error, -1, is refused as well. A file that shrank already failed in readAt.
  if (::pread(fd.get(), &probe, 1, static_cast<off_t>(offset)) != 0) throw std::runtime_error("database copy changed while archiving");
  streamImages(*plan.media, sink);
}

}  // namespace orvanta
