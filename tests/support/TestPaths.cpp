/*
 * Hands out three paths fixed by macros when this source is compiled.
 */
#include "support/TestPaths.h"

namespace kelvane::testing {

std::string DataDir() { return KELVANE_DATA_DIR; }
std::string BinaryDir() { return KELVANE_BINARY_DIR; }
std::string FuzzCorpus() { return KELVANE_FUZZ_CORPUS; }

}  // namespace kelvane::testing
