#pragma once

// The system's calls beneath the program's file work, made to fail from
// within the test program while an object lives: the next entry of a
// folder's listing (readdir, FindNextFileW) and the flush of a file to the
// disk (fsync, FlushFileBuffers), as a card pulled out or a dropped network
// share fails them; and the replace of a file by another (rename, on Linux
// only: on Windows Qt makes it from its own library), as another program
// holding the file fails it; and a write into a file (on Linux only), as a
// full disk fails it. The calls of every part of the test program are caught,
// the program's own code among them (failing_calls_posix.cpp,
// failing_calls_windows.cpp).

enum class SystemCall
{
    NextListingEntry,
    FlushToDisk,
    RenameOver,
    WriteToFile, // a write into a regular file, as a full disk refuses it (Linux only)
};

class FailingCall
{
public:
    // The first `passing` calls go through, the `failing` after them fail
    // (all of them when negative), and any later one goes through again.
    explicit FailingCall(SystemCall call, int passing = 0, int failing = -1);
    ~FailingCall();
    FailingCall(const FailingCall&) = delete;
    FailingCall& operator=(const FailingCall&) = delete;

    int calls() const;    // made while the object lived
    int failures() const; // of them

private:
    SystemCall call_;
};
