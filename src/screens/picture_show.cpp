#include "screens/picture_show.h"

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/runtime/runtime.h"
#include "screens/screen_lines.h"

namespace amber {
namespace {

constexpr std::string_view HideViewerTail = "/C ren orbix.dat gifs.exe";
constexpr std::string_view RunViewerTail = "/C gifs.exe";
constexpr std::string_view RestoreViewerTail = "/C ren gifs.exe orbix.dat";

constexpr ScreenLine BeforeViewerLines[] = {
    {"Well, that plasma was something, wasn't it? But we have more!", 61},
    {"While coding this demo we drew a few pictures of our own and", 60},
    {"since we like them so much you are going to see them too. We", 60},
    {"called up our own viewer. Here come the GIFs!!", 46},
    {"", 0},
};
static_assert(LinesHaveTheirLengths(BeforeViewerLines));

constexpr ScreenLine PromptLine[] = {
    {"Press any key once you have seen enough pictures.....", 53},
};
static_assert(LinesHaveTheirLengths(PromptLine));

constexpr ScreenLine AfterViewerLines[] = {
    {"Hope you liked those pictures, they took us ages to draw!!", 58},
    {"But there is still one more effect to come before we go..", 57},
    {"So lean back and enjoy the very final part of this amazing", 58},
    {"demo.", 5},
};
static_assert(LinesHaveTheirLengths(AfterViewerLines));

constexpr std::uint16_t NarrationBeforePromptMs = 10000;
constexpr std::uint16_t PromptBeforeViewerMs = 2000;
constexpr std::uint16_t SecondNarrationMs = 10000;

// One command through the interpreter, with the vectors DOS had at start-up.
// The interpreter's name is looked up afresh each time and used whole; what
// the run returns is of no interest: a failed run changes nothing here.
void RunThroughInterpreter(std::string_view commandTail) {
  SwapVectors();
  const std::string interpreter = GetEnv("COMSPEC");
  static_cast<void>(Exec(interpreter, commandTail));
  SwapVectors();
}

constexpr std::string_view ViewerFile = "orbix.dat";
constexpr std::string_view ViewerProgram = "gifs.exe";

// The exit procedure that was in place before the interlude chained its own.
ExitProcedure ExitBeforePictureShow = nullptr;

// Whether the viewer's own name is this run's to give back: its other name
// was free before the first rename, and (once that rename has run) taken
// after it. Should the run end while the first rename runs, the way out
// looks for the other name itself.
bool ViewerNameIsOurs = false;

std::string_view DosErrorText(std::int16_t error) {
  switch (error) {
    case 2: return "File not found";
    case 3: return "Path not found";
    case 5: return "Access denied";
    case 80: return "Duplicate file name";
  }
  return "DOS error";
}

// Gives the viewer its own name back where the interpreter did not (it could
// not run, it was stopped, there are no processes left to start): through
// the runtime's own rename, never over a file under the data file's name. A
// name that cannot be given back is said, for whoever runs the program.
void PutViewerNameBack() {
  if (!ViewerNameIsOurs || !FileExists(ViewerProgram)) return;
  const std::int16_t error = RenameFile(ViewerProgram, ViewerFile);
  if (error == 0) return;
  std::string line = "the picture viewer keeps the name ";
  line.append(ViewerProgram).append(": it could not be renamed back to ").append(ViewerFile).append(" (");
  line.append(DosErrorText(error)).append(")");
  WriteErrorLine(line);
}

// Should the program end while the viewer bears its other name (a stop, the
// break key noticed at a console line, the run given up), the way out gives
// it its name back first, as the interlude's last step would have, then goes
// on down the chain. It starts no program: nothing on the way out can be cut
// short by a second stop.
void PictureShowExit() {
  SetExitProc(ExitBeforePictureShow);
  PutViewerNameBack();
}

}  // namespace

void PictureShow() {
  ExitBeforePictureShow = GetExitProc();
  ViewerNameIsOurs = !FileExists(ViewerProgram);
  SetExitProc(&PictureShowExit);
  RunThroughInterpreter(HideViewerTail);
  ViewerNameIsOurs = ViewerNameIsOurs && FileExists(ViewerProgram);

  TextMode3();
  ClrScr();
  WriteLines(BeforeViewerLines);
  Delay(NarrationBeforePromptMs);
  WriteLines(PromptLine);
  Delay(PromptBeforeViewerMs);

  RunThroughInterpreter(RunViewerTail);

  // The viewer leaves the display in text mode; only the screen is cleared.
  ClrScr();
  WriteLines(AfterViewerLines);
  Delay(SecondNarrationMs);

  RunThroughInterpreter(RestoreViewerTail);
  PutViewerNameBack();
  SetExitProc(ExitBeforePictureShow);
}

}  // namespace amber
