// Reading the input and writing the files and the console text of a compile run.
#pragma once

#include <string>

namespace refc
{

// Reads a whole file; on failure returns false and sets error to a sentence naming the file.
bool ReadWholeFile(const std::string& path, std::string& data, std::string& error);

// Writes a whole file through a temporary beside it, so a failed write never leaves a
// truncated file under the final name.
bool WriteWholeFile(const std::string& path, const std::string& data, std::string& error);

// Writes all of text to a descriptor, retrying short writes.
bool WriteAll(int fd, const std::string& text);

} // namespace refc
