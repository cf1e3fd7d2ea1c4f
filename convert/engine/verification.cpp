#include "convert/engine/verification.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "convert/engine/engine.h"
#include "convert/engine/message_text.h"

namespace convert {

void PlotDigest::begin_file() {
  in_region_ = false;
  end_of_plot_ = UINT64_MAX;
  region_left_open_ = false;
  ignored_ = 0;
  have_last_ = false;
  flash_last_ = false;
  count_ = 0;
  hash_ = 0;
  chunks_.clear();
  chunk_positions_.clear();
  ++part_;
}

void PlotDigest::begin_input() {
  part_ = 0;
  dark_ = true;
}

void PlotDigest::start_chunk(uint32_t position) {
  if (count_ != 0) chunks_.push_back(hash_);
  hash_ = 0;
  chunk_positions_.push_back(position);
}

void PlotDigest::keep(DigestKind kind, int16_t d_code, PicturePoint from, PicturePoint to,
                      PicturePoint centre, bool clockwise, uint32_t position) {
  if (part_ != capture_part_) return;
  if (captured_total_ >= capture_first_ && captured_total_ - capture_first_ < capture_count_) {
    DigestItem item;
    item.kind = kind;
    item.dark = dark_;
    item.clockwise = clockwise;
    item.d_code = d_code;
    item.from = from;
    item.to = to;
    item.centre = centre;
    item.position = position;
    captured.push_back(item);
  }
  ++captured_total_;
}

std::vector<uint64_t> PlotDigest::digests() const {
  std::vector<uint64_t> all = chunks_;
  if (count_ != 0) all.push_back(hash_);
  return all;
}

void PlotDigest::capture(int part, uint64_t first, uint64_t count) {
  capture_part_ = part;
  capture_first_ = first;
  capture_count_ = count;
  captured_total_ = 0;
  captured.clear();
}

void PlotDigest::add_arc(PicturePoint from, PicturePoint to, PicturePoint centre, bool clockwise,
                         int d_code, bool region, uint32_t position) {
  // An arc of no radius is no curve: written with no coordinate to carry,
  // it is not read as one.
  if (from == to && centre == from) return;
  const DigestKind kind = region ? DigestKind::arc_edge : DigestKind::arc;
  const int16_t d = static_cast<int16_t>(region ? 0 : d_code);
  have_last_ = true;
  last_to_ = to;
  flash_last_ = false;
  if (capture_part_ >= 0) {
    keep(kind, d, from, to, centre, clockwise, position);
    return;
  }
  push((head(kind, d, clockwise) * 0xC2B2AE3D27D4EB4FULL) ^ (pair(from) * 0x165667B19E3779F9ULL) ^
           (pair(to) * 0x27D4EB2F165667C5ULL) ^ (pair(centre) * 0x9E3779B185EBCA87ULL),
       position);
}

void PlotDigest::note_parameters(const std::vector<std::string>& blocks) {
  for (const std::string& block : blocks) {
    if (block.rfind("AM", 0) == 0) continue;
    size_t start = 0;
    while (start < block.size()) {
      size_t end = block.find('*', start);
      if (end == std::string::npos) end = block.size();
      const std::string_view command(block.data() + start, end - start);
      if (command == "LPD" || command == "LPC") dark_ = command == "LPD";
      start = end + 1;
    }
  }
}

void PlotDigest::begin_region(uint32_t position) {
  if (!in_region_) region_mark(DigestKind::region_start, position);
}

void PlotDigest::end_region(uint32_t position) {
  if (in_region_) region_mark(DigestKind::region_end, position);
}

void PlotDigest::region_mark(DigestKind kind, uint32_t position) {
  in_region_ = kind == DigestKind::region_start;
  flash_last_ = false;
  // A region's edges are no draw: a dot where the contour ended is one.
  have_last_ = false;
  if (capture_part_ >= 0) {
    keep(kind, 0, {}, {}, {}, false, position);
    return;
  }
  push(head(kind, 0, false) * 0xC2B2AE3D27D4EB4FULL, position);
}

namespace {

const char* kind_name(DigestKind kind) {
  switch (kind) {
    case DigestKind::stroke: return "a stroke";
    case DigestKind::arc: return "an arc";
    case DigestKind::flash: return "a flash";
    case DigestKind::edge: return "a region edge";
    case DigestKind::arc_edge: return "a region arc";
    case DigestKind::region_start: return "a region's start";
    case DigestKind::region_end: return "a region's end";
  }
  return "an item";
}

std::string point_text(PicturePoint p) {
  return format_line("X%ldY%ld", static_cast<long>(p.x), static_cast<long>(p.y));
}

std::string item_text(const DigestItem& item) {
  if (item.kind == DigestKind::region_start || item.kind == DigestKind::region_end) {
    return kind_name(item.kind);
  }
  std::string text = kind_name(item.kind);
  text += format_line(" with D%d", item.d_code);
  if (item.kind == DigestKind::flash) return text + " at " + point_text(item.from);
  text += " from " + point_text(item.from) + " to " + point_text(item.to);
  if (item.kind == DigestKind::arc || item.kind == DigestKind::arc_edge) {
    text += " about " + point_text(item.centre) + (item.clockwise ? " clockwise" : "");
  }
  return text + (item.dark ? "" : " in clear polarity");
}

bool near(PicturePoint a, PicturePoint b) {
  return std::llabs(static_cast<int64_t>(a.x) - b.x) <= 1 &&
         std::llabs(static_cast<int64_t>(a.y) - b.y) <= 1;
}

std::string possessive(DigestKind kind) { return std::string(kind_name(kind)) + "'s"; }

// What differs, shortly: the message says where and what.
std::string compare_items(const DigestItem& w, const DigestItem& r) {
  const std::string what = kind_name(w.kind);
  if (w.kind != r.kind) return what + " read as " + kind_name(r.kind);
  if (w.dark != r.dark) return what + "'s polarity";
  if (w.d_code != r.d_code)
    return format_line("%s's D%d read as D%d", what.c_str(), w.d_code, r.d_code);
  if (w.clockwise != r.clockwise) return what + "'s direction";
  if (!near(w.from, r.from)) {
    return possessive(w.kind) + (w.kind == DigestKind::flash ? " point" : " start");
  }
  if (w.kind != DigestKind::flash && !near(w.to, r.to)) return possessive(w.kind) + " end";
  if ((w.kind == DigestKind::arc || w.kind == DigestKind::arc_edge) && !near(w.centre, r.centre)) {
    return possessive(w.kind) + " centre";
  }
  return "";
}

}  // namespace

Difference first_difference(const std::vector<DigestItem>& written,
                            const std::vector<DigestItem>& read, bool written_whole,
                            bool read_whole) {
  Difference d;
  const std::size_t common = std::min(written.size(), read.size());
  for (d.index = 0; d.index < common; ++d.index) {
    d.what = compare_items(written[d.index], read[d.index]);
    if (!d.what.empty()) {
      d.detail = "Written: " + item_text(written[d.index]) + "; read: " + item_text(read[d.index]);
      return d;
    }
  }
  if (written.size() > common && read_whole) {
    d.what = std::string(kind_name(written[common].kind)) + " not read";
    d.detail = "Written: " + item_text(written[common]);
  } else if (read.size() > common && written_whole) {
    d.what = std::string(kind_name(read[common].kind)) + " read, not written";
    d.detail = "Read: " + item_text(read[common]);
  }
  return d;
}

uint64_t block_number(InputFile& file, uint64_t position, char block_end) {
  uint64_t blocks = 0;
  uint64_t offset = 0;
  bool in_parameter = false;
  char buffer[65536];
  while (offset < position) {
    const ssize_t n = file.read(buffer, sizeof buffer);
    if (n <= 0) break;
    for (ssize_t i = 0; i < n && offset < position; ++i, ++offset) {
      const char c = static_cast<char>(buffer[i] & 0x7F);
      if (c == '%') {
        if (in_parameter) ++blocks;
        in_parameter = !in_parameter;
      } else if (c == block_end && !in_parameter) {
        ++blocks;
      }
    }
  }
  return blocks;
}

namespace {

// The surroundings of a reading or a writing made again inside a file's
// conversion: nothing is shown; Ctrl-C still reaches it. The reading gives a
// file up at its first bad block; the writing made again ignores every error
// the conversion went past.
class QuietHost : public EngineHost {
 public:
  QuietHost(EngineHost& outer, bool ignore) : outer_(outer), ignore_(ignore) {}
  ErrorAnswer ask_not_yes(const char* text) override {
    const std::string_view question(text);
    for (const ErrorCode code : accepted) {
      if (question.rfind(error_message(code), 0) == 0) return ErrorAnswer::ignore;
    }
    return ignore_ ? ErrorAnswer::ignore : ErrorAnswer::give_up;
  }
  YesNo ask_yes_no(const char*) override { return YesNo::no; }
  void post_message(const char*) override {}
  void post_status(const char*) override {}
  void show_message_line(const char*) override {}
  void show_summary(const char*) override {}
  // The look run_file takes before a file starts is the conversion's to
  // take: a Ctrl-C it has not seen yet is left for its next file.
  // The errors of a file's end the writer left there as its input had them.
  std::vector<ErrorCode> accepted;

  bool poll_break() override {
    if (!started_) {
      started_ = true;
      return false;
    }
    return outer_.poll_break();
  }

 private:
  EngineHost& outer_;
  bool ignore_;
  bool started_ = false;
};

// An output that goes nowhere.
class NullOutput : public OutputFile {
 public:
  bool write(const char*, size_t) override { return true; }
  bool close(ErrorCode) override { return true; }
};

// Inputs read again and outputs that go nowhere. Only a plain file can be
// read again as it was (a pipe's text is gone).
class QuietFiles : public FileService {
 public:
  // The inputs as outer opens them.
  explicit QuietFiles(FileService& outer) : outer_(&outer) {}
  // Every input the written output, read back from its start.
  explicit QuietFiles(OutputFile& written) : written_(&written) {}
  int walk_file_list(const PerFile&, const char*, const char*, int) override { return 0; }
  std::unique_ptr<InputFile> open_input(const char* path) override {
    std::unique_ptr<InputFile> file =
        outer_ != nullptr ? outer_->open_input(path) : written_->read_back();
    if (file != nullptr && !file->plain_file()) return nullptr;
    return file;
  }
  std::unique_ptr<OutputFile> open_output(const char*) override {
    return std::make_unique<NullOutput>();
  }
  std::unique_ptr<ReportFile> create_report(const char*) override { return nullptr; }
  std::string numbered_name(const char* path, int) override { return path; }
  std::string timestamp_text() override { return ""; }

 private:
  FileService* outer_ = nullptr;
  OutputFile* written_ = nullptr;
};

// The settings under which an output is read back: its own format, as
// Inspect reads it, with no transformation and every D Code as it is.
Environment reading_environment(const Environment& env, const NumberFormat& format,
                                bool with_format) {
  Environment r = env;
  r.action = Action::inspect;
  r.in_format.int_digits = format.int_digits;
  r.in_format.dec_digits = format.dec_digits;
  // All digits written read as digits with leading zeros.
  r.in_format.zero_suppression = format.zero_suppression == ZeroSuppression::trailing
                                     ? ZeroSuppression::trailing
                                     : ZeroSuppression::leading;
  r.in_format.coordinate_mode = format.coordinate_mode;
  r.in_format.units = format.units;
  r.out_format.int_digits = format.int_digits;
  r.out_format.dec_digits = format.dec_digits;
  r.out_format.units = format.units;
  r.out_format_from_input = 0;
  r.in_block_end = env.out_block_end;
  // An output that states its format (%FS, %MO) is read in it, as any file
  // of the Gerber format is.
  r.in_format_from_file = with_format ? 1 : 0;
  r.aperture_table[0] = '\0';
  r.out_format.coordinate_mode = CoordinateMode::absolute;
  r.out_format.zero_suppression = ZeroSuppression::leading;
  r.output_options = option_comments;
  r.d03_modal = 0;
  r.x_offset = r.y_offset = 0.0f;
  r.rotation = AngleSetting{};
  r.rotation_class = 0;
  r.mirror = 0;
  r.scale_x = r.scale_y = 1.0;
  reset_d_code_map(r);
  return r;
}

struct Reading {
  ErrorCode error = ErrorCode::none;
  uint32_t error_position = 0;
  std::string block_text;  // of the block the reading failed in
};

// The written output read back; name stands for it in what the reading says.
Reading read_output(const Environment& env, EngineHost& host, OutputFile& output,
                    const std::string& name, const NumberFormat& format, PlotDigest& digest,
                    const PlotDigest& written, uint64_t size, bool with_format) {
  const Environment settings = reading_environment(env, format, with_format);
  QuietHost quiet(host, false);
  if (!written.ends_plot(size)) quiet.accepted.push_back(ErrorCode::ends_early);
  if (written.region_left_open()) quiet.accepted.push_back(ErrorCode::region_not_closed);
  for (const ErrorCode code : {ErrorCode::bad_parameter, ErrorCode::aperture_conflict,
                               ErrorCode::parameter_refused, ErrorCode::parameter_not_closed}) {
    if (written.ignored(code)) quiet.accepted.push_back(code);
  }
  QuietFiles quiet_files(output);
  auto reader = std::make_unique<Engine>(settings, quiet, quiet_files);
  reader->verify_outputs = false;
  reader->writer.count_statistics = false;  // its report is never written
  reader->fixed_digest = &digest;
  reader->selections_as_written = true;
  reader->prepare_action();
  Reading reading;
  if (!reader->run_file(name.c_str(), "NUL")) {
    reading.error =
        reader->run.file_error == ErrorCode::none ? ErrorCode::cant_open : reader->run.file_error;
    reading.error_position = reader->reader.error_char_pos;
    reading.block_text = reader->reader.block_text;
  }
  return reading;
}

// The writing side made again: the input converted once more as it was,
// its output going nowhere.
bool write_again(const Environment& env, EngineHost& host, FileService& files,
                 const std::string& input, const std::string& output, PlotDigest& digest) {
  QuietHost quiet(host, true);
  QuietFiles quiet_files(files);
  auto writer = std::make_unique<Engine>(env, quiet, quiet_files);
  writer->verify_outputs = false;
  writer->fixed_digest = &digest;
  if (!writer->tables.load()) return false;
  writer->prepare_action();
  writer->run_file(input.c_str(), output.c_str());
  return writer->run.file_error != ErrorCode::aborted;
}

}  // namespace


// A long incremental step written as pieces: each piece is what is meant.
void OutputWriter::digest_piece(int d, bool last, PicturePoint from, PicturePoint to) {
  if (!run_.region && state.aperture == 0) return;  // no aperture yet: nothing is exposed
  const int d_code = output_d_code(env_, state.aperture);
  if (d == 1) {
    digest->add_stroke(from, to, d_code, run_.region != 0, reader_.read_position());
  } else if (d == 3 && last) {
    digest->add_flash(to, d_code, run_.region != 0, reader_.read_position());
  }
}

void OutputWriter::digest_arc(int g, bool quadrant, int32_t ci, int32_t cj) {
  if (!run_.region && state.aperture == 0) return;  // no aperture yet: nothing is exposed
  const PictureItem arc = written_arc(g, quadrant, ci, cj);
  const int d_code = output_d_code(env_, state.aperture);
  digest->add_arc(arc.from, arc.to, arc.centre, arc.clockwise, d_code, run_.region != 0,
                  reader_.read_position());
}

void OutputWriter::digest_region(bool begin) {
  if (begin) {
    digest->begin_region(reader_.read_position());
  } else {
    digest->end_region(reader_.read_position());
  }
}

bool Engine::verify_written_output() {
  if (writer.digest != &own_digest_) return true;
  OutputFile& written_file = *writer.stream.file;
  if (!written_file.readable()) return true;  // a device or a pipe: nothing to read back
  const std::string& path = run.output_name;
  // Blocks are counted in what was written, read from its start each time.
  const auto block_number = [&written_file](uint64_t position, char block_end) -> uint64_t {
    const std::unique_ptr<InputFile> file = written_file.read_back();
    return file != nullptr ? convert::block_number(*file, position, block_end) : 0;
  };
  // The %FS reaches the output with the comments kept, or with the table's header.
  bool with_format =
      (run.gerber_format != 0 && (env.output_options & option_comments)) || run.table_header != 0;
  PlotDigest read;
  Reading reading = read_output(env, host, written_file, path, out_format, read, own_digest_,
                                writer.stream.written, with_format);
  if (with_format && reading.error == ErrorCode::cant_open) {
    // Its head does not say the format (a %FS after the first data): it is
    // read in the output's settings.
    with_format = false;
    read = PlotDigest();
    reading = read_output(env, host, written_file, path, out_format, read, own_digest_,
                          writer.stream.written, false);
  }
  if (reading.error == ErrorCode::aborted) {
    host.show_message_line("Aborted");
    run.file_error = ErrorCode::aborted;
    return false;
  }
  const char block_end = writer.state.block_end_char;
  Difference difference;
  uint64_t block = 0;
  if (reading.error != ErrorCode::none) {
    const char* reason = error_message(reading.error);
    difference.what = *reason != '\0' ? reason : "the file cannot be read";
    difference.detail = "Block=" + reading.block_text;
    block = block_number(reading.error_position, block_end) + 1;
  } else {
    const std::vector<uint64_t> written_digests = own_digest_.digests();
    const std::vector<uint64_t> read_digests = read.digests();
    if (written_digests == read_digests && own_digest_.count() == read.count()) {
      ++verified_files;
      return true;
    }
    // Both sides again, a window of two chunks from each chunk that differs,
    // until a difference beyond one unit is found.
    const int part = own_digest_.part();
    const std::size_t chunks = std::max(written_digests.size(), read_digests.size());
    for (std::size_t c = 0; c < chunks && difference.what.empty(); ++c) {
      if (c < written_digests.size() && c < read_digests.size() &&
          written_digests[c] == read_digests[c]) {
        continue;
      }
      const uint64_t first = c * PlotDigest::chunk_items;
      const uint64_t window = 2 * PlotDigest::chunk_items;
      PlotDigest written_again;
      written_again.capture(part, first, window);
      PlotDigest read_again;
      read_again.capture(0, first, window);
      const bool rewritten =
          write_again(env, host, files, run.input_name, run.output_name, written_again);
      read_output(env, host, written_file, path, out_format, read_again, own_digest_,
                  writer.stream.written, with_format);
      if (!rewritten || written_again.count() != own_digest_.count()) {
        // The input cannot be read as it was: the chunk is all that is known.
        difference.what = "the plot differs from here on";
        difference.detail = "The input cannot be read again to say more";
        const std::vector<uint32_t>& positions = read.chunk_positions();
        block = c < positions.size() ? block_number(positions[c], block_end)
                                     : block_number(UINT64_MAX, block_end);
        break;
      }
      difference =
          first_difference(written_again.captured, read_again.captured,
                           first + window >= own_digest_.count(), first + window >= read.count());
      if (!difference.what.empty()) {
        const std::vector<DigestItem>& items = read_again.captured;
        block = difference.index < items.size()
                    ? block_number(items[difference.index].position, block_end)
                    : block_number(UINT64_MAX, block_end);
      }
      ++c;  // the window held the next chunk too
    }
    if (difference.what.empty()) {
      ++verified_files;  // every difference within one unit
      return true;
    }
  }
  // The message line keeps the last message: the one that says where.
  host.post_message(difference.detail.c_str());
  const std::string kept = written_file.keep();
  if (!kept.empty()) {
    host.post_message(format_line("\aWhat was written is kept as '%s'", kept.c_str()).c_str());
  }
  host.post_message(format_line("\aOutput does not read back as written: block %llu, %s",
                                static_cast<unsigned long long>(block), difference.what.c_str())
                        .c_str());
  run.file_error = ErrorCode::not_verified;
  return false;
}

}  // namespace convert
