// The buffering half of the whole-file writer, the same on every host:
// text goes into the buffer with '\n' as CR LF, and the platform's flush()
// writes a full buffer out.
#include <cstring>

#include "host/host.h"

void HostTextOut::put_raw(const void* data, size_t n) {
    if (!ok()) return;
    const unsigned char* p = static_cast<const unsigned char*>(data);
    while (n > 0 && !failed_) {
        if (used_ == sizeof buf_ && !flush()) return;
        size_t room = sizeof buf_ - used_;
        size_t take = n < room ? n : room;
        memcpy(buf_ + used_, p, take);
        used_ += take;
        p += take;
        n -= take;
    }
}

void HostTextOut::put(const char* text) {
    if (!text || !ok()) return;
    const char* start = text;
    for (const char* s = text; *s; s++) {
        if (*s == '\n') {
            put_raw(start, static_cast<size_t>(s - start));
            put_raw("\r\n", 2);
            start = s + 1;
        }
    }
    put_raw(start, strlen(start));
}
