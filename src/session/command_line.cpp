#include "session/command_line.h"

#include <CLI/CLI.hpp>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "platform/host/common/say.h"
#include "session/option_table.h"

namespace amber::session {
namespace {

constexpr std::string_view kPrefix = host::kMessagePrefix;

}  // namespace

std::optional<int> ParseCommandLine(int argc, char** argv, Options& options, std::string_view helpFooter) {
  return ParseCommandLine(argc, argv, options, std::cout, std::cerr, helpFooter);
}

std::optional<int> ParseCommandLine(int argc, char** argv, Options& options, std::ostream& out, std::ostream& err,
                                    std::string_view helpFooter) {
  CLI::App app{
      "Amber Horizon III by Kalvex, on an emulated 1990s PC.\n"
      "With no options the demo plays in a window with sound, in real time.",
      "amber-horizon"};
  app.set_version_flag("--version", std::string("amber-horizon ") + AMBER_VERSION);
  // CLI11 only finds the options and their values; the table reads them.
  std::map<const CLI::Option*, const OptionRow*> rowOf;
  for (const OptionRow& row : OptionTable()) {
    if (row.commandLine.empty()) continue;
    const std::string name(row.commandLine);
    CLI::Option* option = nullptr;
    if (row.isSwitch()) {
      option = app.add_flag(name)->disable_flag_override();
    } else {
      option = app.add_option(name)
                   ->type_name(std::string(row.valueName))
                   ->expected(1)
                   ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    }
    option->description(std::string(row.help));
    rowOf[option] = &row;
  }
  std::string footer = RunPointHelp();
  if (!helpFooter.empty()) footer += "\n" + std::string(helpFooter);
  app.footer(footer);

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // --help and --version end here with 0 (CLI11 writes them); a wrong
    // option with 2, in CLI11's words under the program's name.
    if (e.get_exit_code() == static_cast<int>(CLI::ExitCodes::Success)) return app.exit(e, out, err);
    err << kPrefix << e.what() << " (--help lists the options)\n";
    return 2;
  }

  // Each value in the order given, so that the last of a repeated option
  // counts and refusals come in the order of the command line.
  bool refused = false;
  std::map<const CLI::Option*, std::size_t> taken;
  for (const CLI::Option* option : app.parse_order()) {
    const auto row = rowOf.find(option);
    if (row == rowOf.end()) continue;
    if (row->second->isSwitch()) {
      GiveFlag(*row->second, options);
      continue;
    }
    const std::size_t index = taken[option]++;
    const auto& values = option->results();
    if (index >= values.size()) continue;
    if (const auto refusal = GiveValue(*row->second, values[index], Spelling::CommandLine, options)) {
      err << kPrefix << *refusal << "\n";
      refused = true;
    }
  }
  for (const std::string& problem : CheckTogether(options, Spelling::CommandLine)) {
    err << kPrefix << problem << "\n";
    refused = true;
  }
  if (refused) return 2;
  return std::nullopt;
}

}  // namespace amber::session
