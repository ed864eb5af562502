#pragma once

// Whether each of the four font files of the set of dots (24 or 15) opens
// from drive C:'s et3 folder, tried in the system's opening order through
// the stand-in. The first that does not is said in one line on standard
// error (where the stand-in looked, and why) and the answer is false. The
// tools ask before they call the system's opener, which would print the
// demo's own message on standard output and end the program.
namespace toolshared {

bool font_set_opens(int dots);

} // namespace toolshared
