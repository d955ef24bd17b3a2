// without_handles in|out|err[,...] ARGUMENT...: runs ravelquist.exe from this
// program's folder with ARGUMENT..., without the standard handles named
// (as a service or a parent that gives none would start it) and with this
// program's own for the others; exits with its status.
#include <windows.h>

#include <string>

namespace {

// One argument as the child's runtime will split it again.
std::wstring quoted(const std::wstring &argument) {
  if (!argument.empty() && argument.find_first_of(L" \t\"") == std::wstring::npos) return argument;
  std::wstring text = L"\"";
  size_t backslashes = 0;
  for (wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    text.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    text += c;
  }
  text.append(backslashes * 2, L'\\');
  return text + L"\"";
}

}  // namespace

int wmain(int argc, wchar_t **argv) {
  if (argc < 2) return 125;
  const std::wstring missing = std::wstring(L",") + argv[1] + L",";
  const auto without = [&missing](const wchar_t *name, DWORD id) {
    return missing.find(std::wstring(L",") + name + L",") != std::wstring::npos
               ? nullptr
               : GetStdHandle(id);
  };
  std::wstring program(MAX_PATH, L'\0');
  program.resize(GetModuleFileNameW(nullptr, &program[0], MAX_PATH));
  program = program.substr(0, program.find_last_of(L'\\') + 1) + L"ravelquist.exe";
  std::wstring command = quoted(program);
  for (int at = 2; at < argc; ++at) command += L" " + quoted(argv[at]);

  STARTUPINFOW start{};
  start.cb = sizeof start;
  start.dwFlags = STARTF_USESTDHANDLES;
  start.hStdInput = without(L"in", STD_INPUT_HANDLE);
  start.hStdOutput = without(L"out", STD_OUTPUT_HANDLE);
  start.hStdError = without(L"err", STD_ERROR_HANDLE);
  PROCESS_INFORMATION child{};
  if (!CreateProcessW(program.c_str(), &command[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                      &start, &child)) {
    return 126;
  }
  WaitForSingleObject(child.hProcess, INFINITE);
  DWORD status = 127;
  GetExitCodeProcess(child.hProcess, &status);
  CloseHandle(child.hThread);
  CloseHandle(child.hProcess);
  return static_cast<int>(status);
}
