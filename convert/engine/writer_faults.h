// Faults the writer can be made to commit, in a build for the tests of the
// read-back only: each is committed once, at its first chance, and then
// cleared. The programs are never built with them.
#pragma once

#ifdef PHOTOPLOT_WRITER_FAULTS
namespace convert {

enum class WriterFault {
  none,
  digit_dropped,  // the last digit of an X with two or more digits
  block_lost,     // a whole motion block
  arc_flipped,    // G02 written as G03 or the other way round
};

extern WriterFault writer_fault;

}  // namespace convert
#endif
