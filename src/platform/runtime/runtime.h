#pragma once
// The DOS-like runtime as the program calls it: console, timing, random
// numbers, environment, program execution, files, interrupts, ports and the
// end of the program. Free functions acting on the current emulated PC.
#include <cstdint>
#include <string>
#include <string_view>

namespace amber {

// --- Timing and keyboard -------------------------------------------------
void Delay(std::uint16_t ms);
bool KeyPressed();     // a key is waiting; it stays in the buffer
char ReadKey();        // takes the next key, waiting for one

// --- Console ---------------------------------------------------------------
void TextMode3();                        // BIOS mode 3, full-screen window, direct writes on
void ClrScr();                           // blanks in the text colour, cursor home
void WriteLine(std::string_view text);   // one console line: text and a line break
void Write(std::string_view text);       // text without a line break
std::string ReadLine();                  // one line with echo, at most 126 characters
void SetDirectVideo(bool direct);        // false: characters go through the video BIOS

// --- Random numbers ---------------------------------------------------------
void Randomize();                        // seed from the time of day
std::int16_t Random(std::int16_t n);     // 0..n-1 (0 when n <= 0)
double RandomReal();                     // [0, 1)

// --- Reals -------------------------------------------------------------------
double Sin(double radians);
double Cos(double radians);
std::int32_t Trunc(double value);        // toward zero

// --- DOS services ------------------------------------------------------------
std::string GetEnv(std::string_view name);   // empty if unset
void SwapVectors();
// Runs a program with a command tail and waits for it. Returns the DOS error
// code of the run (0 when it ran); the child's exit code is not looked at.
std::int16_t Exec(std::string_view program, std::string_view commandTail);

// Renames a file of the current directory, as the DOS rename service does
// (INT 21h, AH=56h), never over a file that has the new name already.
// Returns the DOS error code: 0 done, 2 not found, 3 path not found, 5 access
// denied, 80 the new name is taken.
std::int16_t RenameFile(std::string_view from, std::string_view to);
// Whether anything bears this name (as DOS's find-first sees it).
bool FileExists(std::string_view name);
// A line on the standard error handle: for whoever runs the program, not on
// the PC's screen.
void WriteErrorLine(std::string_view text);

// A file opened with record size 1 for reading and writing.
struct FileRec {
  int handle = -1;
  std::string name;
};
void Assign(FileRec& file, std::string_view name);
// Opens an existing file asking for read and write access, for reading only
// where writing is refused; the name is found whatever its case, as on DOS.
// Returns the DOS error code (0 success, 2 not found, 3 path not found, 4 no
// handle, 5 denied).
std::int16_t Reset(FileRec& file);
// Reads up to count bytes into buffer; result = bytes read. A failure ends
// the program with a run-time error.
void BlockRead(FileRec& file, void* buffer, std::uint16_t count, std::uint16_t& result);
void Close(FileRec& file);

struct Registers {
  std::uint16_t ax = 0, bx = 0, cx = 0, dx = 0, bp = 0, si = 0, di = 0, ds = 0, es = 0, flags = 0;
  // Where ES:DX points when a service reads a table from memory.
  const void* esdx = nullptr;
};
void Intr(std::uint8_t interrupt, Registers& regs);

// The program's direct access to the graphics memory at segment A000 (the
// 320x200x256 mode's one byte per pixel, row after row).
void PokeVideo(std::uint16_t offset, std::uint8_t value);
std::uint8_t PeekVideo(std::uint16_t offset);

std::uint8_t PortIn(std::uint16_t port);
void PortOut(std::uint16_t port, std::uint8_t value);

// --- The program's sequence of steps ----------------------------------------------
// One step of the program's sequence: its name (what the host's --from and
// --to say), its routine, and how long it typically runs in virtual time at
// the default speed (measured on a seeded run; the host's progress estimate).
struct ProgramStep {
  const char* name;
  void (*call)();
  double typicalMs;
};
// Marks the start of step `number` (1-based) of the program's sequence. The
// host uses it to start showing at a chosen step and to report progress.
void BeginStep(int number, std::string_view name);
// Whether the host asked the run to end right after step `number`.
bool EndsAfterStep(int number);

// --- End of the program -------------------------------------------------------
using ExitProcedure = void (*)();
ExitProcedure GetExitProc();
void SetExitProc(ExitProcedure procedure);
[[noreturn]] void Halt(std::int16_t exitCode);
// A run-time error: one line on the console, then the end of the program.
[[noreturn]] void RunError(std::int16_t errorCode, std::string_view what);

}  // namespace amber
