#include "ThreadSettings.h"

#include <cerrno>
#include <cstring>
#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

namespace sw {

bool BeginThread(const char* name, int raise) {
    // A name past 15 characters would be refused whole: cut it instead.
    char shortName[16] = {};
    std::strncpy(shortName, name, sizeof shortName - 1);
    pthread_setname_np(pthread_self(), shortName);
    // The process's nice value is its first thread's, whose id is the pid.
    errno = 0;
    const int process = getpriority(PRIO_PROCESS, static_cast<id_t>(getpid()));
    if (process == -1 && errno != 0) return raise == 0;
    // On Linux a nice value belongs to one thread, named by its id.
    const id_t self = static_cast<id_t>(gettid());
    if (setpriority(PRIO_PROCESS, self, process - raise) == 0) return true;
    setpriority(PRIO_PROCESS, self, process); // not below it, at least
    return false;
}

} // namespace sw
