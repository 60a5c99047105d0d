/*
 * Finds this process's System V shared-memory segments in the kernel's table and takes group and
 * other access away from them.
 */
#include "segments.h"

#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

namespace vl::sdl {

void keep_shared_segments_private()
{
    // One line a segment: key, id, mode, size, creator's pid, ...
    std::ifstream table("/proc/sysvipc/shm");
    std::string line;
    std::getline(table, line);  // the heading
    const pid_t self = getpid();
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        long long key = 0, size = 0;
        int id = -1;
        unsigned mode = 0;
        pid_t creator = 0;
        // The table prints the mode in octal, so it is read that way. Segments already private are
        // passed over.
        if (!(fields >> key >> id >> std::oct >> mode >> std::dec >> size >> creator) || creator != self ||
            (mode & 0077) == 0)
            continue;
        shmid_ds ds{};
        if (shmctl(id, IPC_STAT, &ds) != 0)
            continue;
        // IPC_SET writes the owner and group as well, so ds must come from IPC_STAT.
        ds.shm_perm.mode = (ds.shm_perm.mode & ~0777u) | 0600;
        shmctl(id, IPC_SET, &ds);
    }
}

}  // namespace vl::sdl
