// Compiled once for each edge in tests/layers/CMakeLists.txt, with LAYER_HEADER
// naming a header of another area: it compiles only where the library it is
// built against stands on that area.
#include LAYER_HEADER

int layer_reach_anchor = 0;
