// Placeholder translation unit so the library exists before its pieces do.
namespace textui { int library_revision() { return 1; } }
