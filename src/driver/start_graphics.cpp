/*
 * Starts graphics, asking for another driver directory as long as the driver file is not found,
 * and hooks the program's end so that graphics is closed there. StartGraphics saves the exit
 * procedure it finds, and GraphExitHandler puts that one back before closing.
 */
#include "driver/start_graphics.h"

#include <cstdint>
#include <string>

#include "platform/graph/graph.h"
#include "platform/runtime/runtime.h"

namespace amber {
namespace {

ExitProcedure SavedExitHandler = nullptr;
constexpr std::size_t kMaxDriverPath = 255;

}  // namespace

void GraphExitHandler() {
  SetExitProc(SavedExitHandler);
  CloseGraph();
}

void ForgetSavedExitHandler() { SavedExitHandler = nullptr; }

void StartGraphics() {
  SetDirectVideo(false);
  SavedExitHandler = GetExitProc();
  SetExitProc(&GraphExitHandler);

  std::string DriverPath;
  std::int16_t graphDriver = Detect;
  std::int16_t graphMode = 0;
  std::int16_t result = grOk;
  do {
    // InitGraph can replace Detect in this variable, so each retry has to ask for detection again.
    graphDriver = Detect;
    RegisterBGIdriver(EgaVgaDriver());
    RegisterBGIfont(GothicFontImage());
    RegisterBGIfont(SansSerifFontImage());
    RegisterBGIfont(SmallFontImage());
    RegisterBGIfont(TriplexFontImage());
    InitGraph(graphDriver, graphMode, DriverPath);
    result = GraphResult();
    if (result != grOk) {
      WriteLine("Graphics error: " + GraphErrorMsg(result));
      // Only a missing driver file can be cured by another path; other errors end the program with
      // code 1.
      if (result != grFileNotFound) Halt(1);
      WriteLine("Enter full path to BGI driver or type <Ctrl-Break> to quit:");
      DriverPath = ReadLine();
      if (DriverPath.size() > kMaxDriverPath) DriverPath.resize(kMaxDriverPath);
      WriteLine("");
    }
  } while (result != grOk);

  Randomize();
}

}  // namespace amber
