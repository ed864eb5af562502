#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "tests/support/tempdir.hpp"

namespace testsupport {

// A fresh temporary directory that is drive C: of this process while the
// object lives: BIG5VGA_DRIVE_C names it from construction, and is put back
// as it was found (set to its old value, or unset) when the object goes.
// Only one lives at a time.
class DriveC {
public:
    DriveC();
    ~DriveC();
    DriveC(const DriveC&) = delete;
    DriveC& operator=(const DriveC&) = delete;

    const std::filesystem::path& path() const { return dir_.path(); }
    std::string str() const { return dir_.str(); }
    // The host path of c:\et3\NAME.
    std::filesystem::path font(const char* name) const { return path() / "et3" / name; }

private:
    TempDir dir_;
    std::optional<std::string> previous_;
};

} // namespace testsupport
