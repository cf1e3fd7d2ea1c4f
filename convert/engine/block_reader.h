// The block reader: the input file read through a fixed buffer, its
// characters filtered, its blocks taken apart into their fields.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "convert/engine/block_fields.h"
#include "convert/engine/engine_host.h"
#include "convert/engine/error_code.h"
#include "convert/engine/file_service.h"
#include "convert/engine/input_format.h"
#include "convert/engine/plain_block.h"

namespace convert {

// The input file, read through a fixed buffer. A zero byte follows what was
// read, so that a scan stops at the end without counting; the room after it
// lets a block's text be copied whole wherever the block lies.
struct InputStream {
  // The first read is short, so that a file that changes while it is
  // converted is read as it stood when its conversion started; the later
  // ones fill the whole buffer, for fewer calls.
  static constexpr size_t first_read = 16384;
  static constexpr size_t buffer_size = 131072;
  std::unique_ptr<InputFile> file;
  uint32_t consumed = 0;  // bytes of the buffers before this one
  size_t position = 0;
  size_t length = 0;
  bool at_end = true;
  bool read_failed = false;  // a read error ended the input before its end
  // A pipe or a device, opened without blocking: each read waits for its
  // data first (a FIFO may have no writer yet), watching for Ctrl-C.
  bool waits = false;
  unsigned char buffer[buffer_size + block_text_size] = {};
};

// What the reader hands on as it goes: each parameter block it has read
// whole, and each block it cannot read.
class BlockReaderEvents {
 public:
  // A parameter block closed by its "%": parameter_text() holds its inside.
  virtual void parameter_block() = 0;
  // The block-error question; returns when the error is ignored.
  virtual void report_block_error(ErrorCode code) = 0;

 protected:
  ~BlockReaderEvents() = default;
};

// The input file read block by block: the character filter, the fields of
// each block, the parameter blocks among them, and the file itself (opened,
// read through a fixed buffer, watched for a change while it is read).
class BlockReader {
 public:
  BlockReader(const NumberFormat& format, EngineHost& host, FileService& files,
              BlockReaderEvents& events)
      : format_(format), host_(host), files_(files), events_(events) {}
  BlockReader(const BlockReader&) = delete;
  BlockReader& operator=(const BlockReader&) = delete;

  // The input named, as the file service opens it; false when it could not
  // be opened (the service has said so).
  bool open(const char* input_name);
  // The open input is read from its start (the reader is primed).
  void begin();
  // file, open, read from its start.
  void begin(std::unique_ptr<InputFile> file);
  void close();
  // A read error ended the input before its end.
  bool read_failed() const { return input_.read_failed; }
  // True when the open input is no longer what was opened: its size or
  // modification time changed, or its name now names another file.
  // Inputs that are not plain files are never taken as changed.
  bool input_changed() const { return input_.file != nullptr && input_.file->changed(); }
  // The head of the open input fed to scan without moving the input;
  // false after "Aborted" when a Ctrl-C stopped it (problem says why a
  // reading failed).
  bool scan_head(InputFormatScan& scan, std::string& problem);
  // A pipe cannot be read twice.
  bool can_reread() const;
  // The input set back to byte start for a step and repeat copy.
  void rewind_to(off_t start);

  // Bytes read from the input so far, skipped ones included.
  uint32_t char_count() const { return input_.consumed + static_cast<uint32_t>(input_.position); }
  // The bytes read up to the end of the block under way (the lookahead
  // not among them).
  uint32_t read_position() const { return char_count() - (next_char >= 0 ? 1 : 0); }
  void read_char();
  // The next character fetched into the lookahead.
  void prime_next() { next_char = fetch_char(); }
  int read_int(int n);
  // Consumes at most max digits from the lookahead into value (which stops
  // growing beyond 2^40); returns how many were taken.
  int consume_digits(int64_t& value, int max);
  bool read_coordinate(int32_t& value);
  // The next block's fields; false at the end of the input.
  bool parse_block();
  // The plain blocks of X, Y and D (read_xyd_block, read_xy_block) from
  // the block under way on, read straight from the buffer while each lies
  // whole in it: take(present, x, y, d, position) is given the fields read
  // (BlockFields bits), X and Y as they then stand (a field not in the
  // block keeps its value), the D number, and read_position() after the
  // block. The run ends before the first block that is not such, or that
  // take returns false for: parse_block reads it next, the reader standing
  // as after the last block taken, whose fields it holds.
  template <class Take>
  void read_plain_run(Take&& take);
  // The same blocks, each read as parse_block reads it (fields, text and
  // position), then each() called on it: the block after it is read only
  // when each leaves the reader where it was.
  template <class Each>
  void read_plain_blocks(Each&& each);
  void skip_block();
  // The block skipped to its end, then the block-error question.
  void block_error(ErrorCode code);

  // The last parameter block read: its inside, whether it ended with its
  // "%" (not with the file), whether it was too long to keep, and the
  // character position of its opening "%".
  const std::string& parameter_text() const { return parameter_text_; }
  bool parameter_closed() const { return parameter_closed_; }
  bool parameter_too_long() const { return parameter_too_long_; }
  uint32_t parameter_start() const { return parameter_start_; }

  BlockFields fields;       // of the last block read
  int16_t next_char = '*';  // lookahead: kept character, "*" for a block end, -1 at end of file
  int16_t cur_char = '*';   // the character consumed last
  char block_text[block_text_size] = {};
  int text_position = 0;
  uint32_t error_char_pos = 0;  // position of the last marked error, 0 when none
  char in_block_end_char = '*';
  uint8_t modal_g = 1;            // 1 linear, 2 clockwise arc, 3 counter-clockwise arc
  uint8_t in_total_digits = 5;    // in_int_digits + in_dec_digits
  uint8_t digits_as_written = 0;  // a coordinate may have more integer digits

 private:
  // Fresh character state for a file; the first character is fetched.
  void start();
  void build_filter();
  int16_t fetch_char();
  bool refill_input();
  // Every few input buffers (some thousands of blocks): Ctrl-C fails the
  // file under way, so an input that never ends can still be stopped.
  void look_for_break();
  bool parse_plain_block();
  // The plain block of X, Y and D at start, with the next block's first
  // byte after it in what was read: its BlockFields bits (0 for none such),
  // its numbers and the next block's start.
  [[gnu::always_inline]] uint8_t plain_block_at(const unsigned char* start, XydBlock& xyd,
                                                const unsigned char*& next) const;
  // The text of the plain block from start to its end as the character
  // reading keeps it: at most block_text_kept characters, the block end
  // among them as "*".
  void keep_plain_text(const unsigned char* start, const unsigned char* end) {
    const size_t length = static_cast<size_t>(end - start) + 1;
    std::memcpy(block_text, start, block_text_size);
    if (length <= static_cast<size_t>(block_text_kept)) {
      block_text[length - 1] = '*';
      block_text[length] = '\0';
    } else {
      block_text[block_text_kept] = '\0';
    }
  }
  // The field of letter c (its bit and at most digits digits) just met in
  // the block under way: its value, or the block's error.
  void read_field(int16_t c, uint8_t bit, int digits);
  // The parameter block just read, handed on; false when it took the rest
  // of the file.
  bool take_parameter_block();
  // The reader's next character; a "%" ahead starts a parameter block,
  // which is read whole, byte for byte.
  void advance() {
    if (next_char == '%') {
      read_parameter_block();
    } else {
      read_char();
    }
  }
  void read_parameter_block();
  // The G number of at most two digits ahead, not consumed; -1 when unseen.
  int peek_g_number();
  bool take_second_g();

  const NumberFormat& format_;
  EngineHost& host_;
  FileService& files_;
  BlockReaderEvents& events_;
  InputStream input_;
  unsigned refills_since_look_ = 0;
  unsigned char filter_[256] = {};
  PlainFormat plain_format_;  // made for each file
  std::string parameter_text_;
  bool parameter_closed_ = true;
  bool parameter_too_long_ = false;
  uint32_t parameter_start_ = 0;
};

// The character filter: a byte is reduced to 7 bits and counted; "%" to "z"
// are kept (letters in upper case), the input block end becomes "*", the
// rest is skipped.
inline int16_t BlockReader::fetch_char() {
  size_t position = input_.position;
  // "%" to "Z" pass unchanged, whatever the block end.
  const auto unchanged = [](unsigned char b) {
    return static_cast<unsigned>(b - '%') <= static_cast<unsigned>('Z' - '%');
  };
  if (position < input_.length) {
    const unsigned char* const at = input_.buffer + position;
    if (unchanged(at[0])) {
      input_.position = position + 1;
      return at[0];
    }
    // Mostly a line end between blocks: one skipped byte, or two for CR LF,
    // then one that passes unchanged. (The bytes after the input are there:
    // a zero and room.)
    const size_t skipped = filter_[at[0]] != 0 ? 0 : filter_[at[1]] != 0 ? 1 : 2;
    if (skipped != 0 && position + skipped < input_.length && unchanged(at[skipped])) {
      input_.position = position + skipped + 1;
      return at[skipped];
    }
  }
  for (;;) {
    if (position == input_.length) {
      input_.position = position;
      if (!refill_input()) return -1;
      position = 0;
    }
    const unsigned char c = filter_[input_.buffer[position++]];
    if (c != 0) {
      input_.position = position;
      return c;
    }
  }
}

inline uint8_t BlockReader::plain_block_at(const unsigned char* start, XydBlock& xyd,
                                           const unsigned char*& next) const {
  const uint32_t non_digits = plain_detail::non_digit_mask(start);
  uint8_t read;
  if (read_xyd_block(start, non_digits, plain_format_, xyd)) {
    read = field_x | field_y | field_d;
  } else if ((read = read_xy_block(start, non_digits, plain_format_, xyd)) == 0) {
    return 0;
  } else {
    xyd.d = 0;  // (no D)
  }
  // The line end between blocks is skipped; the next block must start in
  // what was read.
  const unsigned char* const limit = input_.buffer + input_.length;
  next = xyd.end + 1;
  while (next < limit && filter_[*next] == 0) ++next;
  return next < limit ? read : 0;
}

template <class Take>
void BlockReader::read_plain_run(Take&& take) {
  const size_t position = input_.position;
  if (position == 0 || text_position != 0) return;
  const unsigned char* start = input_.buffer + position - 1;
  if (*start != next_char) return;
  int32_t x = fields.x_value;
  int32_t y = fields.y_value;
  int16_t d = fields.d_number;
  uint8_t present = 0;
  for (;;) {
    XydBlock xyd;
    const unsigned char* next;
    const uint8_t read = plain_block_at(start, xyd, next);
    if (read == 0) break;
    const int32_t block_x = (read & field_x) ? xyd.x : x;
    const int32_t block_y = (read & field_y) ? xyd.y : y;
    const int16_t block_d = (read & field_d) ? static_cast<int16_t>(xyd.d) : d;
    const uint32_t after = input_.consumed + static_cast<uint32_t>(next - input_.buffer);
    if (!take(read, block_x, block_y, block_d, after)) break;
    x = block_x;
    y = block_y;
    d = block_d;
    present = read;
    start = next;
  }
  if (present == 0) return;
  fields.block_fields = present;
  fields.mode_g = 0;
  fields.x_value = x;
  fields.y_value = y;
  fields.d_number = d;
  cur_char = '*';
  input_.position = static_cast<size_t>(start + 1 - input_.buffer);
  next_char = filter_[*start];
}

template <class Each>
void BlockReader::read_plain_blocks(Each&& each) {
  if (input_.position == 0 || text_position != 0) return;
  const unsigned char* start = input_.buffer + input_.position - 1;
  if (*start != next_char) return;
  for (;;) {
    XydBlock xyd;
    const unsigned char* next;
    const uint8_t read = plain_block_at(start, xyd, next);
    if (read == 0) return;
    BlockFields& f = fields;
    f.block_fields = read;
    f.mode_g = 0;
    if (read & field_x) f.x_value = xyd.x;
    if (read & field_y) f.y_value = xyd.y;
    if (read & field_d) f.d_number = static_cast<int16_t>(xyd.d);
    keep_plain_text(start, xyd.end);
    cur_char = '*';
    const size_t after = static_cast<size_t>(next + 1 - input_.buffer);
    input_.position = after;
    next_char = filter_[*next];
    each();
    if (input_.position != after || text_position != 0) return;
    start = next;
  }
}

inline void BlockReader::read_char() {
  const int16_t c = next_char;
  if (c >= 0) {
    // The text first: a character store may alias the other fields.
    const int position = text_position;
    if (position < block_text_kept) {
      block_text[position] = static_cast<char>(c);
      text_position = position + 1;
    }
    next_char = fetch_char();
  }
  cur_char = c;
}

}  // namespace convert
