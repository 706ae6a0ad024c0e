#pragma once

#include <QString>

namespace platform {

// Hands the document at `absolutePath` to the desktop, which opens it with the
// program associated with it: the web browser for a page. A missing file is
// not handed on: the desktop's opener would answer it with an error window of
// its own, and a failure here shows nothing. The result is not examined.
void openWithDesktop(const QString& absolutePath);

// Lets the running program `processId` bring its window to the front, as
// this program, started by the user, may: Windows lets only the program in
// front hand that on. Other desktops need no leave.
void allowToComeForward(qint64 processId);

} // namespace platform
