/*
 * Points BIG5VGA_DRIVE_C at dir_ after copying any old value, since setenv may invalidate the
 * pointer getenv returned.
 */
#include "tests/support/drivec.hpp"

#include <stdlib.h>

namespace testsupport {

DriveC::DriveC()
{
    if (const char* old = getenv("BIG5VGA_DRIVE_C"))
        previous_ = old;
    setenv("BIG5VGA_DRIVE_C", dir_.str().c_str(), 1);
}

DriveC::~DriveC()
{
    if (previous_)
        setenv("BIG5VGA_DRIVE_C", previous_->c_str(), 1);
    else
        unsetenv("BIG5VGA_DRIVE_C");
}

} // namespace testsupport
