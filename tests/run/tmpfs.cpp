#include "tmpfs.h"

#include <sys/mount.h>

#include <stdexcept>

namespace vorn::end_to_end {

Tmpfs::Tmpfs(const RunFolder& folder, const char* options) : path_(folder.path()) {
    if (mount("tmpfs", path_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options) != 0) {
        throw std::runtime_error("could not mount a tmpfs");
    }
}

Tmpfs::~Tmpfs() {
    umount2(path_.c_str(), MNT_DETACH);
}

void Tmpfs::remount_read_only() const {
    if (mount("tmpfs", path_.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV,
              nullptr) != 0) {
        throw std::runtime_error("could not remount the tmpfs read-only");
    }
}

std::string why_no_mount() {
    if (runner().under_wine()) {
        // Run by hand without a running wineserver, wine starts one in this
        // namespace, and the cases run (a read-only file system then gives 5).
        return "the test run's persistent wineserver opens the files, and it lives "
               "outside the mount namespace this mount is made in";
    }
    return runner().cannot_mount;
}

}  // namespace vorn::end_to_end
