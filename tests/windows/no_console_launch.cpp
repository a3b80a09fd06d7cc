// Starts the program named by its arguments the way a screen-saver host
// starts a windowed program: detached, with no console and no standard
// handles at all. Ends with the program's status (100 when it cannot start).
#include <windows.h>

#include <cwchar>

int wmain() {
    // Everything after this launcher's own name is the program's command line.
    const wchar_t* line = GetCommandLineW();
    if (*line == L'"') {
        line = std::wcschr(line + 1, L'"');
        if (!line) return 100;
        ++line;
    } else {
        while (*line && *line != L' ' && *line != L'\t') ++line;
    }
    while (*line == L' ' || *line == L'\t') ++line;
    wchar_t command[32768];
    if (std::wcslen(line) >= sizeof command / sizeof command[0]) return 100;
    std::wcscpy(command, line);

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;  // and all three are null
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, command, nullptr, nullptr, FALSE, DETACHED_PROCESS, nullptr, nullptr, &startup,
                        &process)) {
        return 100;
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD status = 100;
    GetExitCodeProcess(process.hProcess, &status);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return static_cast<int>(status);
}
