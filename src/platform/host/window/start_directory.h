#pragma once
// Where the window saves its screenshots (F12): the directory the user
// started the program from. The installed launcher and scripts/play.sh run
// the program from its run directory, so they name the user's own in
// AMBER_START_DIR.
#include <string>

namespace amber::host {

// AMBER_START_DIR when it names a directory by an absolute path, else the
// current directory; always absolute, so the window can say where a
// screenshot went.
std::string UserStartDirectory();

}  // namespace amber::host
