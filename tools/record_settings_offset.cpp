// Run after plot is linked: finds plot's settings record in the program
// file and writes the record's file offset into its first field, so that
// the program can later write its settings back to the same place.
//
//   record_settings_offset PROGRAM
//
// The record is found by its unrecorded marker followed by the default
// settings; anything but exactly one such place is refused, since patching
// the wrong bytes would break the program.

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "plot/transmit_settings.h"

namespace {

std::string record_bytes(const plot::TransmitSettings& record) {
  return std::string(reinterpret_cast<const char*>(&record), sizeof record);
}

std::vector<size_t> find_all(const std::string& haystack, const std::string& needle) {
  std::vector<size_t> places;
  for (size_t at = haystack.find(needle); at != std::string::npos;
       at = haystack.find(needle, at + 1)) {
    places.push_back(at);
  }
  return places;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: record_settings_offset PROGRAM\n");
    return 2;
  }
  const char* program = argv[1];
  std::ifstream in(program, std::ios::binary);
  std::string contents((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!in.good() && !in.eof()) {
    std::fprintf(stderr, "record_settings_offset: cannot read %s\n", program);
    return 1;
  }
  in.close();

  plot::TransmitSettings record = plot::default_transmit_settings();
  std::vector<size_t> places = find_all(contents, record_bytes(record));
  if (places.size() != 1) {
    std::fprintf(
        stderr,
        "record_settings_offset: %s holds %zu unrecorded settings records, expected exactly one\n",
        program, places.size());
    return 1;
  }
  size_t offset = places[0];
  if (offset > 0xFFFFFFF0u) {
    std::fprintf(stderr, "record_settings_offset: the record in %s lies beyond 4 GB\n", program);
    return 1;
  }
  record.file_offset = static_cast<uint32_t>(offset);

  std::fstream out(program, std::ios::binary | std::ios::in | std::ios::out);
  out.seekp(static_cast<std::streamoff>(offset));
  out.write(reinterpret_cast<const char*>(&record.file_offset), sizeof record.file_offset);
  out.close();
  if (!out) {
    std::fprintf(stderr, "record_settings_offset: cannot write %s\n", program);
    return 1;
  }
  return 0;
}
