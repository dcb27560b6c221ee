// A file system of a case's own: a tmpfs mounted over a run folder, in the
// runner's own mount namespace, and why a build or machine cannot have one.
#pragma once

#include <filesystem>
#include <string>

#include "runner.h"

namespace vorn::end_to_end {

// Mounted at construction, unmounted (lazily, should anything in it still be
// open) when the case ends.
class Tmpfs {
public:
    Tmpfs(const RunFolder& folder, const char* options);
    ~Tmpfs();
    Tmpfs(const Tmpfs&) = delete;
    Tmpfs& operator=(const Tmpfs&) = delete;

    void remount_read_only() const;

private:
    std::filesystem::path path_;
};

// Why a mounted file system cannot be arranged for this build, or empty.
std::string why_no_mount();

}  // namespace vorn::end_to_end
