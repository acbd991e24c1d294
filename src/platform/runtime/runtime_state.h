#pragma once
#include <cstdint>
#include <functional>
#include <vector>
#include <string>
#include <string_view>

#include "platform/machine/machine.h"
#include "platform/runtime/child_run.h"
#include "platform/runtime/runtime.h"

namespace amber::runtime {

// The runtime's own state on one emulated PC: console, random generator,
// exit-handler pointer, interrupt-vector swap.
class Runtime {
 public:
  explicit Runtime(machine::Machine& machine) : machine_(machine) {}

  machine::Machine& machine() { return machine_; }

  // The runtime's start-up: console set-up (text mode if a graphics mode is
  // on; the text colour from the cell under the cursor, blink bit cleared).
  void startUp();

  // Console.
  void textMode3();
  void clearScreen();
  void write(std::string_view text);
  void writeLine(std::string_view text);
  std::string readLine();
  char readKey();
  void setDirectVideo(bool direct) { directVideo_ = direct; }
  bool directVideo() const { return directVideo_; }
  // Every console line also goes to a descriptor of the host's: standard
  // output unless told otherwise (standard error when an output file is
  // standard output; -1 for none, as in tests). Lines are at most a screen
  // row long, as the text screen wraps them; once a stop is asked for, the
  // copy is dropped, so that a full pipe never holds the run's end up.
  void setEchoDescriptor(int fd) { echoDescriptor_ = fd; }
  void setEchoToStdout(bool echo) { echoDescriptor_ = echo ? 1 : -1; }
  // A line for whoever runs the program, on the host's standard error and
  // not on the PC's screen: something the run could not put right.
  void reportProblem(std::string_view what);
  std::uint8_t textAttr() const { return textAttr_; }
  // The break key: if pressed since the last look, empties the keyboard
  // buffer, echoes ^C and ends the program with 255.
  void checkBreak();

  // Random numbers (a 32-bit linear congruential generator).
  void randomize();
  std::int16_t random(std::int16_t n);
  double randomReal();
  std::uint32_t randSeed() const { return randSeed_; }
  void setRandSeed(std::uint32_t seed) { randSeed_ = seed; }

  // The initialisation of a unit linked into the program (as the graphics
  // library is), run at each program start after the runtime's own, in the
  // order added.
  void addUnitInitialisation(std::function<void()> initialise) { unitInitialisations_.push_back(std::move(initialise)); }
  void initialiseUnits() {
    for (const auto& initialise : unitInitialisations_) initialise();
  }

  ExitProcedure exitProc() const { return exitProc_; }
  void setExitProc(ExitProcedure p) { exitProc_ = p; }

  // The stretch of the step sequence the host wants shown: nothing is shown,
  // sounded or traced before step `from`; the run ends after step `to`.
  struct StepRange {
    int from = 1;
    int to = 1 << 30;
  };
  void setStepRange(StepRange range) { stepRange_ = range; }
  const StepRange& stepRange() const { return stepRange_; }
  int currentStep() const { return currentStep_; }
  const std::string& currentStepName() const { return currentStepName_; }
  void beginStep(int number, std::string_view name);
  // Told of every step as it begins, at its virtual time (the host's
  // timeline learns where the steps really start).
  using StepObserver = std::function<void(int number, machine::Nanos at)>;
  void setStepObserver(StepObserver observer) { stepObserver_ = std::move(observer); }

  // How the last screen stays once the program has ended by itself at the
  // end of its stretch of steps: `hold` of virtual time, then until a key
  // comes (or the run is stopped), at most `untilKey` more. Nothing is held
  // unless the host asks (it does where someone sees the picture).
  struct LastScreenHold {
    machine::Nanos hold = 0;
    machine::Nanos untilKey = 0;
  };
  void setLastScreenHold(LastScreenHold hold) { lastScreenHold_ = hold; }
  const LastScreenHold& lastScreenHold() const { return lastScreenHold_; }

  // Whether the program came to its end (its exit event) before any stop was
  // asked for: what follows (the last screen's hold, the outputs' finish) is
  // presentation, and a stop then keeps the program's exit code.
  void noteProgramEnded(bool beforeAnyStop) { endedBeforeStop_ = beforeAnyStop; }
  bool programEndedBeforeStop() const { return endedBeforeStop_; }

  void swapVectors() { vectorsSwapped_ = !vectorsSwapped_; }
  bool vectorsSwapped() const { return vectorsSwapped_; }

  // How Exec runs a program (args[0] is its own name). Unset, as a child
  // process of the host's (RunChildToItsEnd); a host that has no processes
  // (a web page) puts its own in place.
  using ProgramRunner =
      std::function<ChildRunResult(Runtime& rt, const std::string& path, const std::vector<std::string>& args)>;
  void setProgramRunner(ProgramRunner runner) { programRunner_ = std::move(runner); }
  ChildRunResult runProgram(const std::string& path, const std::vector<std::string>& args) {
    return programRunner_ ? programRunner_(*this, path, args) : RunChildToItsEnd(*this, path, args);
  }

 private:
  void putChar(char ch);
  void newLine();
  void scrollUp();
  void flushLine();
  bool stopAsked() const;

  machine::Machine& machine_;
  std::uint8_t textAttr_ = 0x07;
  std::uint8_t normalAttr_ = 0x07;
  bool directVideo_ = true;
  int echoDescriptor_ = 1;
  std::uint32_t randSeed_ = 0;
  ExitProcedure exitProc_ = nullptr;
  bool vectorsSwapped_ = false;
  StepRange stepRange_;
  StepObserver stepObserver_;
  bool endedBeforeStop_ = false;
  LastScreenHold lastScreenHold_;
  ProgramRunner programRunner_;
  int currentStep_ = 0;
  std::string currentStepName_;
  std::string pendingLine_;  // the console line being written, for stdout and the trace
  std::vector<std::function<void()>> unitInitialisations_;
};

// The runtime the facade functions act on (the one installed by the current
// emulated PC).
Runtime& CurrentRuntime();

}  // namespace amber::runtime
