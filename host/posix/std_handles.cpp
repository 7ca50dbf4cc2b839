// The standard descriptors 0, 1 and 2 made sure to be open before the
// program opens anything: a file that took one of those numbers would
// receive every byte meant for the caller or for standard output.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "host/host.h"
#include "host/posix/fileio.h"

void host_open_std_handles() {
    for (int fd = 0; fd <= 2; fd++) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // The lowest free number is taken, which is fd itself: the ones
        // below it are open by now.  Should it be another, it is moved.
        int null_fd = hostio::open_retry("/dev/null", O_RDWR | O_NOCTTY, 0);
        if (null_fd < 0 || null_fd == fd) continue;
        int r;
        do {
            r = dup2(null_fd, fd);
        } while (r < 0 && errno == EINTR);
        host_sys.close(null_fd);
    }
}
