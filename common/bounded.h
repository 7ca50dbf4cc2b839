// Bounded copies and formatting: every copy into a fixed field and every
// formatted text in the project goes through these, so nothing can overrun.
//
//   copy_field(dst, src)            copy into a char array, cut to fit
//   copy_bounded(dst, size, src)    the same for a pointer and its size
//   copy_prefix(dst, size, src, n)  at most n bytes of src, cut to fit
//   append_bounded(dst, size, src)  append, cut to fit
//   format_bounded(dst, size, ...)  vsnprintf, always terminated
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstring>

inline size_t copy_prefix(char* dst, size_t size, const char* src, size_t n) {
    if (size == 0) return 0;
    size_t len = 0;
    if (src) {
        while (len < n && len + 1 < size && src[len]) len++;
        memcpy(dst, src, len);
    }
    dst[len] = '\0';
    return len;
}

inline size_t copy_bounded(char* dst, size_t size, const char* src) {
    return copy_prefix(dst, size, src, static_cast<size_t>(-1));
}

template <size_t N>
inline size_t copy_field(char (&dst)[N], const char* src) {
    return copy_bounded(dst, N, src);
}

inline size_t append_bounded(char* dst, size_t size, const char* src) {
    size_t used = strnlen(dst, size);
    if (used >= size) return used;
    return used + copy_bounded(dst + used, size - used, src);
}

template <size_t N>
inline size_t append_field(char (&dst)[N], const char* src) {
    return append_bounded(dst, N, src);
}

// Returns what vsnprintf reports (the untruncated length), like printf.
inline int vformat_bounded(char* dst, size_t size, const char* fmt, va_list ap) {
    if (size == 0) return 0;
    int n = vsnprintf(dst, size, fmt, ap);
    if (n < 0) dst[0] = '\0';
    return n;
}

__attribute__((format(printf, 3, 4)))
inline int format_bounded(char* dst, size_t size, const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    int n = vformat_bounded(dst, size, fmt, ap);
    va_end(ap);
    return n;
}
