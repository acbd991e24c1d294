#pragma once

namespace amber::host {

// What the program puts right for itself before it opens anything:
//  - a standard input, output or error that was closed when the program
//    started is opened on /dev/null. Otherwise the first files opened would
//    take those numbers, and the console's text, meant for the terminal,
//    would go into a trace, a WAV file or a recording;
//  - SIGXFSZ is ignored: a write past the file-size limit (ulimit -f) then
//    fails like any other, with EFBIG ("File too large"), and is reported
//    with the file's name, instead of ending the process with every output
//    half-written.
void SetUpProcess();

}  // namespace amber::host
