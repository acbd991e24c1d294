#pragma once
// The picture-viewer interlude between the plasma and the noise field.

namespace amber {

// Renames orbix.dat to gifs.exe through the command interpreter named by
// COMSPEC, narrates, runs the viewer, narrates again and renames the viewer
// back. Checks no result: every failure is passed over, every text and wait
// still happens. Returns in text mode 3 with the second narration on screen.
void PictureShow();

}  // namespace amber
