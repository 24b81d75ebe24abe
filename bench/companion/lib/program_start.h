// SPDX-License-Identifier: MIT
// The program's own start, timed from outside: the executable run as a user runs it, from the
// moment just before its execve to its first frame on the screen, as the X server shows it.
// The server's RECORD extension follows the new connection; the first frame is the first copy
// the program has answered by a sync at once (a CopyArea followed by GetInputFocus, the way
// each frame ends), and it is on the screen when the server sends the sync's reply.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace bench {

struct ProgramStart {
    bool timed = false;
    double execToFirstFrameMs = 0;
    double execToConnectionMs = 0;      // the server has taken its connection
    long requestsBeforeFirstFrame = -1; // the sync's sequence number: every request up to it
    long framesSeen = 0;                // copies answered by a sync over the whole run
    int exitStatus = -1;                // as waitpid gives it; -1 when it had to be ended
    std::string whyNot;                 // when not timed
};

// Runs `program` with `arguments` (the display and the number of revolutions, for example)
// and follows it on the display `display` (null: $DISPLAY) until it ends by itself. A program
// that shows no frame within `deadlineMs`, or has not ended `deadlineMs` after its first
// frame, is ended with SIGKILL and waited for. Not timed, with the reason, when the server
// has no RECORD, the program cannot be started, ends without a frame, ends with a status other
// than 0 or has to be ended.
ProgramStart timeProgramStart(const std::string& program, const std::vector<std::string>& arguments,
                              const char* display, int deadlineMs = 10000);

// The program that runs beside this executable: `name` in the directory of /proc/self/exe when
// there is one, else `fallback` (the build tree's) when it exists; empty when neither does.
std::string programBeside(const std::string& name, const std::string& fallback);

} // namespace bench
