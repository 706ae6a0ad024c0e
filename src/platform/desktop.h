#pragma once

#include <QString>

namespace platform {

// Hands the document at `absolutePath` to the desktop, which opens it with the
// program associated with it: the web browser for a page. A missing file is
// not handed on: the desktop's opener would answer it with an error window of
// its own, and a failure here shows nothing. False only when the document is
// there but the desktop cannot be handed its path: on Windows one of
// MAX_PATH characters or more without a short 8.3 form below that length,
// which the shell does not take. The caller then says where the document is.
bool openWithDesktop(const QString& absolutePath);

// Lets the running program `processId` bring its window to the front, as
// this program, started by the user, may: Windows lets only the program in
// front hand that on. Other desktops need no leave.
void allowToComeForward(qint64 processId);

} // namespace platform
