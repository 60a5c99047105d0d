// The shared-memory segments SDL makes for its window surfaces on X11 (the
// server reads the picture from them) are made readable and writable by
// any user of the machine. Ours are the owner's alone.
#pragma once

namespace vl::sdl {

// Gives every shared-memory segment this process created that others may
// read or write the owner's access alone (mode 0600). The server keeps the
// access it was given when the segment was attached.
void keep_shared_segments_private();

}  // namespace vl::sdl
