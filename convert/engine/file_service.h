// File handling around a conversion: the wildcard list walk, the input and
// output files (an existing output is written through a temporary file that
// replaces it only after success) and the report's time stamp. The engine
// calls it; the application implements it (convert/batch on the system's
// files, the tests also in memory).
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "convert/engine/engine_host.h"
#include "convert/engine/error_code.h"

namespace convert {

// An input open for reading; closed when destroyed.
class InputFile {
 public:
  virtual ~InputFile() = default;

  // As read(2): at most size bytes into buffer, their count, 0 at the end,
  // -1 with errno set (EINTR, EAGAIN: try again).
  virtual ssize_t read(void* buffer, size_t size) = 0;
  // As pread(2), without moving the input (ESPIPE: not a plain file).
  virtual ssize_t read_at(void* buffer, size_t size, off_t offset) = 0;
  // The input set back to byte offset; false when it cannot be.
  virtual bool seek(off_t offset) = 0;
  // True when the input can be set back (a plain file, not a pipe).
  virtual bool seekable() const = 0;
  // A plain file, whose change while it is read is looked for.
  virtual bool plain_file() const = 0;
  // A pipe or a device (neither a plain file nor a disk), opened without
  // blocking: before each read it may have to wait for its data.
  virtual bool waits() const { return false; }
  // Until the input has data or has ended: true, or false after a Ctrl-C.
  virtual bool wait_for_data(EngineHost&) { return true; }
  // True when the input is no longer what was opened: its size or
  // modification time changed, or its name now names another file (a
  // name that is gone names no other). Never for an input that is not a
  // plain file.
  virtual bool changed() const = 0;
};

// An output open for writing; an output destroyed before it is closed is
// closed as failed.
class OutputFile {
 public:
  virtual ~OutputFile() = default;

  // Writes all size bytes; false when a write failed (a full disk, a file
  // too large).
  virtual bool write(const char* data, size_t size) = 0;
  // True when the output is synced before close lets it replace a file:
  // the writer then starts writing it back to the disk as it goes.
  virtual bool syncs() const { return false; }
  // Starts writing count bytes from start back to the disk, without
  // waiting for them; false when that cannot be done (the writer stops
  // asking, and the sync on closing does all the work).
  virtual bool start_write_back(uint64_t, uint64_t) { return false; }
  // True when what is written can be read back before close (a plain
  // file, not the null device, a device or a pipe).
  virtual bool readable() const { return false; }
  // What has been written, read from its start: null when it cannot be
  // opened.
  virtual std::unique_ptr<InputFile> read_back() { return nullptr; }
  // Closes the output and settles a temporary file by the conversion's
  // result: ErrorCode::none for success (the temporary file replaces the
  // old one), else the file's error (the temporary file is removed, the
  // old file kept). Returns false when closing or replacing failed (the
  // message has been shown).
  virtual bool close(ErrorCode result) = 0;
  // Closes the output that did not read back as written, keeping what was
  // written: a temporary file stays under its own name and the old file
  // is not replaced. Returns the name of the file kept.
  virtual std::string keep() {
    close(ErrorCode::not_verified);
    return {};
  }
};

// The action's report file ("report.cvt") open for writing.
class ReportFile {
 public:
  virtual ~ReportFile() = default;
  // Writes all size bytes; false when a write failed.
  virtual bool write(const char* data, size_t size) = 0;
  // False when closing failed.
  virtual bool close() = 0;
};

class FileService {
 public:
  virtual ~FileService() = default;

  // The per-file operation: input path, output path, index in the list (from
  // 0) and the number of files (0 for a single name without wildcard).
  // Returns non-zero to go on with the walk, 0 to stop it.
  using PerFile = std::function<int(const char* in, const char* out, int index, int count)>;

  // Walks the input pattern (sorted list of at most max files, 0 meaning 32)
  // pairing each input with its output name. 1 when every file was processed,
  // 0 when one failed or nothing matched.
  virtual int walk_file_list(const PerFile& per_file, const char* pattern, const char* out_name,
                             int max) = 0;

  // Opens an input for reading; null after reporting
  // "\aCan't read file '%s'".
  virtual std::unique_ptr<InputFile> open_input(const char* path) = 0;

  // Opens the output (asking before an existing file is replaced; "NUL" is
  // the null device); null when refused or failed (the message has been
  // shown).
  virtual std::unique_ptr<OutputFile> open_output(const char* path) = 0;

  // Creates or empties the action's report file ("report.cvt"); null
  // without a message (the engine reports it). A FIFO without a reader
  // fails at once rather than hold up the action.
  virtual std::unique_ptr<ReportFile> create_report(const char* path) = 0;

  // out.pho with 3 gives out.03.
  virtual std::string numbered_name(const char* path, int n) = 0;

  // "Tue Jan 01 00:00:00 1970\n" for now.
  virtual std::string timestamp_text() = 0;
};

}  // namespace convert
