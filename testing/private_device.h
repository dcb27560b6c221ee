// A device node of a test's own, in the test's own folder, with the numbers of
// a system device such as /dev/null: a lock taken on it meets no other test
// or process, as a lock on the shared /dev/null would. Making one needs root
// and a file system that allows devices.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace vorn::testing {

// Makes the node at `path`, like the device `like`; gives why it cannot, or
// an empty text once it is there and opens.
inline std::string make_private_device(const std::string& like, const std::string& path) {
    struct stat device {};
    if (stat(like.c_str(), &device) != 0 || !S_ISCHR(device.st_mode)) {
        return like + " is no character device here";
    }
    if (mknod(path.c_str(), S_IFCHR | 0666, device.st_rdev) != 0) {
        return std::string("a device node of the test's own cannot be made (needs root): ") +
               std::strerror(errno);
    }
    const int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        std::string why = std::string("this file system refuses devices: ") + std::strerror(errno);
        unlink(path.c_str());
        return why;
    }
    close(fd);
    return "";
}

}  // namespace vorn::testing
