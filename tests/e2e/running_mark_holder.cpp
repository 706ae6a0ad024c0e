// Holds the program's running mark as the installer may find it and not be
// able to open it: "denied", a mutex whose access list grants nobody
// anything, as a program started as administrator holds one for a user's
// installer (wine checks no access list: there the mutex opens); "other", an
// event under the mark's name, which OpenMutexW refuses with
// ERROR_INVALID_HANDLE, under wine too. Prints "held" once it holds the mark
// and keeps it until its standard input ends.

#include <cstdio>
#include <cstring>
#include <windows.h>
// After windows.h, which it needs.
#include <sddl.h>

int main(int argc, char* argv[])
{
    const wchar_t* const mark = L"Local\\Miramido-running";
    if (argc != 2 || (std::strcmp(argv[1], "denied") != 0 && std::strcmp(argv[1], "other") != 0)) {
        std::fputs("usage: running_mark_holder denied|other\n", stderr);
        return 2;
    }
    HANDLE held = nullptr;
    if (std::strcmp(argv[1], "denied") == 0) {
        // "D:": a list of no entries, which grants no access to anyone.
        PSECURITY_DESCRIPTOR descriptor = nullptr;
        if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:", SDDL_REVISION_1,
                                                                  &descriptor, nullptr))
            return 1;
        SECURITY_ATTRIBUTES attributes = {sizeof attributes, descriptor, FALSE};
        held = CreateMutexW(&attributes, FALSE, mark);
        LocalFree(descriptor);
    } else {
        held = CreateEventW(nullptr, TRUE, FALSE, mark);
    }
    if (held == nullptr)
        return 1;
    std::puts("held");
    std::fflush(stdout);
    while (std::getchar() != EOF) {
    }
    CloseHandle(held);
    return 0;
}
