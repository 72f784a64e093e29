#ifndef TARVANE_CORE_PFS_FILEDATA_H
#define TARVANE_CORE_PFS_FILEDATA_H

#include <string>

// Reads the whole file at path, or else the built-in resource ":/<path>", into
// a new NUL-terminated array. Null, with a message on stderr, when neither
// opens. Release the array with freeFileData only.
char *loadFileData(const std::string &path);
void freeFileData(char *data);

#endif
