// Copying a release file through the platform's LZ expansion: a compressed source is
// expanded, a plain one copied byte for byte.
#pragma once
#include <string>

// Deletes the target, then copies the source into it. A failure is reported in a box
// titled "Error" with no owner and gives false.
bool lzCopyFile(const std::string& source, const std::string& target);
