#ifndef TARVANE_EXPORT_EXPORTPROGRESS_H
#define TARVANE_EXPORT_EXPORTPROGRESS_H

#include <functional>

// Told how many of the export's steps are done; returning false cancels the export, which
// then fails with the message "export cancelled". A cancelled glTF export writes no file; a
// cancelled texture export keeps the images already written.
using ExportProgress = std::function<bool(int done, int total)>;

#endif
