#pragma once
// Where the test programs find the game's data, the build's programs and the fuzz corpus. The
// folders are compiled into TestPaths.cpp alone, so every other test source is the same in every
// checkout of the project.
#include <string>

namespace kelvane::testing {

std::string DataDir();
std::string BinaryDir();
std::string FuzzCorpus();

}  // namespace kelvane::testing
