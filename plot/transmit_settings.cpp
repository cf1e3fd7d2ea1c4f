#include "plot/transmit_settings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "plot/plot_session.h"
#include "posix/signals.h"
#include "posix/write_all.h"

namespace plot {

// Global, and writable data, because it is the program file's own bytes:
// the build finds this record in the file and writes its offset into it,
// and save_settings writes a changed copy back over it.
TransmitSettings settings_record = default_transmit_settings();

namespace {

bool read_exactly(int fd, void* buffer, size_t size, off_t offset) {
  char* into = static_cast<char*>(buffer);
  while (size > 0) {
    ssize_t got = pread(fd, into, size, offset);
    if (got <= 0) return false;
    into += got;
    size -= static_cast<size_t>(got);
    offset += got;
  }
  return true;
}

bool in_group(gid_t group) {
  if (group == getegid()) return true;
  gid_t groups[256];
  int count = getgroups(256, groups);
  for (int i = 0; i < count; ++i) {
    if (groups[i] == group) return true;
  }
  return false;
}

// Copies the whole program file into the new file `copy`, front to back,
// with the record in place of the bytes at `offset`.
bool write_patched_copy(int original, int copy, off_t length, off_t offset, const void* record,
                        size_t size) {
  const char* record_bytes = static_cast<const char*>(record);
  const off_t record_end = offset + static_cast<off_t>(size);
  char buffer[65536];
  for (off_t at = 0; at < length;) {
    size_t part = static_cast<size_t>(
        length - at < static_cast<off_t>(sizeof buffer) ? length - at : sizeof buffer);
    if (!read_exactly(original, buffer, part, at)) return false;
    const off_t from = std::max(at, offset);
    const off_t to = std::min(at + static_cast<off_t>(part), record_end);
    if (from < to)
      std::memcpy(buffer + (from - at), record_bytes + (from - offset),
                  static_cast<size_t>(to - from));
    if (!posix::write_all(copy, buffer, part)) return false;
    at += static_cast<off_t>(part);
  }
  return fsync(copy) == 0;
}

// Whether the file's own permission bits let this user write it. The
// superuser, who may write anything, writes only a file some write bit
// allows: a read-only program file stays read-only.
bool writable_by_user(const struct stat& info) {
  uid_t user = geteuid();
  if (user == 0) return (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
  if (info.st_uid == user) return (info.st_mode & S_IWUSR) != 0;
  if (in_group(info.st_gid)) return (info.st_mode & S_IWGRP) != 0;
  return (info.st_mode & S_IWOTH) != 0;
}

}  // namespace

void mend_settings(TransmitSettings& settings) {
  auto mend = [](auto& field, int low, int high, auto fallback) {
    if (field < low || field > high) field = fallback;
  };
  // Field by field: a whole default record here would be a second copy of
  // the bytes the build looks for in the program file.
  // clang-format off
  mend(settings.com_number, 1, 4, std::integral_constant<int16_t, default_transmit_settings().com_number>::value);
  mend(settings.lpt_number, 1, 4, std::integral_constant<int16_t, default_transmit_settings().lpt_number>::value);
  mend(settings.env_choice, 0, 1, std::integral_constant<uint8_t, default_transmit_settings().env_choice>::value);
  mend(settings.port_choice, 0, 1, std::integral_constant<uint8_t, default_transmit_settings().port_choice>::value);
  mend(settings.bits_choice, 0, 1, std::integral_constant<uint8_t, default_transmit_settings().bits_choice>::value);
  mend(settings.parity_choice, 0, 2, std::integral_constant<uint8_t, default_transmit_settings().parity_choice>::value);
  mend(settings.baud_choice, 0, 5, std::integral_constant<uint8_t, default_transmit_settings().baud_choice>::value);
  // clang-format on
  // A name without its end byte must not run into the fields after it.
  settings.plot_file_name[sizeof settings.plot_file_name - 1] = '\0';
}

void find_program_file_name(PlotSession& session) {
  char* path = session.program_path;
  ssize_t length = readlink("/proc/self/exe", path, sizeof session.program_path - 1);
  if (length <= 0) {
    session.program_file_name = nullptr;
    return;
  }
  path[length] = '\0';
  session.program_file_name = path;
}

void save_settings(PlotSession& session, const TransmitSettings* record, std::size_t size) {
  if (session.settings_changed == 0) return;
  session.settings_changed = 0;
  const char* program_file_name = session.program_file_name;
  if (record->file_offset == unrecorded_marker || program_file_name == nullptr) return;

  int original = open(program_file_name, O_RDONLY | O_CLOEXEC);
  if (original < 0) return;
  struct stat info;
  uint32_t found_offset = 0;
  off_t offset = static_cast<off_t>(record->file_offset);
  // The file must still hold the record where it says: a program file
  // rebuilt or stripped since it started is left alone. A program file
  // its user may not write keeps its settings for this run only.
  bool fits = fstat(original, &info) == 0 && S_ISREG(info.st_mode) && writable_by_user(info) &&
              offset + static_cast<off_t>(size) <= info.st_size &&
              read_exactly(original, &found_offset, sizeof found_offset, offset) &&
              found_offset == record->file_offset;
  if (!fits) {
    close(original);
    return;
  }

  char copy_name[PATH_MAX + 16];
  int written = std::snprintf(copy_name, sizeof copy_name, "%s.XXXXXX", program_file_name);
  int copy = written > 0 && static_cast<size_t>(written) < sizeof copy_name
                 ? mkostemp(copy_name, O_CLOEXEC)
                 : -1;
  if (copy < 0) {
    close(original);
    return;
  }
  // A file-size limit makes the write fail instead of ending the program.
  const posix::SizeLimitFailsWrites size_limit_fails_the_write;
  // The copy takes the original's owner and group before its mode, since
  // a change of owner clears the set-user-ID bits.
  bool done = fchown(copy, info.st_uid, info.st_gid) == 0 &&
              fchmod(copy, info.st_mode & 07777) == 0 &&
              write_patched_copy(original, copy, info.st_size, offset, record, size);
  close(original);
  done = close(copy) == 0 && done;
  if (!done || rename(copy_name, program_file_name) != 0) unlink(copy_name);
}

}  // namespace plot
