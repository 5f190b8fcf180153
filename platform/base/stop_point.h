// Named stop points for the tests that kill a process in the middle of its work: when the
// environment variable `stop_at` names the point, the process writes the point's name and a
// newline to the file descriptor in `stop_fd` and waits there until it is killed. "NAME#N" stops
// the N-th time the point is reached (a posting of several batches killed in its second one).
// Without them, nothing happens.
#pragma once

#include <string_view>

void x_stop_point(std::string_view point, const char* stop_at, const char* stop_fd);
