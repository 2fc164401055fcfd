#pragma once
// The command processor. It knows the commands the system issues (DIR with output redirection,
// COPY with /V and >NUL, LABEL) and VELKORA; any other command runs on the host: its first word is
// found on the PATH without regard to case, DOS paths of mapped drives in its arguments become host
// paths, and every argument is passed as one argument (no host shell parses the line).
#include <string>
#include <string_view>
#include <vector>

struct ShellCommand {
  std::string name;                    // first word, as typed
  std::vector<std::string> arguments;  // blank-separated words; "..." keeps blanks in a word
  std::string redirect;                // target of ">" (empty: none); "NUL" discards
  bool appendRedirect = false;         // ">>"
};

ShellCommand ParseCommandLine(std::string_view line);

// Runs a command line (cut to 124 characters) and waits for its end. Output of built-in commands
// goes to the screen by teletype output, or to the redirect target. Returns the exit code.
int RunShell(std::string_view commandLine);

// After the program has ended there is no video memory to show: output goes to standard output.
void SetShellOutputToTerminal(bool toTerminal);

// Built-in commands: each writes its screen output (code page 437, CR LF line ends) to output and
// returns 0 on success.
int ShellDir(const ShellCommand& command, std::string& output);
int ShellCopy(const ShellCommand& command, std::string& output);
int ShellLabel(const ShellCommand& command, std::string& output);
int ShellVelkora(const ShellCommand& command, std::string& output);

// An argument of a host command: a DOS path on a mapped drive becomes the host path, any other
// word its UTF-8 form.
std::string HostArgument(const std::string& word);

// Runs a host program with the terminal handed over; used for commands that are not built in.
int RunHostCommand(const ShellCommand& command, std::string& output);
