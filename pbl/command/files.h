// Files and folders named by UTF-8 paths, on Linux and on Windows alike (the
// Windows build turns each path into UTF-16 and calls the wide functions, so
// paths in any language work). Failures say why; nothing throws.
#ifndef PBL_COMMAND_FILES_H
#define PBL_COMMAND_FILES_H

#include <stdio.h>

#include <string>

// Opens path as fopen does.
FILE* OpenFile(const std::string& path, const char* mode);

// The whole content of a file.
bool ReadFileBytes(const std::string& path, std::string* bytes, std::string* why);

// Writes content to path under a temporary name first, then renames it, so a
// failure never leaves a partial file under the final name.
bool WriteFileInPlace(const std::string& path, const std::string& content, std::string* why);

// Makes the folder path where it is not one already.
bool MakeFolder(const std::string& path, std::string* why);

// Whether path names a folder.
bool IsFolder(const std::string& path);

// Standard output and error as bytes, with no line-end translation; on
// Windows a console shows them as UTF-8 while the program runs. Gives what
// RestoreOutput takes at the end.
unsigned BinaryOutput();
void RestoreOutput(unsigned codePage);

#endif
