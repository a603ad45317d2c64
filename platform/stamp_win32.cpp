// File stamps on Windows: never trusted. A share's or a FAT volume's times
// prove nothing, and NTFS may put off the last-write time of an open file,
// so the reader reads the file again at every need.
#include "platform/stamp.h"

namespace platform {

FileStamp stamp_of(File&) { return FileStamp{}; }

bool unchanged_since(const std::string&, const FileStamp&) { return false; }

}  // namespace platform
